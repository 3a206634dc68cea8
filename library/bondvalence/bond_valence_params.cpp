#include "bondvalence/bond_valence_params.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "bondvalence/bv_tables_energy.h"
#include "bondvalence/bv_tables_ions.h"
#include "bondvalence/bv_tables_params.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"

namespace quarnel {

namespace bvd = bond_valence_detail;

namespace {

constexpr std::string_view No_Species_Text =
    " The number of different species is zero, tables cannot be set";
constexpr std::string_view Not_Found_Text =
    "The given Cation or Anion cannot be found in the atom list";
constexpr std::string_view Two_Anions_Text =
    "One of the given cations is not found in the atom list";

// The user lines that were passed together with their count, the count cut to the lines.
std::span<const std::string> Given_Lines(std::optional<int> n,
                                         std::optional<std::span<const std::string>> lines) {
    if (!n || !lines || *n < 1) return {};
    return lines->first(std::min(static_cast<std::size_t>(*n), lines->size()));
}

void Reset_Matrix(Array<float, 2>& m, int n, float value) {
    m.release();
    m.resize(n, n);
    m.fill(value);
}

void Reset_Matrix(Array<int, 2>& m, int n) {
    m.release();
    m.resize(n, n);
    m.fill(0);
}

// One user line split into at most `max_words` words: each species cut to `word_length`
// characters, each word that begins as a number (a digit, a sign, a point) kept whole, so that
// its digits beyond the length are not lost and what is left read as another number.
struct User_Words {
    Array<std::string, 1> word;
    int count = 0;
};

User_Words Split_User_Line(const std::string& line, int max_words, std::size_t word_length) {
    Scoped_Restore keep(Strings_Error_State);
    User_Words w;
    w.word.resize(max_words);
    Split_Into_Words(line, w.word, w.count);
    w.count = std::min(w.count, max_words);
    for (int k = 1; k <= max_words; ++k) {
        const std::string& word = w.word(k);
        const bool numeric = !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) ||
                                               word[0] == '+' || word[0] == '-' || word[0] == '.');
        if (!numeric) Set_Text(w.word(k), w.word(k), word_length);
    }
    return w;
}

// The species of a user-line key: the last equal key of the list, 0 when none.
int User_Species(const Bv_Config_List_Record& config, const std::string& word) {
    const std::string key = Upper_Case(word.substr(0, std::min<std::size_t>(word.size(), 4)));
    int found = 0;
    for (int s = 1; s <= config.N_Species; ++s)
        if (Same_Text(config.Species(s), key)) found = s;
    return found;
}

// The two species of a user line, lower index first; false with the error when either is
// missing or both are anions.
bool User_Pair(const Bv_Config_List_Record& config, const User_Words& w, int& lo, int& hi) {
    const int p = config.N_Species < 1 ? 0 : User_Species(config, w.word(1));
    const int q = config.N_Species < 1 ? 0 : User_Species(config, w.word(2));
    if (p == 0 || q == 0) {
        Set_BondValence_Error(Not_Found_Text);
        return false;
    }
    lo = std::min(p, q);
    hi = std::max(p, q);
    if (lo > config.N_Cations) {
        Set_BondValence_Error(Two_Anions_Text);
        return false;
    }
    return true;
}

// Words first..last of a user line as finite reals, each a number read whole (1,5 and 1e are
// none); false with the error when one is not.
bool User_Values(const User_Words& w, int first, int last, std::string_view what,
                 const std::string& line, std::vector<float>& values) {
    values.clear();
    for (int k = first; k <= last; ++k) {
        float v = 0.0f;
        if (!Read_Number(w.word(k), v)) {
            Set_BondValence_Error("Wrong number in the Cation-Anion " + std::string(what) +
                                  " parameters: " + std::string(Trimmed(line)));
            return false;
        }
        values.push_back(v);
    }
    return true;
}

template <class T>
void Set_Pair(Array<T, 2>& m, int i, int j, T value) {
    m(i, j) = value;
    m(j, i) = value;
}

// The layout of one kind of user line: words kept and their length, the values after the two
// keys, their names in the messages.
struct User_Line_Form {
    int max_words;
    std::size_t word_length;
    int values;
    std::string_view names;  // "D0,b"
};

// Applies lines 1 to n in order: a blank line is skipped, a short one or one with a key that is
// no species, two anions or a value that is not a number stops with the module's error; `store`
// receives the two species (lower index first) and the values of every other line.
template <class Store>
void Apply_User_Lines(const Bv_Config_List_Record& config, int n_lines,
                      std::span<const std::string> lines, const User_Line_Form& form, Store store) {
    const int n = std::min(n_lines, static_cast<int>(lines.size()));
    std::vector<float> v;
    for (int l = 0; l < n; ++l) {
        const std::string& line = lines[static_cast<std::size_t>(l)];
        const User_Words w = Split_User_Line(line, form.max_words, form.word_length);
        if (w.count == 0) continue;
        if (w.count < 2 + form.values) {
            Set_BondValence_Error("Cation-Anion " + std::string(form.names) +
                                  " parameters must be provided");
            return;
        }
        int lo = 0, hi = 0;
        if (!User_Pair(config, w, lo, hi)) return;
        if (!User_Values(w, 3, 2 + form.values, form.names, line, v)) return;
        store(lo, hi, v);
    }
}

}  // namespace

void Set_Bvs_User_Params(const Bv_Config_List_Record& config, int n_user_lines,
                         std::span<const std::string> user_lines) {
    // d0 and B0 are both needed: a line without B0 would leave the pair with a B0 that nothing
    // on the line set.
    Apply_User_Lines(config, n_user_lines, user_lines, {5, 10, 2, "D0,b"},
                     [](int lo, int hi, const std::vector<float>& v) {
                         Set_Pair(Bvs_Pair_D0, lo, hi, v[0]);
                         Set_Pair(Bvs_Pair_B, lo, hi, v[1]);
                         Set_Pair(Bv_Pair_Ref, lo, hi, 0);
                     });
}

void Set_Bvs_Pair_Params(const Bv_Config_List_Record& config, std::optional<int> n_user_lines,
                         std::optional<std::span<const std::string>> user_lines, bool soft) {
    const int ns = config.N_Species;
    if (ns == 0) {
        Set_BondValence_Error(No_Species_Text);
        return;
    }
    const std::span<const std::string> lines = Given_Lines(n_user_lines, user_lines);
    const bool have_lines = n_user_lines && user_lines;
    Reset_Matrix(Bvs_Pair_D0, ns, 0.0f);
    Reset_Matrix(Bvs_Pair_B, ns, 0.37f);
    Reset_Matrix(Bv_Pair_Ref, ns);
    Load_Bond_Valence_Table();
    if (soft) Load_Soft_Bond_Valence_Table();

    for (int i = 1; i <= config.N_Cations; ++i) {
        const std::string& key = config.Species(i);
        const int soft_row = soft ? Find_Soft_Bond_Valence_Row(key) : 0;
        const int row = soft_row > 0 ? 0 : Find_Bond_Valence_Row(key);
        if (soft_row == 0 && row == 0) {
            if (!have_lines) {
                Set_BondValence_Error(" Cation not found on the internal list: " + Padded(key, 4));
                return;
            }
            Set_Bvs_User_Params(config, static_cast<int>(lines.size()), lines);
            if (BondValence_Error) return;
            continue;
        }
        for (int k = 1; k <= config.N_Anions; ++k) {
            const int a = config.N_Cations + k;
            const int j = Bv_Anion_Index(config.Species(a));
            if (j == 0) {
                Set_BondValence_Error(" Anion not found on the internal list: " +
                                      Padded(config.Species(a), 4));
                return;
            }
            if (soft_row > 0) {
                const Soft_Bond_Valence_Entry& e = Soft_Bond_Valence_Table(soft_row);
                Set_Pair(Bvs_Pair_D0, i, a, e.R0(j));
                Set_Pair(Bvs_Pair_B, i, a, e.B(j));
                Set_Pair(Bv_Pair_Ref, i, a, e.Ref(j));
            } else {
                const Bond_Valence_Entry& e = Bond_Valence_Table(row);
                Set_Pair(Bvs_Pair_D0, i, a, e.D0(j));
                Set_Pair(Bvs_Pair_B, i, a, e.B0(j));
                Set_Pair(Bv_Pair_Ref, i, a, e.Ref(j));
            }
        }
    }
    Free_Bond_Valence_Table();
    if (soft) Free_Soft_Bond_Valence_Table();
}

namespace bond_valence_detail {

float Bvel_Rmin(float r0, float b, float nc, int q_cation, float s_cation, float s_anion) {
    return (0.9185f + 0.2285f * std::fabs(s_cation - s_anion)) * r0 -
           b * std::log(static_cast<float>(q_cation) / nc);
}

float Bvel_D0(float b, float rmin, int q_cation, int q_anion, int p_cation, int p_anion,
              int block_cation) {
    // The anion's charge enters by its magnitude: the formulas are those of an attraction depth.
    const float qq = static_cast<float>(q_cation * std::abs(q_anion));
    const float pp = std::sqrt(static_cast<float>(p_cation * p_anion));
    if (block_cation <= 1) return 14.4f * b * b * qq / (2.0f * pp * rmin);
    return 14.4f * b * b * std::sqrt(qq) / (pp * rmin);
}

bool Bvs_Pairs_Set_For(const Bv_Config_List_Record& config) {
    const int n = config.N_Species;
    if (n >= 1 && Bvs_Pair_D0.extent(1) == n && Bvs_Pair_B.extent(1) == n &&
        Bv_Pair_Ref.extent(1) == n)
        return true;
    Set_BondValence_Error(" The bond-valence pair parameters are not set for this species list");
    return false;
}

bool Bvel_Pairs_Set_For(const Bv_Config_List_Record& config) {
    const int n = config.N_Species;
    for (const Array<float, 2>* m : {&Bvel_Pair_Nc, &Bvel_Pair_R0, &Bvel_Pair_R_Cutoff,
                                     &Bvel_Pair_D0, &Bvel_Pair_Rmin, &Bvel_Pair_Alpha})
        if (n < 1 || m->extent(1) != n) {
            Set_BondValence_Error(" The energy pair parameters are not set for this species list");
            return false;
        }
    if (Bv_Pair_Ref.extent(1) == n) return true;
    Set_BondValence_Error(" The energy pair parameters are not set for this species list");
    return false;
}

}  // namespace bond_valence_detail

void Read_Bvel_User_Params(const Bv_Config_List_Record& config, int n_user,
                           std::span<const std::string> user_lines) {
    Apply_User_Lines(config, n_user, user_lines, {9, 12, 6, "{Nc,R0,D0,Rmin,alpha}"},
                     [](int lo, int hi, const std::vector<float>& v) {
                         Set_Pair(Bvel_Pair_Nc, lo, hi, v[0]);
                         Set_Pair(Bvel_Pair_R0, lo, hi, v[1]);
                         Set_Pair(Bvel_Pair_R_Cutoff, lo, hi, v[2]);
                         Set_Pair(Bvel_Pair_D0, lo, hi, v[3]);
                         Set_Pair(Bvel_Pair_Rmin, lo, hi, v[4]);
                         Set_Pair(Bvel_Pair_Alpha, lo, hi, v[5]);
                         Set_Pair(Bv_Pair_Ref, lo, hi, 0);
                     });
}

namespace {

struct Bvel_Values {
    float nc, r0, r_cutoff, d0, rmin, alpha;
    int ref;
};

void Store_Bvel_Pair(int c, int a, const Bvel_Values& v) {
    Set_Pair(Bvel_Pair_Nc, c, a, v.nc);
    Set_Pair(Bvel_Pair_R0, c, a, v.r0);
    Set_Pair(Bvel_Pair_R_Cutoff, c, a, v.r_cutoff);
    Set_Pair(Bvel_Pair_D0, c, a, v.d0);
    Set_Pair(Bvel_Pair_Rmin, c, a, v.rmin);
    Set_Pair(Bvel_Pair_Alpha, c, a, v.alpha);
    Set_Pair(Bv_Pair_Ref, c, a, v.ref);
}

// The energy-landscape row of a cation, 0 when the table has none or the row holds no Morse
// parameters (the table keeps such rows in their published place).
int Usable_Bvel_Row(std::string_view key) {
    const int row = Find_Bvel_Row(key);
    if (row == 0) return 0;
    const Bvel_Param_Entry& e = Bvel_Table(row);
    return e.D0(1) > 0.0f && e.Rmin(1) > 0.0f && e.Alpha(1) > 0.0f ? row : 0;
}

// The table route for cation c served by energy-landscape row `row`; false with the error.
bool Bvel_From_Table(const Bv_Config_List_Record& config, int c, int row) {
    const Bvel_Param_Entry& e = Bvel_Table(row);
    for (int a = config.N_Cations + 1; a <= config.N_Species; ++a) {
        if (config.Species(a) != "O-2") {
            Set_BondValence_Error(" Anion not found on the internal list: " +
                                  Padded(config.Species(a), 4));
            return false;
        }
        Store_Bvel_Pair(c, a,
                        {e.Av_Coord(1), e.R0(1), e.R_Cutoff(1), e.D0(1), e.Rmin(1), e.Alpha(1),
                         e.Reference_Index(1)});
    }
    return true;
}

// The soft route for cation c with its soft row and ion-properties row; false with the error.
bool Bvel_From_Soft(const Bv_Config_List_Record& config, int c, int soft_row, int ion_row) {
    const Soft_Bond_Valence_Entry& e = Soft_Bond_Valence_Table(soft_row);
    const Ion_Property_Entry& cation = Ion_Properties_Table(ion_row);
    for (int a = config.N_Cations + 1; a <= config.N_Species; ++a) {
        const std::string& key = config.Species(a);
        const int k = Bv_Anion_Index(key);
        if (k == 0) {
            Set_BondValence_Error(" Anion not found on the internal list: " + Padded(key, 4));
            return false;
        }
        const float r0 = e.R0(k), b = e.B(k);
        if (r0 + b < 1.0e-5f || b <= 0.0f) {
            Set_BondValence_Error(" Bond-Valence parameters not found for pair: " +
                                  std::string(Trimmed(config.Species(c))) + "-" +
                                  Padded(Bv_Anion_List[static_cast<std::size_t>(k - 1)], 4));
            return false;
        }
        // The anion's charge, principal quantum number and softness come from its own row.
        const int anion_row = Find_Ion_Property_Row(key);
        if (anion_row == 0) {
            Set_BondValence_Error(" Anion not found on the internal list: " + Padded(key, 4));
            return false;
        }
        const float nc = e.Nc(k) < 0.1f ? 6.0f : e.Nc(k);
        const Ion_Property_Entry& anion = Ion_Properties_Table(anion_row);
        const float rmin =
            bvd::Bvel_Rmin(r0, b, nc, cation.Oxidation_State, cation.Softness, anion.Softness);
        const float d0 = bvd::Bvel_D0(b, rmin, cation.Oxidation_State, anion.Oxidation_State,
                                      cation.Principal_Quantum_Number,
                                      anion.Principal_Quantum_Number, cation.Block_Code);
        Store_Bvel_Pair(c, a, {nc, r0, e.R_Cutoff(k), d0, rmin, 1.0f / b, e.Ref(k)});
    }
    return true;
}

}  // namespace

void Set_Bvel_Pair_Params(const Bv_Config_List_Record& config, std::optional<int> n_user,
                          std::optional<std::span<const std::string>> user_lines, bool soft) {
    const int ns = config.N_Species;
    if (ns == 0) {
        Set_BondValence_Error(No_Species_Text);
        return;
    }
    const std::span<const std::string> lines = Given_Lines(n_user, user_lines);
    const bool have_lines = n_user && user_lines;
    for (Array<float, 2>* m : {&Bvel_Pair_Nc, &Bvel_Pair_R0, &Bvel_Pair_R_Cutoff, &Bvel_Pair_D0,
                               &Bvel_Pair_Rmin, &Bvel_Pair_Alpha})
        Reset_Matrix(*m, ns, 0.0f);
    Reset_Matrix(Bv_Pair_Ref, ns);
    if (soft) {
        Load_Ion_Properties_Table();
        Load_Soft_Bond_Valence_Table();
    } else {
        Load_Bvel_Table();
    }

    for (int c = 1; c <= config.N_Cations; ++c) {
        const std::string& key = config.Species(c);
        int row = 0, ion_row = 0;
        if (soft) {
            row = Find_Soft_Bond_Valence_Row(key);
            ion_row = row > 0 ? Find_Ion_Property_Row(key) : 0;
            if (ion_row == 0) row = 0;
        } else {
            row = Usable_Bvel_Row(key);
        }
        if (row == 0) {
            if (!have_lines) {
                Set_BondValence_Error(" Cation not found on the internal list: " + Padded(key, 4));
                return;
            }
            Read_Bvel_User_Params(config, static_cast<int>(lines.size()), lines);
            if (BondValence_Error) return;
            continue;
        }
        const bool done =
            soft ? Bvel_From_Soft(config, c, row, ion_row) : Bvel_From_Table(config, c, row);
        if (!done) return;
    }
    if (soft) {
        Free_Soft_Bond_Valence_Table();
        Free_Ion_Properties_Table();
    } else {
        Free_Bvel_Table();
    }
}

}  // namespace quarnel
