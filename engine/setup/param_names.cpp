/*
 * Builds printable names for refinable parameters and hands them out to the numbered parameters of
 * a run. A name is a stem picked from slot and phase flags, then a label or index, then the phase;
 * the finished text goes through one writer that enforces the length. The naming pass walks atoms,
 * propagation vectors and magnetic domains phase by phase, then profile and global parameters
 * pattern by pattern, and offers what it finds to a set of marks. The first offer of a number
 * wins, so the order of the loops decides which name a shared parameter gets.
 */
#include "engine/setup/param_names.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/setup/param_names_text.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace param_names {

// A negative length counts as 0. The marker takes four places of the length: at length 20,
// "Pop_Chir_MagD_10_ph12" has 21 characters, so its first 16 are kept and the result is
// "Pop_Chir_MagD_10 ..?".
void Write_Name(std::string& name, int length, std::string_view text) {
    const std::string_view t = quarnel::Trimmed(text);
    const std::size_t n = static_cast<std::size_t>(std::max(length, 0));
    if (t.size() <= n) {
        name.assign(t);
        return;
    }
    constexpr std::string_view marker = " ..?";
    const std::size_t keep = n > marker.size() ? n - marker.size() : 0;
    name = quarnel::Fixed_Text(std::string(t.substr(0, keep)) + std::string(marker), n);
}

std::string Number_Text(int n, int width) {
    const std::string text = quarnel::runtime::Format_Text("(i" + std::to_string(width) + ")", n);
    // The min covers a text of blanks only: find_first_not_of then returns npos, and substr would
    // throw on it.
    return std::string(text.substr(std::min(text.find_first_not_of(' '), text.size())));
}

// The widths hold 0 to 99; a larger or negative number needs more characters than its field has.
std::string Short_Number(int n) {
    return Number_Text(n, n <= 9 ? 1 : 2);
}

std::string Plain_Number(int n) {
    return std::to_string(n);
}

}  // namespace param_names

using namespace param_names;

namespace {

// The stem of atom slots 6 to 11 by the phase's Isy, Hel and Jbt (the first column that
// applies; an absent entry means the column's test is not made for that slot).
std::string_view Moment_Stem(int slot, int isy, int hel, int jbt) {
    // Slot must be 6 to 11, as it indexes these tables unchecked. An empty entry falls through to
    // the later tests: with hel 2 and jbt 5, slot 11 is empty in both helix and cone and ends as
    // "PhiIn_".
    static constexpr std::string_view coefficients[] = {"C1_", "C2_", "C3_", "C4_", "C5_", "C6_"};
    static constexpr std::string_view helix[] = {"Mr_", "Mi_", "HChi_", "HPhi_", "HThet_", ""};
    static constexpr std::string_view components[] = {"Rx_", "Ry_", "Rz_", "Ix_", "Iy_", "Iz_"};
    static constexpr std::string_view spherical[] = {"",      "RPhi_", "RThet_",
                                                     "Imon_", "IPhi_", "IThet_"};
    static constexpr std::string_view cone[] = {"", "RPhi_", "Mphas_", "PhCon_", "ThCon_", ""};
    static constexpr std::string_view rigid[] = {"Rmom_",  "ThRGB_", "PhRGB_",
                                                 "Dm_In_", "TheIn_", "PhiIn_"};
    const int k = slot - 6;
    if (isy == -2) return coefficients[k];
    if (hel == 2 && !helix[k].empty()) return helix[k];
    if ((jbt == 1 || jbt == 10)) return components[k];
    if ((jbt == -1 || jbt == -10) && !spherical[k].empty()) return spherical[k];
    if (jbt == 5 && !cone[k].empty()) return cone[k];
    return rigid[k];
}

// Expects slots 1 to 18; the caller turns away lower ones and names higher ones itself. Isy -2
// changes slots 6 to 11 and 13 to 15 only, so slot 12 still goes by Jbt and slots 16 to 18 keep
// their beta stems.
std::string_view Atom_Stem(int slot, int isy, int hel, int jbt) {
    static constexpr std::string_view position[] = {"X_", "Y_", "Z_", "Biso_", "Occ_"};
    if (slot <= 5) return position[slot - 1];
    if (slot <= 11) return Moment_Stem(slot, isy, hel, jbt);
    if (slot == 12) return std::abs(jbt) == 1 || std::abs(jbt) == 10 ? "Mphas_" : "X_RGB_";
    if (slot <= 15) {
        static constexpr std::string_view basis[] = {"C7_", "C8_", "C9_"};
        static constexpr std::string_view rigid[] = {"Y_RGB_", "Z_RGB_", "ChRGB_"};
        static constexpr std::string_view betas[] = {"bet11_", "bet22_", "bet33_"};
        if (isy == -2) return basis[slot - 13];
        return std::abs(jbt) == 4 ? rigid[slot - 13] : betas[slot - 13];
    }
    static constexpr std::string_view betas[] = {"bet12_", "bet13_", "bet23_"};
    return betas[slot - 16];
}

// Phase-flag reads that tolerate numbers outside the tables (a name can be asked for any).
int Phase_Value(const Member<std::int32_t, 1>& m, int phase) {
    // The 0 for an unknown phase matches none of the special cases, so slots 6 to 11 get the rigid
    // stems and 13 to 18 the betas.
    return phase >= 1 && phase <= NPHT ? m(phase) : 0;
}

}  // namespace

void Get_Atom_Param_Name(int atom, int slot, int phase, std::string& name, int length) {
    name.clear();
    if (slot < 1) return;
    // An atom number outside the table gives an empty label, and the name is still built from stem
    // and phase.
    const std::string label = atom >= 1 && atom <= NATS
                                  ? std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(atom)))
                                  : "";
    const std::string tail = label + "_ph" + Short_Number(phase);
    // Slots from 19 on are numbered from 1 again: slot 20 of Fe1 in phase 1 is "FF2_Fe1_ph1".
    if (slot >= 19) {
        Write_Name(name, length, "FF" + Short_Number(slot - 18) + "_" + tail);
        return;
    }
    const std::string_view stem =
        Atom_Stem(slot, Phase_Value(Phase_Flags.Isy, phase), Phase_Value(Phase_Flags.Hel, phase),
                  Phase_Value(Phase_Flags.Jbt, phase));
    Write_Name(name, length, std::string(stem) + tail);
}

void Get_PVK_Param_Name(int phase, int vector, int component, std::string& name, int length) {
    static constexpr std::string_view stems[] = {"Kx_", "Ky_", "Kz_"};
    const std::string_view stem =
        component >= 1 && component <= 3 ? stems[component - 1] : "PVK_unknown";
    name.clear();
    Write_Name(name, length,
               std::string(stem) + Short_Number(vector) + "_ph" + Short_Number(phase));
}

void Get_MagDom_Param_Name(int phase, int item, int domain, std::string& name, int length) {
    const std::string_view stem = item == 1   ? "Pop_MagD_"
                                  : item == 2 ? "Pop_Chir_MagD_"
                                              : "PMagD_unknown";
    name.clear();
    Write_Name(name, length,
               std::string(stem) + Short_Number(domain) + "_ph" + Short_Number(phase));
}

namespace {

// The parameter number of an item: the stored number while the codes are decoded, otherwise
// the codeword's |c| / 10 truncated, in the codeword's single precision.
int Code_Number(float code) {
    // The sign is dropped: 121.0 and -121.0 both give 12. Codes below 10 in size give 0, which
    // Offer turns away.
    return static_cast<int>(std::fabs(code) / 10.0f);
}

// Marks live for one naming pass, so a name left in NAMPAR by an earlier pass is overwritten by
// the first offer of the new one. The builder runs only for an accepted number, which spares
// formatting names for items that carry none.
class Name_Marks {
  public:
    // One element more than npar, so that parameter numbers from 1 index it directly.
    explicit Name_Marks(int npar) : npar_(npar), marks_(static_cast<std::size_t>(npar) + 1) {}

    // Names number n with the builder when it is in range and not named yet.
    template <class Build>
    void Offer(int n, Build&& build) {
        // The range tests must come before marks_[n], which is not checked itself.
        if (n < 1 || n > npar_ || marks_[n]) return;
        std::string& name = Parameter_Arrays.NAMPAR(n);
        build(name);
        marks_[n] = true;
    }

  private:
    int npar_;
    std::vector<bool> marks_;
};

}  // namespace

void Get_Param_Name(int npar) {
    auto& names = Parameter_Arrays.NAMPAR;
    if (!names.is_allocated() || names.extent(1) < 1) return;
    // Numbers beyond the array of names have no name to receive.
    npar = std::min(npar, names.ubound(1));
    if (npar < 1) return;
    Name_Marks marks(npar);
    // Selects, for the whole pass, whether numbers are read from the number tables or worked out
    // from the codewords.
    const bool decoded = Run_Controls.Codes_Decoded;
    const int phases = std::clamp(Phase_Flags.Nph, 0, NPHT);
    const int patterns = std::clamp(Dimensions.Number_of_Patterns, 0, NPATT);

    // Atoms of successive phases follow one another in a single numbering: with 3 and 2 atoms,
    // phase 1 has atoms 1 to 3 and phase 2 has 4 and 5.
    int first_atom = 0;
    for (int p = 1; p <= phases; ++p) {
        const int last_atom = std::min(first_atom + std::max(Phase_Flags.Nat(p), 0), NATS);
        for (int iat = first_atom + 1; iat <= last_atom; ++iat)
            for (int slot = 1; slot <= NAT_P; ++slot) {
                const int n = decoded ? Atom_Arrays.xl_Number(iat, slot)
                                      : Code_Number(Atom_Arrays.xl_Code(iat, slot));
                marks.Offer(n, [&](std::string& name) { Get_Atom_Param_Name(iat, slot, p, name); });
            }
        // Has to stay ahead of the continue below, or a phase without a domain set would leave the
        // next phase starting at the wrong atom.
        first_atom = last_atom;
        const int vectors = std::clamp(Phase_Flags.Nvk(p), 0, N_EQ);
        for (int g = 1; g <= vectors; ++g)
            for (int c = 1; c <= 3; ++c) {
                const int n = decoded ? Phase_Flags.Kvec_Numbers(p, c, g)
                                      : Code_Number(Phase_Flags.Kvec_Codes(p, c, g));
                // The tables take component before vector, the name builder vector before
                // component.
                marks.Offer(n, [&](std::string& name) { Get_PVK_Param_Name(p, g, c, name); });
            }
        const int set = Phase_Flags.Mag_Domain_Set(p);
        // Skips just the domains, the last step for a phase. Phases that share a set offer the
        // same numbers, and the earliest phase names them.
        if (set < 1 || set > Max_Mag_Domain_Sets) continue;
        const Mag_Domain_Set_Record& domains = Phase_Flags.Mag_Domain_Sets(set);
        for (int d = 1; d <= std::clamp(domains.Domain_Count, 0, Max_Mag_Domains); ++d)
            for (int item = 1; item <= 2; ++item) {
                // The number is held as a real; its integer part counts.
                const int n = decoded ? static_cast<int>(domains.Population_Numbers(item, d))
                                      : Code_Number(domains.Population_Codes(item, d));
                marks.Offer(n, [&](std::string& name) { Get_MagDom_Param_Name(p, item, d, name); });
            }
    }
    // Runs after all phases are done, so a number shared by an atom and a profile parameter keeps
    // the atom's name.
    for (int k = 1; k <= patterns; ++k) {
        for (int p = 1; p <= phases; ++p)
            for (int slot = 1; slot <= MPAR; ++slot) {
                const int n = decoded
                                  ? Phase_Pattern_Params.Phase_Param_Numbers(p, slot, k)
                                  : Code_Number(Phase_Pattern_Params.Phase_Param_Codes(p, slot, k));
                marks.Offer(n, [&](std::string& name) { Get_Phase_Param_Name(p, slot, k, name); });
            }
        for (int slot = 1; slot <= NGL; ++slot) {
            const int n = decoded ? Global_Params.Global_Param_Numbers(slot, k)
                                  : Code_Number(Global_Params.Global_Param_Codes(slot, k));
            marks.Offer(n, [&](std::string& name) { Get_Pattern_Param_Name(slot, k, name); });
        }
    }
}

}  // namespace engine
