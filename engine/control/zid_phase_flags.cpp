// The flag records of a phase with its records for each pattern, the values derived from them,
// and the optional bond-valence records.

#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "engine/control/zid_lines.h"
#include "engine/control/zid_sections.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

namespace engine::zid {

namespace {

// The phase takes the kind of data of the pattern whatever its Jtyp field says, and the writer
// writes the pattern's Job there: a Jtyp other than that Job would be lost without a word. A
// Jtyp of 0 stands for the pattern's Job, as the phase's records without one read it.
void name_jtyp_not_taken(int n, int k, int field) {
    const int jtyp = Pattern_Block.Jtyp(n, k);
    if (jtyp == 0 || jtyp == Pattern_Block.Job(k)) return;
    Name_Value_Not_Taken("the Jtyp " + Record_Field_Text(field) +
                         " is not read: the phase takes the Job " +
                         std::to_string(Pattern_Block.Job(k)) + " of pattern " + std::to_string(k));
}

int npatt() {
    return Dimensions.Number_of_Patterns;
}

float& pref(int n, int i, int k) {
    return Pattern_Block.Pref_Directions(n, i, 1, k);
}

// A phase of kind |Jbt| = 2 has no atoms: with Irf 0 it would compute intensities from nothing.
bool intensity_check(int n, int k, bool single) {
    const auto& pb = Pattern_Block;
    if (std::abs(Phase_Flags.Jbt(n)) != 2 || pb.Irf(n, k) != 0 || pb.Job(k) <= 1) return true;
    std::string line1 =
        "  ERROR: You are trying to perform a calculation of intensities without atoms for "
        "phase " +
        I_Field(n, 2);
    if (!single) line1 += " and pattern #" + I_Field(k, 2);
    Set_Error(line1,
              "  Introduce atoms or, if you have experimental data, just do a Profile Matching "
              "refinement!!! ");
    return false;
}

bool check_atom_count(int n) {
    int before = 0;
    for (int p = 1; p < n; ++p) before += Phase_Flags.Nat(p);
    const int nat = Phase_Flags.Nat(n);
    if (nat >= 0 && before + nat <= NATS) return true;
    Set_Error("  Number of atoms of phase" + I_Field(n, 3) + ":" + I_Field(nat, 5) +
                  ", atoms of the phases before:" + I_Field(before, 5),
              "  Maximum number of atoms of all phases:" + I_Field(NATS, 5),
              nat < 0 ? " Wrong number of atoms " : " Too many atoms ");
    return false;
}

// The preferred-orientation direction, which the run normalises by its length: a direction
// whose squared length single precision cannot hold has none, and its texture factor would be
// no number. The listing and the written file give it whole at any size.
bool direction_usable(int n, int k) {
    double squares = 0.0;
    for (int i = 1; i <= 3; ++i) squares += static_cast<double>(pref(n, i, k)) * pref(n, i, k);
    if (squares <= std::numeric_limits<float>::max()) return true;
    Set_Error(" The preferred orientation vector of phase" + I_Field(n, 3) + " in pattern#" +
                  I_Field(k, 3) +
                  " has a length whose square is beyond the range of single "
                  "precision (3.4e38)",
              Line_Number_Line(quarnel::FindFMT_Line_Number));
    Refused_Line = quarnel::FindFMT_Line_Number;
    return false;
}

// The profile functions the peak routines of each kind of data compute: time of flight (Uni 1),
// energy dispersive (Uni 2) and the others (constant wavelength).
bool profile_function_computed(int npr, int uni) {
    if (uni == 1) return npr == 7 || npr == 9 || npr == 10 || npr == 13;
    if (uni == 2) return (npr >= 0 && npr <= 3) || (npr >= 5 && npr <= 8) || npr == 11;
    return (npr >= 0 && npr <= 8) || npr == 11 || npr == 12;
}

// The choices of a phase in pattern k, held where they are read (`line`): how its reflections
// come (Irf -4 to 4) and, for a profile, the profile function, its own or (0) the pattern's,
// which the job record's line then names. Another value would stop the run in its set-up or its
// cycles, with no line.
bool phase_pattern_record_held(int n, int k, int line) {
    const auto& pb = Pattern_Block;
    Record_Lines.Phase_Pattern[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] = line;
    const std::string of = " of phase" + I_Field(n, 3) + " in pattern#" + I_Field(k, 3);
    const int irf = pb.Irf(n, k);
    if (!Selector_Held("Irf" + of, irf, irf >= -4 && irf <= 4, "-4 to 4", line)) return false;
    const bool profile =
        !pb.Int_Flag(k) && pb.Uni(k) != 10 && Run_Controls.Cry == 0 && irf != 4 && irf != -4;
    if (!profile) return true;
    const bool own = pb.Phase_Npr(n, k) != 0;
    const int npr = own ? pb.Phase_Npr(n, k) : pb.Npr(k);
    const int uni = pb.Uni(k);
    return Selector_Held("Npr" + of, npr, profile_function_computed(npr, uni),
                         uni == 1   ? "7, 9, 10 or 13 for a time-of-flight pattern"
                         : uni == 2 ? "0 to 3, 5 to 8 or 11 for an energy-dispersive pattern"
                                    : "0 to 8, 11 or 12 for a pattern of constant wavelength",
                         own ? line : Job_Record_Line(k));
}

// The counts of the phase's record: its soft constraints (no fewer than none) and its
// propagation vectors (a negative count marks their sign; beyond its table in either sign there
// is no count).
bool phase_counts_held(int n, int line) {
    const auto& pf = Phase_Flags;
    const std::string of = " of phase" + I_Field(n, 3);
    return Selector_Held("Dis" + of, pf.Dis(n), pf.Dis(n) >= 0, "a count, 0 or more", line) &&
           Selector_Held("The count of angle or moment restraints" + of, pf.Soft_Moment_Count(n),
                         pf.Soft_Moment_Count(n) >= 0, "a count, 0 or more", line) &&
           Selector_Held("Nvk" + of, pf.Nvk(n), pf.Nvk(n) >= -N_EQ && pf.Nvk(n) <= N_EQ,
                         "-" + std::to_string(N_EQ) + " to " + std::to_string(N_EQ), line);
}

bool read_single_pattern_records(int n) {
    auto& pf = Phase_Flags;
    auto& pb = Pattern_Block;
    if (!Read_Record("iiifffiiiiifiii", pf.Nat(n), pf.Dis(n), pf.Soft_Moment_Count(n),
                     pref(n, 1, 1), pref(n, 2, 1), pref(n, 3, 1), pf.Jbt(n), pb.Irf(n, 1),
                     pf.Isy(n), pf.Str(n), pf.Furth(n), pf.ATZ(n), pf.Nvk(n), pb.Phase_Npr(n, 1),
                     pf.More(n)))
        return false;
    if (!check_atom_count(n) || !direction_usable(n, 1) ||
        !phase_counts_held(n, quarnel::FindFMT_Line_Number) ||
        !phase_pattern_record_held(n, 1, quarnel::FindFMT_Line_Number))
        return false;
    pb.Jtyp(n, 1) = pb.Job(1);
    if (!intensity_check(n, 1, true)) return false;
    if (pf.More(n) != 0) {
        if (!Read_Record("iiiiiiffffiiii", pf.Jvi(n), pf.Jdi(n), pf.Hel(n), pf.Sol(n), pf.Mom(n),
                         pf.Ter(n), pb.Brind(n, 1), pb.Rmua(n, 1), pb.Rmub(n, 1), pb.Rmuc(n, 1),
                         pb.Jtyp(n, 1), pb.Nsp_Ref(n, 1), pb.Ph_Shift(n, 1), pf.N_Domains(n)))
            return false;
        if (pf.N_Domains(n) != 0)
            Run_Controls.Domains_Present = Run_Controls.Twin_Domains_Present = true;
        name_jtyp_not_taken(n, 1, 11);
        pb.Jtyp(n, 1) = pb.Job(1);
    }
    pb.Phase_Contribution(n, 1) = 1;
    return true;
}

bool read_multi_pattern_records(int n) {
    auto& pf = Phase_Flags;
    auto& pb = Pattern_Block;
    if (!Read_Record("iiiiiiifii", pf.Nat(n), pf.Dis(n), pf.Soft_Moment_Count(n), pf.Jbt(n),
                     pf.Isy(n), pf.Str(n), pf.Furth(n), pf.ATZ(n), pf.Nvk(n), pf.More(n)))
        return false;
    if (!check_atom_count(n) || !phase_counts_held(n, quarnel::FindFMT_Line_Number)) return false;
    if (pf.More(n) != 0) {
        if (!Read_Record("iiiiiii", pf.Jvi(n), pf.Jdi(n), pf.Hel(n), pf.Sol(n), pf.Mom(n),
                         pf.Ter(n), pf.N_Domains(n)))
            return false;
        if (pf.N_Domains(n) != 0)
            Run_Controls.Domains_Present = Run_Controls.Twin_Domains_Present = true;
    }
    std::array<std::int32_t, NPATT> contributions{};
    std::span<std::int32_t> used(contributions.data(), static_cast<std::size_t>(npatt()));
    if (!Read_Record(std::string(82, 'i'), used)) return false;
    // A phase contributes to a pattern (1) or not (0): the decoder of the codes and the sums
    // would take another value, each its own way.
    for (int k = 1; k <= npatt(); ++k)
        if (!Selector_Held("The contribution of phase" + I_Field(n, 3) + " to pattern#" +
                               I_Field(k, 3),
                           contributions[k - 1],
                           contributions[k - 1] == 0 || contributions[k - 1] == 1, "0 or 1",
                           quarnel::FindFMT_Line_Number))
            return false;
    for (int k = 1; k <= npatt(); ++k) pb.Phase_Contribution(n, k) = contributions[k - 1];
    for (int k = 1; k <= npatt(); ++k) {
        if (pb.Phase_Contribution(n, k) == 0) continue;
        if (!Read_Record("iiiii", pb.Irf(n, k), pb.Phase_Npr(n, k), pb.Jtyp(n, k), pb.Nsp_Ref(n, k),
                         pb.Ph_Shift(n, k)) ||
            !phase_pattern_record_held(n, k, quarnel::FindFMT_Line_Number))
            return false;
        if (!intensity_check(n, k, false)) return false;
        name_jtyp_not_taken(n, k, 3);
        pb.Jtyp(n, k) = pb.Job(k);
        if (!Read_Record("fffffff", pref(n, 1, k), pref(n, 2, k), pref(n, 3, k), pb.Brind(n, k),
                         pb.Rmua(n, k), pb.Rmub(n, k), pb.Rmuc(n, k)))
            return false;
        if (!direction_usable(n, k)) return false;
    }
    return true;
}

// A phase of kind |Jbt| = 6 carries "FIX xyz" in its name instead of "VARY xyz": in columns 32
// to 38 of a short name, else two columns after its end, cut at the name's length.
void mark_fixed_positions(int n) {
    constexpr std::string_view fixed = "FIX xyz";
    std::string name = quarnel::Padded(Phase_Flags.Phase_Name(n), 164);
    const std::size_t vary = name.find("VARY xyz");
    if (vary != std::string::npos) name.replace(vary, 8, 8, ' ');
    if (name.find(fixed) == std::string::npos) {
        const std::size_t length = static_cast<std::size_t>(quarnel::Len_Trim(name));
        const std::size_t at = length < 31 ? 31 : length + 1;
        const std::size_t room = at < name.size() ? std::min(fixed.size(), name.size() - at) : 0;
        name.replace(at < name.size() ? at : name.size(), room, fixed.substr(0, room));
    }
    Phase_Flags.Phase_Name(n) = quarnel::Fixed_Text(name, 164);
}

void derive_pattern_values(int n) {
    auto& pf = Phase_Flags;
    auto& pb = Pattern_Block;
    auto& rc = Run_Controls;
    const int cry = rc.Cry;
    for (int k = 1; k <= npatt(); ++k) {
        std::int32_t& irf = pb.Irf(n, k);
        if (pb.Int_Flag(k)) irf = 4;
        int a = std::abs(irf);
        if (a == 4 || cry == 4) {
            rc.Irf4_Present = 1;
            rc.Integrated_Data_Present = true;
        }
        if (std::abs(pf.Jbt(n)) == 1 && irf == -4) irf = 4;
        if (a != 4 && cry != 0 && cry != 4) {
            irf = 4;
            a = 4;
        }
        if (std::abs(pref(n, 1, k)) + std::abs(pref(n, 2, k)) + std::abs(pref(n, 3, k)) < 0.01f)
            pref(n, 3, k) = 1.0f;
        if (pf.Sol(n) == 1 && irf == 1) pb.Fou(k) = 0;
        if (a == 4 || cry == 4) {
            pf.Sol(n) = 0;
            if (a == 4 && pb.Rmua(n, k) < 1.0e-5f) pb.Rmua(n, k) = 1.0f;
        }
        if (pb.Brind(n, k) < 1.0e-15f) pb.Brind(n, k) = 1.0f;
        if (pb.Phase_Npr(n, k) == 0) pb.Phase_Npr(n, k) = pb.Npr(k);
        if (pb.Jtyp(n, k) == 0 && pf.More(n) == 0) pb.Jtyp(n, k) = pb.Job(k);
    }
}

}  // namespace

bool Read_Phase_Flag_Records(int n) {
    auto& pf = Phase_Flags;
    const bool single = npatt() == 1 && Run_Controls.Single_Pattern_Form;
    if (!(single ? read_single_pattern_records(n) : read_multi_pattern_records(n))) return false;
    const int jbt = std::abs(pf.Jbt(n));
    if (jbt == 6) mark_fixed_positions(n);
    if (pf.Isy(n) == -2 && pf.Jbt(n) == -1) pf.Jbt(n) = 1;
    if (std::abs(pf.Jbt(n)) != 1 && std::abs(pf.Jbt(n)) != 5) {
        pf.Ang(n) = pf.Soft_Moment_Count(n);
        pf.Soft_Moment_Count(n) = 0;
    } else {
        // Ang survives the job reset: a magnetic phase has no soft angles of its own.
        pf.Ang(n) = 0;
    }
    derive_pattern_values(n);
    if (pf.Dis(n) != 0 || pf.Soft_Moment_Count(n) != 0 || pf.Ang(n) != 0)
        Run_Controls.Soft_Constraints_Present = true;
    if (pf.Nvk(n) < 0) {
        pf.Nvk_Sign(n) = "Y";
        pf.Nvk(n) = -pf.Nvk(n);
    } else {
        pf.Nvk_Sign(n) = "N";
    }
    return true;
}

bool Read_Bond_Valence_Records(int n) {
    auto& pf = Phase_Flags;
    if (pf.More(n) == 0 || (pf.Jdi(n) != 3 && pf.Jdi(n) != 4)) return true;
    std::string keyword;
    if (!Read_Record("ff3", pf.Max_dst(n), pf.Max_Angle_Dist(n), keyword)) return false;
    quarnel::Set_Upper_Case(keyword);
    pf.Bvs_Keyword(n) = quarnel::Fixed_Text(keyword, 3);
    if (pf.Bvs_Keyword(n) != "BVS") return true;
    if (!Read_Record("iif", pf.N_cations(n), pf.N_anions(n), pf.Bvs_Tolerance(n))) return false;
    for (const auto& [count, what] :
         {std::pair{pf.N_cations(n), "cations"}, std::pair{pf.N_anions(n), "anions"}}) {
        if (count > N_SPE) {
            Set_Error("  Number of " + std::string(what) + " for bond-valence sums:" +
                          I_Field(count, 4) + "  Phase:" + I_Field(n, 3),
                      "  Maximum number of " + std::string(what) + ":" + I_Field(N_SPE, 4));
            return false;
        }
    }
    for (auto* names : {&pf.Cation_Names, &pf.Anion_Names}) {
        const int count = names == &pf.Cation_Names ? pf.N_cations(n) : pf.N_anions(n);
        std::array<std::string, N_SPE> f;
        if (!Read_Record("4444444444444444", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8],
                         f[9], f[10], f[11], f[12], f[13], f[14], f[15]))
            return false;
        for (int k = 1; k <= count; ++k) (*names)(n, k) = quarnel::Fixed_Text(f[k - 1], 4);
    }
    return true;
}

}  // namespace engine::zid
