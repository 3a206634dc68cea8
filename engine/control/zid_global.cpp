// Read_Global_Params_And_Phases: the number of refined parameters, the global
// parameters of every profile pattern (zero shift, time-of-flight values,
// microabsorption, background profiles and coefficients), the phase loop and
// the records after the phases.

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/control/codes.h"
#include "engine/control/phase_records.h"
#include "engine/control/zid_lines.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_sections.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"

namespace engine {

using namespace zid;

namespace {

int npatt() {
    return Dimensions.Number_of_Patterns;
}

// The reference goes straight into the table, so Read_Record fills a slot in place and an
// assignment through it changes the stored parameter. The slot comes first and the pattern second;
// code() takes them in the same order.
float& value(int slot, int t) {
    return Global_Params.Global_Param_Values(slot, t);
}
float& code(int slot, int t) {
    return Global_Params.Global_Param_Codes(slot, t);
}

// The codewords of the slots first..last of pattern t, just read from their line, held to the
// job's parameter tables.
bool codes_held(int t, int first, int last) {
    // Both ends are included, and the check stops at the first refused code. Callers run it right
    // after the read that filled the slots and give up the record when it returns false.
    for (int s = first; s <= last; ++s)
        if (Code_Refused(code(s, t))) return false;
    return true;
}

// Keywords of slots first..last: every one on the VARY line first, then on the
// FIX line.
void vary_then_fix(int t, std::initializer_list<std::string_view> keywords, int first, int last) {
    // Two loops rather than one, so that no alias on the VARY line is handled after a FIX. With
    // {"sycos", "dtt1"}, "dtt1" on VARY and "sycos" on FIX name the same slot, and the FIX call
    // comes last.
    for (std::string_view k : keywords) Vary_Global_Slots(t, k, first, last);
    for (std::string_view k : keywords) Fix_Global_Slots(t, k, first, last);
}

// Upper limit for the n of "back_", whose slots start at 14: all 24 coefficients are slots 14 to
// 37.
constexpr int Background_Coefficients = 24;

bool read_zero_record(int t) {
    auto& pb = Pattern_Block;
    // Values and codes alternate on this line, and MORE closes it; read_pattern_globals uses MORE
    // to choose the records that follow. Lambda's code is checked by a call of its own because
    // slot 4, the next after SySin, belongs to Ztherm, which is read later if at all.
    if (!Read_Record("ffffffffi", value(global_slot::Zero, t), code(global_slot::Zero, t),
                     value(global_slot::SyCos, t), code(global_slot::SyCos, t),
                     value(global_slot::SySin, t), code(global_slot::SySin, t),
                     value(global_slot::Lambda, t), code(global_slot::Lambda, t), pb.MORE(t)) ||
        !codes_held(t, global_slot::Zero, global_slot::SySin) ||
        !codes_held(t, global_slot::Lambda, global_slot::Lambda))
        return false;
    vary_then_fix(t, {"zero"}, 1, 1);
    // Slots 2 and 3 answer to two names each, because a time-of-flight pattern uses the same slots
    // as dtt1 and dtt2. Lambda gets no keyword here, so its code is the one on the record.
    vary_then_fix(t, {"sycos", "dtt1"}, 2, 2);
    vary_then_fix(t, {"sysin", "dtt2"}, 3, 3);
    return true;
}

// The instrument's values are those the resolution file, read before the global records, left
// in the pattern's resolution record (zero without a file); the cycle report forms the totals
// from the same record.
bool read_time_of_flight_values(int t) {
    auto& pb = Pattern_Block;
    const auto& ir = Instrument_Resolution;
    // Each total is the refinable value from the zero record plus the instrument's part, so
    // read_zero_record must have run first.
    pb.Dtt1_Total(t) = value(global_slot::Dtt1, t) + ir.Dtt1_i(t);
    pb.Dtt2_Total(t) = value(global_slot::Dtt2, t) + ir.Dtt2_i(t);
    const int res = pb.Res(t);
    float v = value(global_slot::TOF_2Theta, t);
    // For these kinds of resolution file the file's bank angle wins over the zero record; with
    // other values of Res the record's own angle is kept.
    if (res == 1 || res == 5 || res == 6) {
        // The record gives the angle in degrees, or as 2 sin(theta) when at most 2.
        const float bank = ir.TwoThetaBank(t);
        // The comparison is made in the form the record used: v = 60 is held against the bank in
        // degrees, v = 1 against 2 sin(bank/2), which is also 1 for a bank of 60 degrees. The
        // tolerance is relative, and a zero v counts as no angle given, so it is replaced without
        // a message.
        if (v != 0.0f && std::fabs((v > 2.0f ? bank : 2.0f * quarnel::Sin_Deg(bank / 2.0f)) - v) >
                             1.0e-5f * std::fabs(v))
            Name_Resolution_Override("2ThetaBank", 7, v, bank);
        v = bank;
        value(global_slot::TOF_2Theta, t) = v;
    }
    // From here on the slot holds 2 sin(theta) and TwoTheta_Bank holds degrees, whichever form
    // came in. An entry of 90 gives 90 degrees and a slot of about 1.41421; an entry of 1 stays 1
    // in the slot and gives 2 arcsin(0.5) = 60 degrees.
    if (v > 2.0f) {
        pb.TwoTheta_Bank(t) = v;
        value(global_slot::TOF_2Theta, t) = 2.0f * quarnel::Sin_Deg(v / 2.0f);
    } else {
        pb.TwoTheta_Bank(t) = 2.0f * quarnel::Arcsin_Deg(v / 2.0f);
    }
    // The bank's angle is the instrument's, not refined.
    if (code(global_slot::TOF_2Theta, t) != 0.0f)
        Name_Value_Not_Taken("the code " + Record_Field_Text(8) +
                             " of 2ThetaBank is not read: the angle of the bank is not refined");
    // This slot is the Lambda slot of the zero record, so field 8 may have left a code in it. It
    // is cleared whatever was read, and the message above is given only when something is lost.
    code(global_slot::TOF_2Theta, t) = 0.0f;
    // Without a resolution file and without a usable Dtt1, the coefficient is derived from the
    // angle. This must follow the conversion above, since it divides by 2 sin(theta): a slot of 1
    // gives 12.398419. The lower bound of 0.001 keeps the divisor away from zero.
    if (pb.Uni(t) == 2 && res == 0 && pb.Dtt1_Total(t) <= 1.0e-6f &&
        value(global_slot::TOF_2Theta, t) >= 0.001f) {
        pb.Dtt1_Total(t) = 12.398419f / value(global_slot::TOF_2Theta, t);
        // The refinable value is set along with the total, so that the two agree.
        value(global_slot::Dtt1, t) = pb.Dtt1_Total(t);
    }
    // Only profile 10 has the two further lines. Returning before any read leaves the next line
    // for the reader that follows.
    if (pb.Npr(t) != 10) return true;
    // Unlike the zero record, the five values stand on one line and their five codes on the next.
    if (!Read_Record("fffff", value(global_slot::Ztherm, t), value(global_slot::Dtt1t, t),
                     value(global_slot::Dtt2t, t), value(global_slot::Xcross, t),
                     value(global_slot::Wcross, t)) ||
        !Read_Record("fffff", code(global_slot::Ztherm, t), code(global_slot::Dtt1t, t),
                     code(global_slot::Dtt2t, t), code(global_slot::Xcross, t),
                     code(global_slot::Wcross, t)) ||
        !codes_held(t, global_slot::Ztherm, global_slot::Wcross))
        return false;
    const std::array<std::string_view, 5> keywords = {"Zt", "dtt1t", "dtt2t", "xcross", "width"};
    // The keywords follow the slot order: "Zt" is slot 4 and "width" is slot 8.
    for (int k = 0; k < 5; ++k) vary_then_fix(t, {keywords[k]}, 4 + k, 4 + k);
    pb.Dtt1t_Total(t) = value(global_slot::Dtt1t, t) + ir.Dtt1t_i(t);
    pb.Dtt2t_Total(t) = value(global_slot::Dtt2t, t) + ir.Dtt2t_i(t);
    return true;
}

bool read_microabsorption(int t) {
    if (!Read_Record("ffffff", value(global_slot::P0_mabs, t), code(global_slot::P0_mabs, t),
                     value(global_slot::Cp_mabs, t), code(global_slot::Cp_mabs, t),
                     value(global_slot::Tau_mabs, t), code(global_slot::Tau_mabs, t)) ||
        !codes_held(t, global_slot::P0_mabs, global_slot::Tau_mabs))
        return false;
    const std::array<std::string_view, 3> keywords = {"P0", "Cp", "Tau"};
    for (int k = 0; k < 3; ++k) Vary_Global_Slots(t, keywords[k], 10 + k, 10 + k);
    // "Microabs" fixes slots 10 to 12 at once and has no counterpart on the VARY line. All VARY
    // keywords are handled before it, as in vary_then_fix.
    Fix_Global_Slots(t, "Microabs", 10, 12);
    for (int k = 0; k < 3; ++k) Fix_Global_Slots(t, keywords[k], 10 + k, 10 + k);
    return true;
}

bool read_background_profiles(int t) {
    auto& pb = Pattern_Block;
    std::int32_t n = 0;
    std::array<float, Max_Bkg_Profiles> v{};
    if (!Read_Record("iffffffffff", n, v)) return false;
    // Checked before the loops below, which index v and c by the count.
    if (n > Max_Bkg_Profiles) {
        Set_Error(" Too many profiles contributing to background of pattern# " + I_Field(t, 3));
        return false;
    }
    pb.Bkg_Profile_Count(t) = n;
    // The format asks for ten values whatever the count, so the number that belong to the record
    // is stated here: with n = 3 it is 4, the count and three values, and 3 on the codes line.
    Take_Fields(1 + std::max(n, 0));
    for (int k = 1; k <= n; ++k) value(Background_Profile_Slot(k), t) = v[k - 1];
    std::array<float, Max_Bkg_Profiles> c{};
    if (!Read_Record("ffffffffff", c)) return false;
    Take_Fields(std::max(n, 0));
    for (int k = 1; k <= n; ++k) code(Background_Profile_Slot(k), t) = c[k - 1];
    if (n >= 1 && !codes_held(t, Background_Profile_Slot(1), Background_Profile_Slot(n)))
        return false;
    vary_then_fix(t, {"add_back"}, Background_Profile_Slot(1), Background_Profile_Slot(n));

    std::string line;
    // The names are optional, so finding no further line ends this reader without an error.
    if (Read_Own_Line_Skipping(line, Line_Length, false, true, Blank_Or_Hash_Line) !=
        Line_Status::Ok)
        return true;
    // A line without "Codes" belongs to the background coefficients and is handed back for them.
    // With it, the line is a header that stays consumed, and the names follow on the next record.
    if (!Contains(line, "Codes")) {
        Give_Back_Line(true);
        return true;
    }
    std::array<std::string, Max_Bkg_Profiles> names;
    if (!Read_Record("9999999999", names[0], names[1], names[2], names[3], names[4], names[5],
                     names[6], names[7], names[8], names[9]))
        return false;
    // Ten names are read but only the first n are kept; the other entries stay empty, as
    // read_pattern_globals cleared them beforehand.
    for (int k = 1; k <= n; ++k)
        pb.Bkg_Profile_File_Codes(k, t) = quarnel::Fixed_Text(names[k - 1], 9);
    return true;
}

// Six consecutive slots from `first`: a values line and a codes line.
bool read_group(int t, int first) {
    return Read_Record("ffffff", value(first, t), value(first + 1, t), value(first + 2, t),
                       value(first + 3, t), value(first + 4, t), value(first + 5, t)) &&
           Read_Record("ffffff", code(first, t), code(first + 1, t), code(first + 2, t),
                       code(first + 3, t), code(first + 4, t), code(first + 5, t)) &&
           codes_held(t, first, first + 5);
}

// An optional group is absent when the next line that is not blank or a "#" line begins with
// "!" (the header of the records after it), which stays consumed.
bool read_optional_group(int t, int first) {
    std::string line;
    if (Read_Own_Line_Skipping(line, Line_Length, false, true, Blank_Or_Hash_Line) !=
        Line_Status::Ok)
        return true;
    if (line[0] == '!') return true;
    // Any other line is already the group's values line, so it goes back for read_group to read.
    Give_Back_Line(true);
    return read_group(t, first);
}

bool read_background_coefficients(int t) {
    auto& pb = Pattern_Block;
    // A negative Nba_Sign turns the stored number into its opposite: Nba = 4 then selects case -4,
    // the twelve coefficients with one optional group, and not the default.
    const int given = pb.Nba_Sign(t) < 0 ? -pb.Nba(t) : pb.Nba(t);
    switch (given) {
        case 0:
            if (!read_group(t, Background_Slot(0))) return false;
            break;
        case 1: {
            const std::array<float, 4> start = {1.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < 4; ++k) {
                value(Background_Slot(k), t) = start[k];
                code(Background_Slot(k), t) = 0.0f;
            }
            if (!Read_Record("ffff", value(Background_Slot(0), t), value(Background_Slot(1), t),
                             value(Background_Slot(2), t), value(Background_Slot(3), t)) ||
                !Read_Record("ffff", code(Background_Slot(0), t), code(Background_Slot(1), t),
                             code(Background_Slot(2), t), code(Background_Slot(3), t)) ||
                !codes_held(t, Background_Slot(0), Background_Slot(3)))
                return false;
            // A first coefficient that is zero, negative or tiny returns to its starting value of
            // 1.
            if (value(Background_Slot(0), t) < 1.0e-10f) value(Background_Slot(0), t) = 1.0f;
            break;
        }
        case -1:
            // The groups cover coefficients 0 to 5 and 12 to 17, and the lines below cover 18 to
            // 23; coefficients 6 to 11 are not read in this form.
            if (!read_group(t, Background_Slot(0)) || !read_group(t, Background_Slot(12)))
                return false;
            if (!Read_Record("ffffff", value(Background_Slot(18), t), value(Background_Slot(19), t),
                             value(Background_Slot(20), t), value(Background_Slot(21), t),
                             value(Background_Slot(22), t), value(Background_Slot(23), t)))
                return false;
            for (int s = Background_Slot(18); s <= Background_Slot(23); ++s)
                if (value(s, t) < 1.0e-5f) value(s, t) = 1.0f;
            if (!Read_Record("ffffff", code(Background_Slot(18), t), code(Background_Slot(19), t),
                             code(Background_Slot(20), t), code(Background_Slot(21), t),
                             code(Background_Slot(22), t), code(Background_Slot(23), t)) ||
                !codes_held(t, Background_Slot(18), Background_Slot(23)))
                return false;
            break;
        case -2:
            if (!Read_Record("f", pb.Fourier_Filtering_Window(t))) return false;
            break;
        case -3:
            if (!read_group(t, Background_Slot(0)) || !read_group(t, Background_Slot(6)))
                return false;
            break;
        case -4:
            if (!read_group(t, Background_Slot(0)) || !read_group(t, Background_Slot(6)) ||
                !read_optional_group(t, Background_Slot(12)))
                return false;
            break;
        case -5:
            if (!read_group(t, Background_Slot(0)) || !read_group(t, Background_Slot(6)) ||
                !read_optional_group(t, Background_Slot(12)) ||
                !read_optional_group(t, Background_Slot(18)))
                return false;
            break;
        default:
            // The other selectors have no coefficient lines here, so nothing is consumed and
            // "back_" is not looked at.
            return true;
    }
    // These two forms do not take "back_": the first has four coefficients of its own, the second
    // a window and no codes.
    if (given == 1 || given == -2) return true;
    // "back_" n frees or fixes the first n coefficients; the model has no more
    // than 24.
    int n = 0;
    // The count comes from the keyword itself: "back_6" covers slots 14 to 19, and "back_30" is
    // cut to 24 and ends at slot 37. The FIX line is searched separately, with its own count, and
    // is applied last.
    if (pb.Vary_Flag(t) && Keyword_Count(pb.Vary_Line(t), "back_", n) && n > 0)
        Vary_Global_Slots(t, "back_", 14, 13 + std::min(n, Background_Coefficients));
    if (pb.Fix_Flag(t) && Keyword_Count(pb.Fix_Line(t), "back_", n) && n > 0)
        Fix_Global_Slots(t, "back_", 14, 13 + std::min(n, Background_Coefficients));
    return true;
}

bool read_pattern_globals(int t) {
    Reading("the zero-point and background records of pattern " + std::to_string(t));
    auto& pb = Pattern_Block;
    if (!read_zero_record(t)) return false;
    if ((pb.Uni(t) == 1 || pb.Uni(t) == 2) && !read_time_of_flight_values(t)) return false;
    // Known only once read_zero_record has run. 1 announces the microabsorption record, 2 the
    // background profiles, and 3 both, in that order in the file.
    const int more = pb.MORE(t);
    if ((more == 1 || more == 3) && !read_microabsorption(t)) return false;
    // Done for every pattern, including those without background profiles, so that no earlier name
    // remains.
    for (int k = 1; k <= Max_Bkg_Profiles; ++k) pb.Bkg_Profile_File_Codes(k, t).clear();
    if ((more == 2 || more == 3) && !read_background_profiles(t)) return false;
    return read_background_coefficients(t);
}

// "phase 2 (NaCl): " + what; the name once the phase's head has been read.
void reading_in_phase(int n, std::string_view what, bool named = true) {
    // An unnamed or blank phase is reported as "phase 2: ..." without empty brackets.
    const std::string name = named ? std::string(quarnel::Trimmed(Phase_Flags.Phase_Name(n))) : "";
    Reading("phase " + std::to_string(n) + (name.empty() ? "" : " (" + name + ")") + ": " +
            std::string(what));
}

bool read_phase(int n) {
    auto& pf = Phase_Flags;
    pf.Phase_Species_Count(n) = 0;
    int nat = 0;
    reading_in_phase(n, "the phase name, flags and space group", false);
    // The phase readers return nothing; a failure shows in FindFMT_Error_Code, which is therefore
    // tested after each of them before the next one reads on. This call also supplies nat, which
    // decides below whether atom records are read.
    Read_Phase_Head(n, nat);
    if (quarnel::FindFMT_Error_Code != 0) return false;
    const int jbt = std::abs(pf.Jbt(n));
    // Atom records are passed over when |Jbt| is 3, or when it is 2 with no atoms. With |Jbt| = 2
    // and nat = 5 they are read, and with |Jbt| = 0 the reader is called even for nat = 0.
    if (!(jbt == 3 || (jbt == 2 && nat == 0))) {
        reading_in_phase(n, "the atom records");
        Read_Atom_Records(n, nat);
        if (quarnel::FindFMT_Error_Code != 0) return false;
    }
    reading_in_phase(n, "the profile and cell records");
    Read_Profile_Records(n);
    if (quarnel::FindFMT_Error_Code != 0) return false;
    reading_in_phase(n, "the soft constraints");
    Read_Soft_Constraints(n);
    return quarnel::FindFMT_Error_Code == 0;
}

// A negative count, or one beyond the parameter tables, would make every code meaningless.
bool refined_count_valid() {
    // Must run before another record is read, because the messages quote the current line number
    // as that of the count.
    const int n = Run_Controls.Num_Refined_Params;
    if (n < 0) {
        Set_Error("  Number of refined parameters:" + I_Field(n, 8),
                  " The number of refined parameters must not be negative",
                  Line_Number_Line(quarnel::FindFMT_Line_Number));
        return false;
    }
    if (n > Dimensions.MaxPARAM) {
        Set_Error("  Number of refined parameters:" + I_Field(n, 8) +
                      "  Maximum number of refinable parameters (MaxPARAM):" +
                      I_Field(Dimensions.MaxPARAM, 6),
                  " Too many parameters: raise MaxPARAM in the dimension file ",
                  Line_Number_Line(quarnel::FindFMT_Line_Number));
        return false;
    }
    return true;
}

bool read_all() {
    auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    Reading("the number of refined parameters");
    Refined_Count_Line = 0;
    if (!Read_Record("i", rc.Num_Refined_Params)) return false;
    Refined_Count_Line = quarnel::FindFMT_Line_Number;
    for (int t = 1; t <= npatt(); ++t) {
        const int job = std::abs(pb.Job(t));
        // One pattern with |Job| of 2, 3 or above 4 sets the count to zero for the whole run. This
        // happens before the check, so the number in the file is then no longer tested.
        if (job > 1 && job != 4) rc.Num_Refined_Params = 0;
    }
    if (!refined_count_valid()) return false;
    // With Cry = 4 nothing is refined and no pattern globals are read. They are read for Cry = 0
    // alone, and there only for patterns without Int_Flag; other values go straight to the phases.
    if (rc.Cry == 4) {
        rc.Num_Refined_Params = 0;
        rc.Nre = 0;
    } else if (rc.Cry == 0) {
        for (int t = 1; t <= npatt(); ++t)
            if (!pb.Int_Flag(t) && !read_pattern_globals(t)) return false;
    }
    rc.Soft_Constraints_Present = false;
    pb.Phase_Refl_Count.fill(0);
    rc.Irf4_Present = 0;
    for (int n = 1; n <= Phase_Flags.Nph; ++n)
        if (!read_phase(n)) return false;
    Reading("the records after the phases (limits, restraints)");
    return Read_Records_After_Phases();
}

}  // namespace

void Read_Global_Params_And_Phases() {
    // The result serves to stop the reading at the first failure and is not passed on to the
    // caller.
    read_all();
}

}  // namespace engine
