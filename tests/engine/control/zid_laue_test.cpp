// The single-crystal and Laue block of a pattern, and the VARY and FIX lines it shares with the
// instrument records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "zid_test_support.h"

namespace {

using engine::Global_Params;
using engine::Pattern_Block;
using zid_test::Control_File;
using zid_test::Reader_Messages;

// Reads pattern 1, the one that the tests of the block set up.
float Code(int slot) {
    return Global_Params.Global_Param_Codes(slot, 1);
}

// ---------------------------------------------------------------------------------------------
// VARY and FIX lines

TEST(Vary_Fix_Lines, OptionalLinesInEitherOrder) {
    struct Case {
        std::string text;
        bool vary, fix;
        std::string vary_line, fix_line;
        int consumed;  // lines taken from the file
    };
    // The comment lines above an optional line are taken with it, so two comments, VARY and FIX
    // make 4. Lower-case "vary" is not recognised and stays in the file, and an empty file just
    // leaves both flags off.
    const Case cases[] = {
        {"1 2 3\n", false, false, "", "", 0},
        {"! c\nVARY zero backgd\n! c\nFIX ratio\n1 2 3\n", true, true, "VARY zero backgd",
         "FIX ratio", 4},
        {"FIX backgd\n1 2 3\n", false, true, "", "FIX backgd", 1},
        // A FIX line before a VARY line: the VARY line is left for the next record.
        {"FIX zero\nVARY zero\n", false, true, "", "FIX zero", 1},
        {"vary zero\n", false, false, "", "", 0},
        {"", false, false, "", "", 0},
    };
    for (const Case& c : cases) {
        Control_File file(c.text);
        zid_test::Fresh_Job();
        engine::Read_Vary_Fix_Lines(1);
        EXPECT_EQ(Pattern_Block.Vary_Flag(1), c.vary) << c.text;
        EXPECT_EQ(Pattern_Block.Fix_Flag(1), c.fix) << c.text;
        // The stored text is compared only where a line was found; without one, the flag alone
        // counts.
        if (c.vary) {
            EXPECT_EQ(Pattern_Block.Vary_Line(1), c.vary_line);
        }
        if (c.fix) {
            EXPECT_EQ(Pattern_Block.Fix_Line(1), c.fix_line);
        }
        // A line that was looked at and turned out to be neither VARY nor FIX must be handed back,
        // so it does not count as consumed.
        EXPECT_EQ(quarnel::FindFMT_Line_Number, c.consumed) << c.text;
        // The next record is read from where the optional lines end.
        std::string next;
        if (c.text.find("1 2 3") != std::string::npos) {
            // Reads through the runtime directly, which shows that the line handed back really
            // comes next.
            ASSERT_EQ(quarnel::runtime::Read_Line(1, next), quarnel::runtime::IO_OK);
            EXPECT_EQ(next, "1 2 3");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Single-crystal and Laue block

TEST(Laue_Block, SetsOfSingleCrystalsWithoutModels) {
    // The first number, 2, is the count of file names that follow. Comment lines before the names
    // are skipped.
    Control_File file(
        "2 0 0 0 0.0 0.7 0.0\n! List of Intensity files:\n# a comment\n"
        "   set1.int\nset2.int  (run 2)\nVARY multiphase\n");
    // The reader checks that a listed file exists, so the names have to be provided under exactly
    // the text expected from the record.
    file.Add("set1.int", "");
    file.Add("set2.int  (run 2)", "");
    zid_test::Fresh_Job();
    engine::Read_SXtal_Laue_Block(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Pattern_Block.Num_Sets(1), 2);
    EXPECT_EQ(Pattern_Block.Thmax(1), 0.7f);
    // The last field of the first record is 0.0, and the reader puts 0.01 in its place.
    EXPECT_EQ(Pattern_Block.Delta_SinT_Lamb(1), 0.01f);
    EXPECT_EQ(Pattern_Block.Intensity_File_Names(1, 1), "set1.int");
    // Blanks before a name are dropped, but those inside it are kept: the rest of the line belongs
    // to the name.
    EXPECT_EQ(Pattern_Block.Intensity_File_Names(2, 1), "set2.int  (run 2)");
    EXPECT_TRUE(Pattern_Block.Multiphase_Flag(1));
    // The first record, two comments, two names and the VARY line.
    EXPECT_EQ(quarnel::FindFMT_Line_Number, 6);
}

TEST(Laue_Block, SpectrumAbsorptionEfficiencyAndTheirKeywords) {
    std::string spectrum;
    // Ten lines of six numbers give the 60 coefficients of the spectrum, slots 41 to 100. The
    // first is therefore 1 and the last 6.
    for (int g = 0; g < 10; ++g) spectrum += "1 2 3 4 5 6\n";
    // The order of the records is fixed: file name, keyword lines, wavelengths, spectrum, four
    // values with their codes for slots 13 to 16, four lines for slots 17 to 40, and finally the
    // efficiency lines from slot 1.
    const std::string text =
        "1 1 1 1 0.0 0.9 0.005\nlaue.int\n"
        "VARY eff_12 flux_60 abs_4\nFIX flux_41 abs_3\n"
        "0.8 3.2 1.5\n" +
        spectrum +
        "0.1 0.2 0.3 0.4\n11.0 0 21.0 0\n"
        "1 1 1 1 1 1\n2 2 2 2 2 2\n3 3 3 3 3 3\n4 4 4 4 4 4\n"
        "0.9 0 0 0 0 0\n0 0 0 0 0 0\n";
    Control_File file(text);
    file.Add("laue.int", "");
    zid_test::Fresh_Job();
    // A code of its own, set to show that abs_4 overwrites it with 1. VARY zero in the global
    // records would have kept it.
    Global_Params.Global_Param_Codes(17, 1) = 31.0f;
    // Slot 12 lies just behind the range of eff_12, so it needs a known code before the read.
    Global_Params.Global_Param_Codes(12, 1) = 0.0f;
    engine::Read_SXtal_Laue_Block(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(quarnel::FindFMT_Line_Number, zid_test::Line_Count(text));
    EXPECT_EQ(Pattern_Block.Lambda_norm(1), 1.5f);
    EXPECT_EQ(Global_Params.Global_Param_Values(41, 1), 1.0f);
    EXPECT_EQ(Global_Params.Global_Param_Values(100, 1), 6.0f);
    EXPECT_EQ(Global_Params.Global_Param_Values(16, 1), 0.4f);
    EXPECT_EQ(Code(15), 21.0f);
    EXPECT_EQ(Global_Params.Global_Param_Values(40, 1), 4.0f);
    EXPECT_EQ(Global_Params.Global_Param_Values(1, 1), 0.9f);
    // eff_12 frees slots 1 to 11 only.
    EXPECT_EQ(Code(11), 1.0f);
    EXPECT_EQ(Code(12), 0.0f);
    // flux_60 frees the 60 coefficients, FIX flux_41 fixes them again from the 41st.
    EXPECT_EQ(Code(41), 1.0f);
    // Coefficient n is in slot 40 + n, so the 41st is slot 81, and slot 80 is the last one left
    // free.
    EXPECT_EQ(Code(80), 1.0f);
    EXPECT_EQ(Code(81), 0.0f);
    EXPECT_EQ(Code(100), 0.0f);
    // abs_4 frees 17-20 and 29-32 whatever they held; FIX abs_3 fixes 19-28 and 31-40.
    for (int s : {17, 18, 29, 30}) EXPECT_EQ(Code(s), 1.0f) << s;
    for (int s : {19, 20, 28, 31, 32, 40}) EXPECT_EQ(Code(s), 0.0f) << s;
}

TEST(Laue_Block, HistogramPointsAndHistogramFile) {
    {
        // A second field of 5 is a number of points, each on a line with position, value and code.
        // Point n goes to slot 40 + n, so the third line gives slot 43 the value 30 and the code
        // 1.
        Control_File file(
            "1 5 0 0 0.0 0.9 0.01\nlaue.int\n"
            "0.8 10 0\n1.0 20 0\n1.2 30 1\n1.4 40 0\n1.6 50 0\n");
        file.Add("laue.int", "");
        zid_test::Fresh_Job();
        engine::Read_SXtal_Laue_Block(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
        // The wavelength range is not given separately here; its ends agree with the first and
        // last points, 0.8 and 1.6.
        EXPECT_EQ(Pattern_Block.Lambda_min(1), 0.8f);
        EXPECT_EQ(Pattern_Block.Lambda_max(1), 1.6f);
        EXPECT_EQ(Pattern_Block.Bkg_Pos(3, 1), 1.2f);
        EXPECT_EQ(Global_Params.Global_Param_Values(43, 1), 30.0f);
        EXPECT_EQ(Code(43), 1.0f);
    }
    // A second field of 2 means that the spectrum is in a file of its own. The name follows
    // W_HISTOGRAM, and the text before that word is ignored.
    Control_File file(
        "1 2 0 0 0.0 0.9 0.01\nlaue.int\n! The incident spectrum ...\n"
        "text before W_HISTOGRAM   spectrum.dat\n");
    file.Add("laue.int", "");
    file.Add("spectrum.dat", "");
    zid_test::Fresh_Job();
    engine::Read_SXtal_Laue_Block(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(Pattern_Block.Flux_Histogram_File(1), "spectrum.dat");
    EXPECT_EQ(quarnel::FindFMT_Line_Number, 4);
}

TEST(Laue_Block, ErrorsOfTheBlock) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // The counts are checked in the first record: 0 and 25 files fall outside 1 to 24, and 261
    // points exceed 260. Those cases need no further lines, and they report the count instead of a
    // missing file name.
    const Case cases[] = {
        {"1 0 0 0 0.0 0.9 0.01\n! files\n",
         {" Error reading the names of Laue reflections files of pattern   1"}},
        {"1 0 0 0 0.0 0.9 0.01\nmissing.int\n",
         {" The LAUE reflection file: missing.int does not exist! -> Pattern#  1"}},
        {"1 2 0 0 0.0 0.9 0.01\nlaue.int\n! no histogram line\n",
         {" Error reading the name of Flux vs. wavelength histogram file of pattern   1"}},
        {"1 2 0 0 0.0 0.9 0.01\nlaue.int\nW_HISTOGRAM gone.dat\n",
         {" The F(L) histogram file: gone.dat does not exist! -> Pattern#  1"}},
        {"0 0 0 0 0.0 0.9 0.01\n",
         {"  Number of intensity files (SXtal_Sets or Laue_Sets):    0 -> Pattern#  1",
          "  The number of intensity files runs from 1 to 24"}},
        {"25 0 0 0 0.0 0.9 0.01\n",
         {"  Number of intensity files (SXtal_Sets or Laue_Sets):   25 -> Pattern#  1",
          "  The number of intensity files runs from 1 to 24"}},
        {"1 261 0 0 0.0 0.9 0.01\n",
         {"  Incident spectrum (Inc_Spect.):   261 -> Pattern#  1",
          "  Maximum number of histogram points of the incident spectrum: 260"}},
    };
    for (const Case& c : cases) {
        Control_File file(c.text);
        // Present in every case, so that the spectrum cases get past the reflection file and fail
        // at the histogram line.
        file.Add("laue.int", "");
        zid_test::Fresh_Job();
        engine::Read_SXtal_Laue_Block(1);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 100) << c.text;
        // The full text is compared, including the padded numbers and the file name quoted in the
        // message.
        EXPECT_EQ(Reader_Messages(), c.lines) << c.text;
    }
}

}  // namespace
