// The global parameters of each profile pattern (zero shift, time-of-flight and energy values,
// microabsorption, background profiles and coefficients with their keywords) and the records
// after the phases (limits, global optimisation, single-crystal calculation, linear
// restraints). The phases themselves are left out (Nph 0): their readers have tests of their own.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/findfmt.h"
#include "zid_test_support.h"

namespace {

using engine::Global_Params;
using engine::Pattern_Block;
using engine::Run_Controls;
using zid_test::Control_File;
using zid_test::Reader_Messages;

// Slots are numbered from 1 as in the engine, and the pattern index comes second, as in
// Global_Param_Codes.
float Value(int slot, int t = 1) {
    return Global_Params.Global_Param_Values(slot, t);
}
// In these tests a code of 0 means a fixed parameter, 1 is what a VARY keyword assigns, and a
// larger number such as 21.0 is a code given in the control file.
float Code(int slot, int t = 1) {
    return Global_Params.Global_Param_Codes(slot, t);
}

// A job of one pattern without phases, ready for Read_Global_Params_And_Phases.
void Globals_Job(int uni = 0, int nba = 0, int npr = 7) {
    // Runs before the fields below are set. Tests that need another Job, Cry, Nre or NLI assign it
    // after Globals_Job returns.
    zid_test::Fresh_Job();
    engine::Phase_Flags.Nph = 0;
    Pattern_Block.Uni(1) = uni;
    // The background model is stored as a magnitude and a separate sign: -4 becomes Nba 4 with
    // Nba_Sign -1, while 5 becomes Nba 5 with Nba_Sign 0. The reader needs both, since 5 and -5
    // expect different records.
    Pattern_Block.Nba(1) = std::abs(nba);
    Pattern_Block.Nba_Sign(1) = nba < 0 ? -1 : 0;
    Pattern_Block.Npr(1) = npr;
}

void Keywords(const std::string& vary, const std::string& fix) {
    // The flag follows from the text, so an empty string means that the control file had no such
    // line. Call this after Globals_Job, as the tests here do, because it fills in pattern 1 of
    // the prepared job.
    Pattern_Block.Vary_Flag(1) = !vary.empty();
    Pattern_Block.Vary_Line(1) = vary;
    Pattern_Block.Fix_Flag(1) = !fix.empty();
    Pattern_Block.Fix_Line(1) = fix;
}

// One background group: a line of six values for slots 14 to 19, then a line with their six codes.
// The 100 in slot 14 also shows whether the reader was at the right line when it reached the
// background.
const std::string Polynomial = "100 0 0 0 0 0\n0 0 0 0 0 0\n";

TEST(Global_Params, ConstantWavelengthZeroRecordWithItsKeywords) {
    // The zero record alternates values and codes: 0.05 with code 21.0 for slot 1, 0.001 with
    // 0.0005 for slot 2, 0.0 with 0.0 for slot 3. Then come 1.909 for slot 9 with its code, and
    // the MORE switch.
    Control_File file(
        "! Number of refined parameters\n5\n"
        "0.05 21.0 0.001 0.0005 0.0 0.0 1.909 0.0 0\n" +
        Polynomial);
    Globals_Job();
    Keywords("VARY zero sycos", "FIX sysin");
    engine::Read_Global_Params_And_Phases();
    // The text after << is evaluated only when the assertion fails, so message 0 is not indexed
    // after a successful read.
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 0);  // Job 2: nothing refined by number
    EXPECT_EQ(Value(1), 0.05f);
    EXPECT_EQ(Code(1), 21.0f);  // a code of its own stays under VARY
    EXPECT_EQ(Code(2), 1.0f);   // 0.0005 is unset
    EXPECT_EQ(Code(3), 0.0f);
    EXPECT_EQ(Value(9), 1.909f);
    EXPECT_EQ(Value(14), 100.0f);
}

TEST(Global_Params, NumberOfRefinedParametersByJob) {
    for (int job : {0, 1, 2, 4}) {
        // The file is built inside the loop because a read moves through its lines; every job has
        // to start again at the 12.
        Control_File file("12\n0 0 0 0 0 0 0 0 0\n" + Polynomial);
        Globals_Job();
        Pattern_Block.Job(1) = job;
        engine::Read_Global_Params_And_Phases();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        EXPECT_EQ(Run_Controls.Num_Refined_Params, job == 2 ? 0 : 12) << job;
    }
}

TEST(Global_Params, BankAngleOfTimeOfFlightAndEnergyPatterns) {
    // Radians per degree, from pi = acos(-1).
    const double deg = std::acos(-1.0) / 180.0;
    // The input is the seventh field of the zero record plus the bank angle held by the instrument
    // resolution. The expected results are that angle in degrees and slot 9, which holds 2 sin of
    // half the angle.
    struct Case {
        int uni, res;
        float field, irf_angle;
        double bank, slot9;
    };
    // A field of 145 is taken as degrees and gives 2 sin(72.5) = 1.907 in slot 9. A field of 1.5
    // is already such a 2 sin value, so the angle is worked back as 2 asin(0.75) = 97.18 degrees.
    // With Res 5 the 90 degrees of the instrument resolution replace the 60 of the file, and slot
    // 9 becomes 1.414.
    const Case cases[] = {
        {1, 0, 145.0f, 0.0f, 145.0, 2 * std::sin(72.5 * deg)},
        {1, 0, 1.5f, 0.0f, 2 * std::asin(0.75) / deg, 1.5},
        {1, 5, 60.0f, 90.0f, 90.0, 2 * std::sin(45.0 * deg)},
    };
    for (const Case& c : cases) {
        // The writer's seven fields: the code of slot 9 and MORE read as 0.
        Control_File file("0\n-2.5 1.0 4500.0 0.0 -1.2 0.0 " + std::to_string(c.field) + "\n" +
                          Polynomial);
        Globals_Job(c.uni, 0, 9);
        Pattern_Block.Res(1) = c.res;
        engine::Instrument_Resolution.TwoThetaBank(1) = c.irf_angle;
        engine::Instrument_Resolution.Dtt1_i(1) = 5.0f;
        // A leftover code that the reader must overwrite. Without it, a reader that skipped the
        // missing field would still pass the check for 0.
        Global_Params.Global_Param_Codes(9, 1) = 3.0f;
        engine::Read_Global_Params_And_Phases();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
        // The tolerance is relative here, about 0.015 degrees at 145, because the angle passes
        // through float and trigonometric conversions.
        EXPECT_NEAR(Pattern_Block.TwoTheta_Bank(1), c.bank, 1e-4 * c.bank);
        EXPECT_NEAR(Value(9), c.slot9, 1e-5);
        EXPECT_EQ(Code(9), 0.0f);
        EXPECT_EQ(Pattern_Block.MORE(1), 0);
        // The total adds the instrument's share to the value of the file: 4500 + 5 = 4505.
        EXPECT_EQ(Pattern_Block.Dtt1_Total(1), 4505.0f);
        EXPECT_EQ(Pattern_Block.Dtt2_Total(1), -1.2f);
    }
}

TEST(Global_Params, EnergyPatternWithoutDtt1TakesItFromTheBank) {
    // The second value, dtt1, is 0 and the bank angle is 10 degrees. Slot 9 becomes 2 sin(5) =
    // 0.17431, and slot 2 is filled with 12.398419 / 0.17431, about 71.13.
    Control_File file("0\n0.0 0.0 0.0 0.0 0.0 0.0 10.0\n" + Polynomial);
    Globals_Job(2);
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    const double two_sin = 2 * std::sin(5.0 * std::acos(-1.0) / 180.0);
    EXPECT_NEAR(Value(9), two_sin, 1e-6);
    EXPECT_NEAR(Value(2), 12.398419 / two_sin, 1e-3);
    // The total has to be formed after slot 2 is derived; formed earlier, it would still hold the
    // 0 of the file.
    EXPECT_EQ(Pattern_Block.Dtt1_Total(1), Value(2));
}

TEST(Global_Params, TimeOfFlightExtensionAndKeywordsFoundInsideOthers) {
    // With Npr 10 a line of five values and a line of five codes follow the zero record and fill
    // slots 4 to 8. The last pair, 5.0 with code 51.0, belongs to slot 8.
    Control_File file(
        "0\n0 0 0 0 0 0 150.0 0 0\n"
        "1.0 2.0 3.0 4.0 5.0\n0 0 0 0 51.0\n" +
        Polynomial);
    Globals_Job(1, 0, 10);
    engine::Instrument_Resolution.Dtt1t_i(1) = 0.5f;
    // Zt stands for slot 4, dtt1t for slot 5 and width for slot 8.
    Keywords("VARY dtt1t Zt", "FIX width");
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Value(8), 5.0f);
    EXPECT_EQ(Code(2), 1.0f);  // "dtt1" is found inside "dtt1t"
    EXPECT_EQ(Code(4), 1.0f);
    EXPECT_EQ(Code(5), 1.0f);
    EXPECT_EQ(Code(6), 0.0f);
    // The file gave slot 8 the code 51.0. FIX clears even a code of its own, whereas VARY leaves
    // such a code alone.
    EXPECT_EQ(Code(8), 0.0f);
    // 2.0 from the second value of the extension plus 0.5 from the instrument.
    EXPECT_EQ(Pattern_Block.Dtt1t_Total(1), 2.5f);
    // The letter case of a keyword matters.
    Control_File again("0\n0 0 0 0 0 0 150.0 0 0\n" + Polynomial);
    // Npr 9 has no extension lines, so the background follows the zero record directly.
    Globals_Job(1, 0, 9);
    Keywords("VARY Dtt1", "");
    engine::Read_Global_Params_And_Phases();
    EXPECT_EQ(Code(2), 0.0f);
}

TEST(Global_Params, MicroabsorptionFixedAfterItsVaryKeywords) {
    // The last field of the zero record, MORE 1, announces the microabsorption line. It holds
    // three pairs of value and code, for slots 10, 11 and 12.
    Control_File file("0\n0 0 0 0 0 0 1.5 0 1\n0.5 0 0.2 0.0005 0.1 0\n" + Polynomial);
    Globals_Job();
    // Both lines touch the same slots, so the outcome depends on the order: VARY is applied first
    // and FIX afterwards, and Microabs covers the whole group. In the opposite order slots 10 and
    // 11 would end up free.
    Keywords("VARY P0 Cp", "FIX Microabs");
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Value(10), 0.5f);
    EXPECT_EQ(Code(10), 0.0f);
    EXPECT_EQ(Code(11), 0.0f);
    Control_File vary_only("0\n0 0 0 0 0 0 1.5 0 1\n0.5 0 0.2 0.0005 0.1 0\n" + Polynomial);
    Globals_Job();
    // The same VARY line with a FIX that names just the third parameter. Slots 10 and 11 now stay
    // at 1, which shows that the zeros of the first run came from FIX Microabs.
    Keywords("VARY P0 Cp", "FIX Tau");
    engine::Read_Global_Params_And_Phases();
    EXPECT_EQ(Code(10), 1.0f);
    EXPECT_EQ(Code(11), 1.0f);
    EXPECT_EQ(Code(12), 0.0f);
}

TEST(Global_Params, BackgroundProfiles) {
    // Two profiles with their file codes, found through the comment line above them.
    Control_File file(
        "0\n0 0 0 0 0 0 1.5 0 2\n2 0.5 0.25\n11.0 0\n"
        "! Codes of files containing additional background profiles\n"
        "glass    holder\n" +
        Polynomial);
    // MORE 2 in the zero record announces the profile lines: a count followed by the values for
    // slots 291 onwards, then their codes.
    Globals_Job();
    Keywords("VARY add_back", "");
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Pattern_Block.Bkg_Profile_Count(1), 2);
    EXPECT_EQ(Value(292), 0.25f);
    // Profile 1 keeps the 11.0 of the file under VARY add_back, while the code 0 of profile 2 is
    // replaced by 1.
    EXPECT_EQ(Code(291), 11.0f);
    EXPECT_EQ(Code(292), 1.0f);
    // The profile index comes first and the pattern second. The codes are split at blanks, however
    // many stand between them.
    EXPECT_EQ(Pattern_Block.Bkg_Profile_File_Codes(2, 1), "holder");
    // Blank and "#" lines before the comment line are comments too.
    Control_File commented(
        "0\n0 0 0 0 0 0 1.5 0 2\n2 0.5 0.25\n11.0 0\n\n# glass first\n"
        "! Codes of files containing additional background profiles\n"
        "glass    holder\n" +
        Polynomial);
    Globals_Job();
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Pattern_Block.Bkg_Profile_File_Codes(1, 1), "glass");
    EXPECT_EQ(Pattern_Block.Bkg_Profile_File_Codes(2, 1), "holder");
    // A count of 0: the values line holds only the count, the codes line is still read, and
    // without the comment line the codes stay blank.
    Control_File none("0\n0 0 0 0 0 0 1.5 0 2\n0\n\n0 0 0\n" + Polynomial);
    Globals_Job();
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    // The 100 sits at the start of the background group, so finding it in slot 14 shows that the
    // reader took neither too many nor too few lines for the empty profile list.
    EXPECT_EQ(Value(14), 100.0f);
    EXPECT_EQ(Pattern_Block.Bkg_Profile_File_Codes(1, 1), "");
}

TEST(Global_Params, TooManyBackgroundProfilesChangeNothing) {
    // The records stop after the profile line, because the reader is expected to give up there.
    Control_File file("0\n0 0 0 0 0 0 1.5 0 2\n11 1 2 3 4 5 6 7 8 9 10\n");
    Globals_Job();
    // A marker value. The count has to be checked before anything is stored; otherwise the 1 that
    // follows the count would replace it.
    Global_Params.Global_Param_Values(291, 1) = -7.0f;
    engine::Read_Global_Params_And_Phases();
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    EXPECT_EQ(
        Reader_Messages(),
        std::vector<std::string>{" Too many profiles contributing to background of pattern#   1"});
    EXPECT_EQ(Value(291), -7.0f);
}

TEST(Global_Params, BackgroundModelsAndTheirGroups) {
    // The listed values are the slots worth checking for a model, not the whole result. An
    // expected -1.0 means that the slot was left untouched.
    struct Case {
        int nba;
        std::string records;
        std::vector<std::pair<int, float>> values;
        int lines_left;  // data lines after the background, still unread
    };
    // In these groups each value equals the number of the slot it belongs to, so a value stored in
    // the wrong place shows at once.
    const std::string g14 = "14 15 16 17 18 19\n0 0 0 0 0 0\n";
    const std::string g20 = "20 21 22 23 24 25\n0 0 0 0 0 0\n";
    const std::string g26 = "26 27 28 29 30 31\n0 0 0 0 0 0\n";
    // A leading 0 is replaced by 1 in two models: in slot 14 for Nba 1, and in slot 32 for Nba -1.
    // Nba -2 reads a single number that goes to the Fourier window, and Nba 5 takes no line here,
    // so slot 14 keeps its marker.
    const Case cases[] = {
        {1, "0 2 3 4\n0 0 0 0\n", {{14, 1.0f}, {15, 2.0f}, {17, 4.0f}}, 0},
        {-1, g14 + g26 + "0 0.5 0 0 0 0\n0 0 0 0 0 0\n", {{19, 19.0f}, {32, 1.0f}, {33, 0.5f}}, 0},
        {-2, "5.5\n", {}, 0},
        {-3, g14 + g20, {{25, 25.0f}}, 0},
        // The third group is absent when a comment line follows, and the line is consumed.
        {-4, g14 + g20 + "! next record\n", {{26, -1.0f}}, 0},
        {-4, g14 + g20 + g26, {{26, 26.0f}, {31, 31.0f}}, 0},
        // Nba -5: the line after the consumed comment decides the fourth group.
        {-5,
         g14 + g20 + "! header\n32 33 34 35 36 37\n0 0 0 0 0 0\n",
         {{26, -1.0f}, {32, 32.0f}},
         0},
        {-5, g14 + g20 + "! header\n! next\n", {{32, -1.0f}}, 0},
        // Blank and "#" lines before the group, or before the comment that ends the groups,
        // are comments: they decide nothing.
        {-4, g14 + g20 + "\n# the third group\n" + g26, {{26, 26.0f}, {31, 31.0f}}, 0},
        {-4, g14 + g20 + "# none\n\n! next record\n", {{26, -1.0f}}, 0},
        {5, "", {{14, -1.0f}}, 0},
    };
    for (const Case& c : cases) {
        Control_File file("0\n0 0 0 0 0 0 1.5 0 0\n" + c.records);
        Globals_Job(0, c.nba);
        // Marks slots 14 to 37 before the read, so that an absent group can be told from one read
        // as zeros.
        for (int s = 14; s <= 37; ++s) Global_Params.Global_Param_Values(s, 1) = -1.0f;
        engine::Read_Global_Params_And_Phases();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << c.nba << " " << Reader_Messages()[0];
        for (const auto& [slot, v] : c.values) EXPECT_EQ(Value(slot), v) << c.nba << " " << slot;
        if (c.nba == -2) {
            EXPECT_EQ(Pattern_Block.Fourier_Filtering_Window(1), 5.5f);
        }
        // The reader must stop exactly behind the background. The 2 counts the lines before it,
        // the number of refined parameters and the zero record. For Nba -3 there are four
        // background lines, so the position is 6; for Nba 5 it is 2.
        EXPECT_EQ(quarnel::FindFMT_Line_Number, zid_test::Line_Count(c.records) + 2) << c.nba;
    }
}

TEST(Global_Params, BackKeywordFreesOrFixesTheFirstCoefficients) {
    // The pairs give the codes expected at the edges of the freed and fixed ranges, where an error
    // of one slot would show.
    struct Case {
        std::string vary, fix;
        std::vector<std::pair<int, float>> codes;
    };
    // The number after back_ counts coefficients from slot 14. back_12 frees slots 14 to 25, then
    // back_6 fixes 14 to 19 again, which leaves 20 to 25 free. Without a number, or with 0,
    // nothing is freed.
    const Case cases[] = {
        {"VARY back_", "", {{14, 0.0f}}},
        {"VARY back_0", "", {{14, 0.0f}}},
        {"VARY back_12",
         "FIX back_6",
         {{14, 0.0f}, {19, 0.0f}, {20, 1.0f}, {25, 1.0f}, {26, 0.0f}}},
        // The model has 24 coefficients: a larger count stops at slot 37.
        {"VARY back_99", "", {{37, 1.0f}, {38, 0.0f}, {112, 0.0f}}},
    };
    for (const Case& c : cases) {
        // The file ends after two groups, slots 14 to 25. The two optional groups of Nba -5 are
        // then absent without an error, yet the keyword still reaches slot 37.
        Control_File file("0\n0 0 0 0 0 0 1.5 0 0\n" + Polynomial + Polynomial);
        Globals_Job(0, -5);
        Keywords(c.vary, c.fix);
        engine::Read_Global_Params_And_Phases();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        for (const auto& [slot, code] : c.codes) EXPECT_EQ(Code(slot), code) << c.vary << slot;
    }
}

TEST(Global_Params, SingleCrystalCalculationReadsNoPatternRecords) {
    Control_File file(
        "7\n! Parameters for Single X-tal calculations\n"
        "0.84 1 0 0.9 0.1 1\n0.1 0 0\n0 0.2 0\n0 0 0.3\n");
    Globals_Job();
    Run_Controls.Cry = 4;
    // Three limit records are announced but none are in the file. The reader has to reset Nre to 0
    // in this mode instead of looking for them.
    Run_Controls.Nre = 3;
    // Job 2 would set the number of refined parameters to 0 by itself. With Job 0, the change from
    // 7 to 0 can be put down to the single-crystal mode.
    Pattern_Block.Job(1) = 0;
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 0);
    EXPECT_EQ(Run_Controls.Nre, 0);
    EXPECT_EQ(engine::Phase_Flags.SX_Lambda(1), 0.84f);
    EXPECT_EQ(engine::Phase_Flags.itypd(1), 1);
    EXPECT_EQ(Run_Controls.Polarm, 0.1f);
    // The three lines after the first record are the rows of the matrix. The leading index is 1,
    // and the other two pick the element.
    EXPECT_EQ(engine::Phase_Flags.UB_Matrix(1, 3, 3), 0.3f);
    EXPECT_EQ(engine::Phase_Flags.UB_Matrix(1, 2, 2), 0.2f);
    EXPECT_TRUE(engine::Phase_Flags.UB_Given(1));
}

// ---------------------------------------------------------------------------------------------
// Records after the phases

TEST(After_Phases, LimitsWithNegativeStepAndLongName) {
    // A limit record holds the parameter number, lower limit, upper limit, step, a condition and a
    // name.
    Control_File file("0\n0 0 0 0 0 0 1.5 0 0\n" + Polynomial +
                      "! Limits for selected parameters :\n"
                      "3 0.0 1.0 -0.5 2 Biso_Fe1\n5 -1.0 2.0 0.1 0 Scale_ph1_pat1\n");
    Globals_Job();
    Pattern_Block.Job(1) = 0;
    Run_Controls.Nre = 2;
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    // Two kinds of index meet here. ILI, DVX, VX and JPOUT are indexed by the position of the
    // record, VLIM1, VLIM2, NUMPAR and NAMPAR by the parameter number. Record 1 is about parameter
    // 3, hence ILI(1) but VLIM2(3).
    const auto& pa = engine::Parameter_Arrays;
    EXPECT_EQ(pa.ILI(1), 3);
    EXPECT_EQ(pa.VLIM2(3), 1.0f);
    // The step -0.5 is stored as its magnitude, and its sign survives as VX 1. The positive step
    // of record 2 leaves VX(2) at 0.
    EXPECT_EQ(pa.DVX(1), 0.5f);
    EXPECT_EQ(pa.VX(1), 1.0f);
    EXPECT_EQ(pa.JPOUT(1), 2);
    EXPECT_EQ(pa.NUMPAR(3), 1);
    EXPECT_EQ(pa.NAMPAR(3), "Biso_Fe1");
    EXPECT_EQ(pa.VX(2), 0.0f);
    EXPECT_EQ(pa.VLIM1(5), -1.0f);
    // Names are cut to eight characters; Biso_Fe1 fits exactly.
    EXPECT_EQ(pa.NAMPAR(5), "Scale_ph");
}

TEST(After_Phases, SimulatedAnnealingTakesTheHighestLimitedParameter) {
    // The highest number, 7, is in the middle record, so taking the last or the first record would
    // give a wrong count.
    const std::string limits = "3 0 1 0.1 0 a\n7 0 1 0.1 0 b\n5 0 1 0.1 0 c\n";
    for (int isy : {0, -2}) {
        Control_File file("12\n" + limits +
                          "! T_ini ...\n5.0 0.9 -0.2 80 10 1\n"
                          "! NCyclM ...\n400 3 0 1 0\n0 3\n1 0 1\n");
        Globals_Job();
        Pattern_Block.Job(1) = 0;
        Run_Controls.Cry = 3;
        Run_Controls.Nre = 3;
        engine::Phase_Flags.Isy(1) = isy;
        auto& pa = engine::Parameter_Arrays;
        // Stale marks for the reader to clear. The range cleared is the 12 parameters read from
        // the file, not the 7 that replace them later, so entry 12 becomes 0 and entry 13 keeps
        // its 9.
        for (int p = 1; p <= 12; ++p) pa.NUMPAR(p) = 9;
        pa.NUMPAR(13) = 9;
        engine::Read_Global_Params_And_Phases();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
        EXPECT_EQ(Run_Controls.Num_Refined_Params, 7);
        EXPECT_EQ(pa.NUMPAR(1), 0);
        EXPECT_EQ(pa.NUMPAR(7), 1);
        EXPECT_EQ(pa.NUMPAR(12), 0);
        EXPECT_EQ(pa.NUMPAR(13), 9);
        // The third annealing field is -0.2: the magnitude goes to Accept and the sign to
        // Accept_Negative.
        EXPECT_EQ(Run_Controls.Accept, 0.2f);
        EXPECT_TRUE(Run_Controls.Accept_Negative);
        EXPECT_EQ(Run_Controls.Annealing_Seeds(8), 0);
        EXPECT_EQ(Run_Controls.NumTemps, 80);
        EXPECT_EQ(Run_Controls.NCyclM, 400);
        EXPECT_EQ(Run_Controls.Var_Real_Imag, 3);
        // The switch coefficients are read only for a basis-function phase 1.
        EXPECT_EQ(Run_Controls.Real_Imag_Switch_Coeffs(3), isy == -2 ? 1 : 0);
        // The count line, three limits and two records with a comment line above each make 8
        // lines. The line "0 3" is the 9th, and "1 0 1" the 10th if it is read.
        EXPECT_EQ(quarnel::FindFMT_Line_Number, isy == -2 ? 10 : 9);
    }
}

TEST(After_Phases, MonteCarloAndSeeds) {
    // With Cry 2 and no limits, the Monte Carlo record follows the first line directly, without a
    // zero record or background.
    Control_File file("0\n2000 5 100 2\n");
    Globals_Job();
    Run_Controls.Cry = 2;
    Run_Controls.Nre = 0;
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Run_Controls.NCyclM, 2000);
    EXPECT_EQ(Run_Controls.Nscalef, 2);
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 0);
}

TEST(After_Phases, LinearRestraints) {
    // The text behind the sigma of 0.01 is a remark and must not disturb the reading. The next
    // line pairs coefficients with parameter numbers: 1.0 with 12, -1.0 with 13.
    Control_File file("0\n0 0 0 0 0 0 1.5 0 0\n" + Polynomial +
                      "!  Set of   1 linear restraints:\n"
                      "occ_sum   2  1.0  0.01          -> Current calculated value:  0.98\n"
                      "1.0 12 -1.0 13\n");
    Globals_Job();
    // The number of restraints comes from this field; the "Set of 1" in the file is just a comment
    // line.
    Run_Controls.NLI = 1;
    engine::Read_Global_Params_And_Phases();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    const auto& r = Run_Controls.Linear_Restraints(1);
    EXPECT_EQ(r.Identifier, "occ_sum");
    EXPECT_EQ(r.N_Terms, 2);
    EXPECT_EQ(r.Sigma, 0.01f);
    EXPECT_EQ(r.Coeff(2), -1.0f);
    EXPECT_EQ(r.Param(1), 12);
    EXPECT_EQ(r.Param(2), 13);
}

TEST(After_Phases, ErrorsAndLimits) {
    struct Case {
        std::string records;
        int nli, nre, code;
        std::vector<std::string> lines;
    };
    // The first two cases fail inside a record: a letter where a parameter number belongs, and a
    // missing line of terms. The others go one past a limit: 31 restraints, 11 terms, parameter
    // 301 and 301 limits. The counts of 31 and 301 are refused without any record in the file.
    const Case cases[] = {
        {"a 1 1.0 0.1\n1.0 1\nb 1 1.0 0.1\n1.0 x\n",
         2,
         0,
         100,
         {" Error reading the  2 linear restraints#"}},
        {"a 1 1.0 0.1\n", 1, 0, 100, {" Error reading the  1 linear restraints#"}},
        {"",
         31,
         0,
         100,
         {"     Number of linear restraints:  31", " Maximum number of linear restraints:  30",
          " Too many linear restraints"}},
        {"a 11 1.0 0.1\n",
         1,
         0,
         100,
         {"  Linear restraint#  1 has  11 terms",
          "  Maximum number of terms of a linear restraint:  10",
          " => Please check your input file at line:      5 !"}},
        {"301 0 1 0.1 0 a\n",
         0,
         1,
         100,
         {"  Parameter number of limit record   1:   301",
          "  Parameter numbers run from 1 to MaxPARAM:   300",
          " => Please check your input file at line:      5 !"}},
        {"",
         0,
         301,
         100,
         {"  Number of limited parameters:   301",
          "  Maximum number of refinable parameters (MaxPARAM):   300",
          " Too many parameters: raise MaxPARAM in the dimension file"}},
    };
    for (const Case& c : cases) {
        Control_File file("0\n0 0 0 0 0 0 1.5 0 0\n" + Polynomial + c.records);
        Globals_Job();
        // Fixed here so that 301 is just beyond the limit and the expected texts can quote 300.
        engine::Dimensions.MaxPARAM = 300;
        Run_Controls.NLI = c.nli;
        Run_Controls.Nre = c.nre;
        engine::Read_Global_Params_And_Phases();
        EXPECT_EQ(quarnel::FindFMT_Error_Code, c.code) << c.records;
        // The whole list is compared, with the padding of the numbers, so a changed field width in
        // a message fails here too.
        EXPECT_EQ(Reader_Messages(), c.lines) << c.records;
    }
}

}  // namespace
