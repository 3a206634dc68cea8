/*
 * Reads the peak shift, size, strain and further-parameter records of one phase in one pattern.
 * Read_Model_Records takes them in input order and decides from the flags in Phase_Flags which are
 * present. Size_Model and Strain_Model must therefore be set beforehand, which Read_Pattern_Block
 * does before Read_Profile_Records calls it. Most figures go to numbered slots of
 * Phase_Pattern_Params, a values line followed by its codewords line. A false return stops the
 * sequence at the record that failed.
 */
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "engine/control/codes.h"
#include "engine/control/phase_profile_reading.h"
#include "engine/control/phase_reading.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::phase_reading {

namespace {

// A values line and a codewords line of `mask` for consecutive slots of phase n in pattern p.
bool Pair(int n, int p, std::string_view mask, int first) {
    // The mask has one letter per slot and so sets the count: "ffff" from slot 64 fills 64 to 67
    // in both tables.
    const int count = static_cast<int>(mask.size());
    return Read_Phase_Slot_Range(mask, Table::Values, n, p, first, count) &&
           Read_Phase_Slot_Range(mask, Table::Codes, n, p, first, count);
}

// One line of three reals into a direction of the phase (no codewords).
bool Direction(Member<float, 2>& vector, int n) {
    // The direction is replaced only when all three reals were read. It is indexed by phase alone,
    // so a later pattern that reads one overwrites it.
    std::array<float, 3> v{};
    if (!Read_Reals("fff", v)) return false;
    for (int i = 1; i <= 3; ++i) vector(n, i) = v[i - 1];
    return true;
}

// The quadratic (from slot 64) and quartic (from slot 70) shift coefficients of a Laue class.
bool Shift_Coefficients(int n, int p, int mods) {
    // The lines of a set continue each other without gaps. Case 101 fills 64 to 69, then 70 to 84
    // in three lines of five; case 103 fills 64 to 66 and 70 to 75. The caller lets through only
    // 101 to 114 and -102.
    switch (mods) {
        case 101:
            return Pair(n, p, "ffffff", 64) && Pair(n, p, "fffff", 70) && Pair(n, p, "fffff", 75) &&
                   Pair(n, p, "fffff", 80);
        case 102:
        case -102:
            return Pair(n, p, "ffff", 64) && Pair(n, p, "fffff", 70) && Pair(n, p, "ffff", 75);
        case 103:
            return Pair(n, p, "fff", 64) && Pair(n, p, "ffffff", 70);
        case 104:
        case 105:
        case 106:
        case 107:
            return Pair(n, p, "ff", 64) && Pair(n, p, "ffff", 70);
        case 113:
        case 114:
            return Pair(n, p, "f", 64) && Pair(n, p, "ff", 70);
        default:  // 108 to 112
            return Pair(n, p, "ff", 64) && Pair(n, p, "fff", 70);
    }
}

// The integer closing the first line, ModS, selects what follows the three shift codewords: a
// direction, a set of coefficients or a list of conditions. Zero, 2 to 100 and anything above 114
// add no line.
bool Peak_Shift_Records(int n, int p) {
    std::array<float, 3> v{};
    int mods = 0;
    if (!Read_Record("fffi", std::span<float>(v), mods)) return false;
    for (int k = 0; k < 3; ++k)
        Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Shift1 + k, p) = v[k];
    Phase_Flags.ModS(n) = mods;
    // These codewords belong to the three values stored above, so 38 has to be the number of slot
    // Shift1.
    if (!Read_Phase_Slot_Range("fff", Table::Codes, n, p, 38, 3)) return false;
    if (mods == 1 || mods == -1) return Direction(Phase_Flags.Shift_Axis, n);
    if ((mods >= 101 && mods <= 114) || mods == -102) return Shift_Coefficients(n, p, mods);
    // The negative number is the count: -3 reads three conditions. -1 has already been taken as a
    // direction.
    if (mods >= -10 && mods <= -2) {
        for (int k = 1; k <= -mods; ++k) {
            std::array<int, 5> cond{};
            std::array<float, 2> value_code{};
            // The codeword is tested before anything is stored, so a condition is taken whole or
            // not at all.
            if (!Read_Record("iiiiiff", std::span<int>(cond), std::span<float>(value_code)) ||
                Code_Refused(value_code[1]))
                return false;
            for (int i = 1; i <= 5; ++i) Phase_Flags.Shift_Conditions(n, i, k) = cond[i - 1];
            Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Shf1 - 1 + k, p) = value_code[0];
            Phase_Pattern_Params.Phase_Param_Codes(n, phase_slot::Shf1 - 1 + k, p) = value_code[1];
        }
        return true;
    }
    // -102 has returned above as a set of coefficients, so it does not count as too many
    // conditions.
    if (mods < -10) {
        Set_Error(100, " Too many shift conditions! ");
        return false;
    }
    return true;
}

// Size_Model selects the records: 1 or -1 a direction, -2 to -9 that many conditions, and from 15
// up or -15 down a block of coefficients.
bool Size_Records(int n, int p) {
    const int model = Phase_Flags.Size_Model(n);
    if (model == 1 || model == -1) {
        if (!Direction(Phase_Flags.Platelet_Vector, n)) return false;
    } else if (model >= -9 && model <= -2) {
        // The loop only adds to this count, and the phase may be read again for another pattern,
        // so it starts from zero each time.
        Phase_Flags.Size_Zero_Hkl_Count(n) = 0;
        for (int k = 1; k <= -model; ++k) {
            std::array<int, 3> hkl{};
            std::array<float, 7> v{};
            if (!Read_Record("iiifffffff", std::span<int>(hkl), std::span<float>(v)) ||
                Code_Refused(v[6]))
                return false;
            for (int i = 1; i <= 3; ++i) Phase_Flags.Size_Condition_Indices(n, i, k) = hkl[i - 1];
            for (int i = 1; i <= 5; ++i) Phase_Flags.Size_Condition_Values(n, i, k) = v[i - 1];
            // Condition 1 uses slot LorSiz itself and so replaces the value that Half_Width_Record
            // stored there; condition k goes to LorSiz + k - 1.
            Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::LorSiz - 1 + k, p) = v[5];
            Phase_Pattern_Params.Phase_Param_Codes(n, phase_slot::LorSiz - 1 + k, p) = v[6];
            // The test is on the first three reals, not on the integer indices at the start of the
            // line.
            if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) ++Phase_Flags.Size_Zero_Hkl_Count(n);
        }
    } else if ((model >= 15 && model != 30) || model <= -15) {
        // Model 30 is left out because Read_Model_Records reads its line for slots 51 to 56;
        // taking it here too would consume the lines after it. Model -30 is read here.
        if (!Pair(n, p, "ffffff", 51)) return false;
        const int a = std::abs(model);
        if ((a == 15 || a == 16 || a == 21) && !Pair(n, p, "fff", 57)) return false;
    }
    // With a nonzero Str the strain lines are left to Strain_Records. With 0 they are read here,
    // and that function reads nothing.
    if (Phase_Flags.Str(n) != 0) return true;
    const int strain = Phase_Flags.Strain_Model(n);
    if (strain == 7) return Direction(Phase_Flags.Strain_Axial_Vector, n);
    if (strain > 8) return Pair(n, p, "fffff", 21);
    return true;
}

// With str4 the number of coefficients changes, not their first slot. Strain 5 fills 18 to 21, and
// 18 to 25 with str4, whereas strain 1 shrinks from 18 to 32 to 18 to 27.
bool Strain_Table_Records(int n, int p, int strain, bool str4) {
    switch (strain) {
        case 1:
            return Pair(n, p, "fffff", 18) && Pair(n, p, "fffff", 23) &&
                   (str4 || Pair(n, p, "fffff", 28));
        case 2:
        case -2:
            return Pair(n, p, "fffff", 18) && Pair(n, p, "ffff", 23);
        case 3:
            return Pair(n, p, "ffffff", 18);
        case 4:
        case 5:
        case 6:
        case 7:
            return Pair(n, p, "ffff", 18) && (!str4 || Pair(n, p, "ffff", 22));
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            return str4 ? Pair(n, p, "ffff", 18) && Pair(n, p, "ffff", 22) : Pair(n, p, "fff", 18);
        case 13:
        case 14:
            return Pair(n, p, "fffff", 18);
        default:
            return true;
    }
}

bool Strain_Records(int n, int p) {
    const int str = Phase_Flags.Str(n);
    const int strain = Phase_Flags.Strain_Model(n);
    if (str == 1 || str == -1 || str == 4) {
        // Without a strain model the coefficients are general: two blocks of six, in slots 21 to
        // 26 and 27 to 32. This comes before the Str -1 test, so slots 51 to 56 are not read in
        // that case.
        if (strain == 0) return Pair(n, p, "ffffff", 21) && Pair(n, p, "ffffff", 27);
        if (str == -1 && !Pair(n, p, "ffffff", 51)) return false;
        return Strain_Table_Records(n, p, strain, str == 4);
    }
    if (str == 3)
        return Pair(n, p, "ffffff", 51) && Pair(n, p, "ffffff", 21) && Pair(n, p, "ffffff", 27);
    return true;
}

bool Further_Parameters(int n, int p) {
    const int furth = Phase_Flags.Furth(n);
    constexpr int max_further = MPAR - 97;
    // Tested before the loop, since parameter k is named at 97 + k and the last may not pass MPAR.
    if (furth > max_further) {
        Set_Error(-2, " Too many further parameters for phase" +
                          quarnel::runtime::Format_Text("(i3)", n) +
                          ", maximum:" + quarnel::runtime::Format_Text("(i5)", max_further));
        return false;
    }
    for (int k = 1; k <= furth; ++k) {
        std::string name;
        std::array<float, 2> value_code{};
        if (!Read_Record("9ff", name, std::span<float>(value_code)) || Code_Refused(value_code[1]))
            return false;
        // The name is kept once per phase, while the value and code below are kept per pattern.
        quarnel::Set_Text(Phase_Flags.Phase_Param_Names(n, 97 + k), name, 14);
        Phase_Pattern_Params.Phase_Param_Values(n, Amplitude_Slot(k), p) = value_code[0];
        Phase_Pattern_Params.Phase_Param_Codes(n, Amplitude_Slot(k), p) = value_code[1];
    }
    // A negative count would move the special reflections into the ordinary slots.
    Phase_Flags.Last_Phase_Slot(n) = 97 + std::max(furth, 0);
    return true;
}

}  // namespace

bool Read_Model_Records(int n, int p) {
    if (Phase_Flags.Sol(n) == 1 && !Peak_Shift_Records(n, p)) return false;
    const int str = Phase_Flags.Str(n);
    // Str 2 and 3 skip the size records, as their size coefficients come as a block from slot 51:
    // for 2 on the next line, for 3 in Strain_Records.
    if ((str <= 1 || str == 4) && !Size_Records(n, p)) return false;
    if ((str == 2 || Phase_Flags.Size_Model(n) == 30) && !Pair(n, p, "ffffff", 51)) return false;
    if (!Strain_Records(n, p)) return false;
    // One line holds the value and its codeword side by side, so Pair, which reads two lines, does
    // not fit.
    if (Phase_Flags.Strain_Model(n) != 0 && Pattern_Block.Phase_Npr(n, p) >= 7) {
        std::array<float, 2> value_code{};
        if (!Read_Reals("ff", value_code) || Code_Refused(value_code[1])) return false;
        Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::LorStr, p) = value_code[0];
        Phase_Pattern_Params.Phase_Param_Codes(n, phase_slot::LorStr, p) = value_code[1];
    }
    // A negative Furth also gets through: it reads no parameter and sets the last slot to 97.
    if (Phase_Flags.Furth(n) != 0 && std::abs(Phase_Flags.Jbt(n)) == 4)
        return Further_Parameters(n, p);
    return true;
}

}  // namespace engine::phase_reading
