// The cost-function directives of the job and the two listings of the cost terms.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bondvalence/bond_valence_params.h"
#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "frontend/value_words.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "stochar.h"

namespace stochar {

using namespace quarnel;
// The listing writes a value too wide for its field (a cost, a temperature, a step the job
// gives or the run reaches) in the width it needs: it never holds asterisks.
using runtime::Format_Text_Whole;

namespace {

const std::array<const char*, Num_Cost_Terms> Term_Names = {
    "f2obs-f2cal", "fobs-fcal",   "dis-restr",    "ang-restr", "tor-restr",      "bond-valence",
    "bvs_coulomb", "fofc-powder", "coordination", "anti_bump", "powder_profile", "powder_wprofile"};

// Order in which the opti line searches the names.
const std::array<int, Num_Cost_Terms> Search_Order = {0, 1, 7, 2, 3, 4, 5, 6, 8, 9, 10, 11};

const std::array<const char*, Num_Cost_Terms> Term_Texts = {
    "  => Cost(F2obs-F2cal): Optimization of C0=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: ",
    "  => Cost(Fobs-Fcal): Optimization of C1=Sum|Fobs-Fcal|/Sum|Fobs|, with weight: ",
    "  => Cost(dis-restr): Optimization of C2=Sum{w(dobs-dcal)^2}, w=1/var(d),with weight: ",
    "  => Cost(Ang-restr): Optimization of C3=Sum{w(Ang_obs-Ang_cal)^2}, w=1/var(Ang),with "
    "weight: ",
    "  => Cost(Tor-restr): Optimization of C4=Sum{w(Tor_obs-Tor_cal)^2}, w=1/var(Tor),with "
    "weight: ",
    "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}, with weight: ",
    "  => Cost(Coulomb): Optimization of C6=Sum{qi qj/dij},          with weight: ",
    "  => Cost(FoFc-Powder): Optimization of C7=Sum|Gobs-Sum(Fcal)|/Sum|Gobs|, with weight: ",
    "  => Cost(Coordination): Optimization of C8=Sum|Coord-Efcn|/Sum|Coord|, with weight: ",
    "  => Cost(Anti_Bump): Optimization of C9=Sum{(dmin/d)**power}, with weight: ",
    "  => Cost(Powder_Profile): Optimization of C10=Sum{|yiobs-yicalc|/|yiobs|}, with weight: ",
    "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}=Chi2, with "
    "weight: "};
const char* Bv_Text_Of_Term6 =
    "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}}, with weight: ";
const char* Final_Text_0 =
    "  => Cost(F2obs-F2cal): Optimization of C1=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: ";
const char* Final_Text_11 =
    "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}, with weight: ";

std::string_view Cols(std::string_view s, std::size_t from) {
    return from - 1 < s.size() ? s.substr(from - 1) : std::string_view();
}

// Bounds of the directives.
constexpr float Largest_Bump_Distance = 100.0f;
constexpr int Largest_Bump_Power = 100;
constexpr float Largest_Dmax = 10.0f;

void Fail(std::string_view text) {
    Cost.error = true;
    Cost.error_text = std::string(text.substr(0, std::min<std::size_t>(132, text.size())));
}

// A directive line the run cannot use: the reason, and the line with its number.
void Refuse(const File_Lines& lines, int i, std::string_view what) {
    Cost.error = true;
    Cost.error_text = " => " + std::string(what) + "\n    line " + std::to_string(i) + " of " +
                      Job.code + ".qkf: " + std::string(quarnel::Trimmed(lines.Lines(i)));
}

// One real of a directive: false when it is no number read whole, not finite, or below `least`
// (or not above it when `above`).
bool Usable_Real(std::string_view text, float& v, float least, bool above) {
    float x = 0.0f;
    if (Read_Key_Values(text, x) != 0) return false;
    if (above ? !(x > least) : !(x >= least)) return false;
    v = x;
    return true;
}

// The `count` weights of a term from the text after its name. A term followed by no number
// (another term's name, a word, the end of the line) weighs 1 in each; the numbers that follow
// it are read whole, finite and 0 or more, all `count` of them, and no number may follow those
// (a decimal comma reads as two). False when the weights cannot be taken.
bool Term_Weights(std::string_view text, float* w, int count) {
    std::vector<std::string> words;
    for (std::size_t at = 0; (at = text.find_first_not_of(" ,\t", at)) != std::string_view::npos;) {
        const std::size_t end = std::min(text.find_first_of(" ,\t", at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    const auto number = [&](std::size_t k) {
        return k < words.size() && frontend::Begins_As_Number(words[k]);
    };
    // A word that is no number but one single precision cannot hold (NaN, Inf) is no name.
    if (!number(0))
        return words.empty() || Read_Number(words[0]).Verdict != Number_Verdict::Not_Finite;
    float read[2] = {0.0f, 0.0f};
    for (int k = 0; k < count; ++k)
        if (!number(k) || !Read_Number(words[k], read[k]) || read[k] < 0.0f) return false;
    if (number(count)) return false;
    std::copy(read, read + count, w);
    return true;
}

}  // namespace

bool Cost_Directive_Line(std::string_view line) {
    const std::string l = Lower_Case(quarnel::Trimmed_Left(line));
    const std::string k = Padded(l, 4);
    return l.starts_with("damin ") || k == "coor" || k == "opti" || k == "dmax" ||
           quarnel::Is_Keyword_Word(l, "tol") || k == "radi" || k == "wave";
}

std::vector<std::string> Unread_Cost_Words(std::string_view line) {
    std::string l(quarnel::Trimmed_Left(line));
    if (Lower_Case(Padded(l, 4)) != "opti") return {};
    if (const auto bang = l.find('!'); bang != std::string::npos) l.resize(bang);
    std::vector<std::string> words;
    for (std::size_t at = 0; (at = l.find_first_not_of(" ,\t", at)) != std::string::npos;) {
        const std::size_t end = std::min(l.find_first_of(" ,\t", at), l.size());
        words.push_back(l.substr(at, end - at));
        at = end;
    }
    std::vector<std::string> unread;
    for (std::size_t k = 1; k < words.size(); ++k) {
        const std::string word = Lower_Case(words[k]);
        int weights = -1;
        for (int t = 0; t < Num_Cost_Terms && weights < 0; ++t)
            if (word.find(Term_Names[std::size_t(t)]) != std::string::npos)
                weights = t == 6 ? 2 : 1;
        if (weights < 0) {
            unread.push_back(words[k]);
            continue;
        }
        while (weights-- > 0 && k + 1 < words.size() && frontend::Begins_As_Number(words[k + 1]))
            ++k;
    }
    return unread;
}

void Readn_Set_CostFunctPars(const File_Lines& lines) {
    Cost.active.fill(0);
    Cost.weight.fill(0.0f);
    Cost.coord_dmax = 3.2f;
    Cost.error = false;
    Cost.error_text.clear();
    Cost.bumps.clear();
    const int nl = lines.Number_Of_Lines;
    // The line of the opti directive, which a refusal of its weights names.
    int opti_line = 0;

    // Anti-bump relations, read from column 7 of the line as written.
    for (int i = 1; i <= nl; ++i) {
        const std::string l(quarnel::Trimmed_Left(Lower_Case(lines.Lines(i))));
        if (!l.starts_with("damin ")) continue;
        float dmin = 0.0f;
        int power = 0;
        const std::string& raw = lines.Lines(i);
        std::string w1, w2;
        // A relation dropped would leave part of the job's cost out: the run stops.
        if (Read_Key_Values(Cols(raw, 7), w1, w2, dmin, power) != 0) {
            Refuse(lines, i,
                   "Some anti-bump relations are badly written! (damin species1 species2 dmin "
                   "power, from column 7)");
            return;
        }
        // A relation the cost function could not evaluate is refused with its line: (dmin/d)
        // to a power beyond 100, or of a minimal distance beyond 100 angstrom, leaves single
        // precision at the distances the atoms take.
        if (!std::isfinite(dmin) || !(dmin > 0.0f && dmin <= Largest_Bump_Distance) || power < 1 ||
            power > Largest_Bump_Power) {
            Refuse(lines, i,
                   "The anti-bump relation needs a minimal distance above 0 and at most 100 "
                   "angstrom and a power from 1 to 100");
            return;
        }
        Anti_Bump_Relation r;
        r.species1 = (w1 + "  ").substr(0, 2);
        r.species2 = (w2 + "  ").substr(0, 2);
        r.dmin = dmin;
        r.power = power;
        Cost.bumps.push_back(r);
    }

    bool coor_valid = false;
    float tolerance = 20.0f;
    for (int i = 1; i <= nl; ++i) {
        std::string l = Lower_Case(quarnel::Trimmed_Left(lines.Lines(i)));
        if (l.empty() || l[0] == '!' || l[0] == '#') continue;
        if (const auto bang = l.find('!'); bang != std::string::npos) l.resize(bang);
        const std::string_view k =
            std::string_view(l).substr(0, std::min<std::size_t>(4, l.size()));
        if (k == "coor") {
            const int n = Job.atoms.Atom_Count;
            std::vector<float> values(static_cast<std::size_t>(n));
            // One value for each atom, read whole: a number more tells of a decimal comma.
            bool ok = n > 0 && Read_Key_Values(Cols(l, 13), values) == 0;
            for (float v : values)
                if (ok && v < 0.0f) ok = false;
            if (!ok && n > 0) {
                Refuse(lines, i,
                       "The coor directive needs an expected coordination number (finite, 0 or "
                       "more) for each of the " +
                           std::to_string(n) + " atoms");
                return;
            }
            for (int a = 1; a <= n; ++a)
                Job.atoms.Atoms(a).Free_Values(Coord_Expected_Slot) = values[a - 1];
            coor_valid = ok;
        } else if (k == "opti") {
            opti_line = i;
            for (int t : Search_Order) {
                const std::string name = Term_Names[t];
                const auto at = l.find(name);
                const bool present = at != std::string::npos && (t != 8 || coor_valid);
                if (t == 6 ? at == std::string::npos : !present) {
                    Cost.active[t] = 0;
                    Cost.weight[t] = 0.0f;
                    continue;
                }
                Cost.active[t] = 1;
                // bvs_coulomb weighs both its parts; a name without its weights weighs 1.
                float w[2] = {1.0f, 1.0f};
                const int count = t == 6 ? 2 : 1;
                if (!Term_Weights(Cols(l, at + name.size() + 1), w, count)) {
                    Refuse(lines, i,
                           std::string(t == 6 ? "The weights of " : "The weight of ") + name +
                               " must be finite, 0 or more, read whole");
                    return;
                }
                if (t == 6) {
                    Cost.weight[5] = w[0];
                    Cost.weight[6] = w[1];
                    continue;
                }
                Cost.weight[t] = w[0];
                if (t == 8) {
                    float sum = 0.0f;
                    for (int a = 1; a <= Job.atoms.Atom_Count; ++a)
                        sum += Job.atoms.Atoms(a).Free_Values(Coord_Expected_Slot);
                    Cost.coord_norm = sum > 0.0f ? 100.0f / sum : 0.0f;
                }
            }
        } else if (k == "dmax") {
            // The coordination arrays hold the neighbours within dmax: beyond 10 angstrom they
            // take more memory than a run has, and the coordination means nothing.
            if (!Usable_Real(Cols(l, 5), Cost.coord_dmax, 0.0f, true) ||
                Cost.coord_dmax > Largest_Dmax) {
                Refuse(lines, i, "The dmax directive needs a distance above 0 and at most 10");
                return;
            }
        } else if (quarnel::Is_Keyword_Word(l, "tol")) {
            // From its fourth column, as a tolerance written against the keyword (tol20) is.
            if (!Usable_Real(Cols(l, 4), tolerance, 0.0f, true)) {
                Refuse(lines, i, "The tol directive needs a tolerance above 0");
                return;
            }
        } else if (k == "radi") {
            if (l.find("xra") != std::string::npos || l.find("x-ra") != std::string::npos)
                Cost.radiation = "XRA";
            if (l.find("elect") != std::string::npos) Cost.radiation = "ELE";
        } else if (k == "wave") {
            // A wavelength of 0 or less is no wavelength: it is refused rather than taken as
            // none, which would leave the anomalous dispersion out without a word.
            std::vector<float> v;
            if (!quarnel::frontend::Leading_Numbers(Cols(l, 5), v) || v.empty() || !(v[0] > 0.0f)) {
                Refuse(lines, i, "The wave directive needs a wavelength above 0 (angstrom)");
                return;
            }
            if (!quarnel::frontend::Wavelength_Extras_Fit(v)) {
                Refuse(lines, i,
                       "The values of the wave directive after the wavelength are no second "
                       "wavelength or ratio (a wavelength within a tenth of the first, a ratio "
                       "from 0 to 1; a decimal comma reads as two values)");
                return;
            }
            Cost.wavelength = v[0];
        }
    }
    float total = 0.0f;
    for (float w : Cost.weight) total += w;
    // Weights that are all zero leave nothing to minimise and cannot be normalised.
    if (!(total > 0.0f)) {
        const std::string what =
            "Cost_Error: no cost function with a weight above zero in the opti directive";
        if (opti_line > 0)
            Refuse(lines, opti_line, what);
        else
            Fail(" => " + what);
        return;
    }
    for (float& w : Cost.weight) w /= total;

    if (Cost.active[5] || Cost.active[6] || Cost.active[9]) {
        const int n = Job.atoms.Atom_Count;
        if (n <= 0) {
            Fail(
                " Fatal Error: 0 atoms! => Atom-list must be allocated before calling "
                "Readn_Set_CostFunctPars");
            return;
        }
        Allocate_Bv_Config_List(n, Cost.bv_config);
        Cost.bv_config.Scaled_Occupancies = Job.atoms.Scaled_Occupancies;
        for (int a = 1; a <= n; ++a) Cost.bv_config.Atom(a) = Job.atoms.Atoms(a);
        Clear_BondValence_Error();
        Build_Species_List(Cost.bv_config, Job.group.Multiplicity, tolerance);
        if (BondValence_Error) {
            Fail(BondValence_Error_Text);
            return;
        }
        Clear_Geometry_Error();
        Allocate_Coordination_Arrays(Job.atoms, Job.group.Multiplicity, Cost.coord_dmax,
                                     Cost.coord_max);
        if (Geometry_Error) {
            Fail(Geometry_Error_Text + " (dmax " + runtime::List_Directed_Text(Cost.coord_dmax) +
                 ")");
            return;
        }
        if (Cost.active[5] || Cost.active[6]) {
            Set_Bvs_Pair_Params(Cost.bv_config);
            if (BondValence_Error) {
                Fail(BondValence_Error_Text);
                return;
            }
        }
    }
}

void List_Cost_Terms(int unit) {
    auto w = [unit](std::string_view s) { runtime::Write_Line(unit, s); };
    w("");
    w("==================================");
    w("= Cost functions to be minimized =");
    w("==================================");
    w("");
    for (int k = 0; k < Num_Cost_Terms; ++k) {
        if (!Cost.active[k]) continue;
        if (k == 6) {
            w(Format_Text_Whole("(a,f8.4)", Bv_Text_Of_Term6, Cost.weight[5]));
            w(Format_Text_Whole("(a,f8.4)", Term_Texts[6], Cost.weight[6]));
        } else {
            w(Format_Text_Whole("(a,f8.4)", Term_Texts[k], Cost.weight[k]));
        }
    }
}

void List_Final_Costs(int unit) {
    auto w = [unit](std::string_view s) { runtime::Write_Line(unit, s); };
    auto line = [&](const char* text, int k) {
        w(Format_Text_Whole("(a,f8.4,a,f12.4)", text, Cost.weight[k],
                            "  Final Cost: ", Cost.value[k]));
    };
    w("");
    w("=====================================");
    w("= Final Cost of minimized functions =");
    w("=====================================");
    w("");
    for (int k = 0; k < Num_Cost_Terms; ++k) {
        if (!Cost.active[k]) continue;
        if (k == 6) {
            line(Bv_Text_Of_Term6, 5);
            line(Term_Texts[6], 6);
        } else {
            line(k == 0 ? Final_Text_0 : k == 11 ? Final_Text_11 : Term_Texts[k], k);
        }
        if (k >= 8) w("");
        if (k == 8) {
            for (int a = 1; a <= Cost.bv_config.Num_Atoms; ++a) {
                const Atom_Record& at = Cost.bv_config.Atom(a);
                if (at.Free_Values(Coord_Expected_Slot) < 0.001f) continue;
                std::string label = at.Label.substr(0, std::min<std::size_t>(20, at.Label.size()));
                label.resize(20, ' ');
                w(Format_Text_Whole("(a,a,2f8.4)", "  Obs-Calc Coordination for Atom ", label,
                                    at.Free_Values(Coord_Expected_Slot),
                                    at.Free_Values(Coord_Calc_Slot)));
            }
        }
    }
}

}  // namespace stochar
