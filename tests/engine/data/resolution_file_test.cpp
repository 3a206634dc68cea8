// The instrumental resolution file in each of its forms, a file shared by two patterns, the
// resolution report's lines, and bad resolution files.

#include "engine/data/resolution_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "engine/setup/resolution_report.h"
#include "engine/support/reader_job.h"

namespace {

using namespace engine;
using reader_test::fs::path;

// Takes resolution files, ready-made in this directory or written to scratch by a test, through
// Read_Resolution_File, then compares the engine's global blocks, the report printed from them or
// the stop message with what the file holds. A test calls Prepare, sets the pattern's inputs and
// only then reads. The later tests do this through the Read helper of Resolution_Lines, which
// returns the stop message so that one table can mix texts that read with texts that are refused.
const path Fixtures = path(TEST_DATA_DIR) / "resolution";

// Adds to the reader job the two things these tests repeat: giving a pattern its inputs, and
// cutting out of the listing the lines one call wrote.
class Resolution_File : public reader_test::Reader_Job {
  protected:
    // Pattern n takes its resolution from the file, with resolution type res and variable uni.
    void Name_Resolution_File(int n, const path& file, int res, int uni) {
        // The reader also looks at patterns beyond the one it is asked for: whether it leaves the
        // file open depends on what the next pattern names. A test with several patterns therefore
        // sets them all before its first read.
        Resolution_File_Names(n) = file.string();
        Pattern_Block.Res(n) = res;
        Pattern_Block.Uni(n) = uni;
    }
    // The listing from the line after the last one now in it.
    std::size_t Mark() { return Listing().size(); }
    // The mark is the number of lines present when it was taken, which is also the index of the
    // first line written later: with 30 lines at the mark, begin() + 30 is the 31st. It must not
    // exceed the present count.
    std::vector<std::string> Listing_From(std::size_t mark) {
        const auto all = Listing();
        return {all.begin() + static_cast<long>(mark), all.end()};
    }
};

// Takes the widths in the order U V W X Y Z. The vector must hold six values, as its size is not
// checked. The arrays are indexed by wavelength first and pattern second.
void expect_widths(int n, int wavelength, const std::vector<float>& v) {
    const auto& ir = Instrument_Resolution;
    EXPECT_FLOAT_EQ(ir.U_inst(wavelength, n), v[0]);
    EXPECT_FLOAT_EQ(ir.V_inst(wavelength, n), v[1]);
    EXPECT_FLOAT_EQ(ir.W_inst(wavelength, n), v[2]);
    EXPECT_FLOAT_EQ(ir.X_inst(wavelength, n), v[3]);
    EXPECT_FLOAT_EQ(ir.Y_inst(wavelength, n), v[4]);
    EXPECT_FLOAT_EQ(ir.Z_inst(wavelength, n), v[5]);
}

TEST_F(Resolution_File, ConstantWavelengthKeywordsAndOneNumbersLine) {
    // The second round reads a copy with CRLF line ends. It must give the same values, the same
    // title and the same report, so a carriage return left at the end of a line would show up
    // here.
    for (const path& file : {Fixtures / "cw_single.irf", CRLF_Copy(Fixtures / "cw_single.irf")}) {
        Prepare(1);
        // Two phases, so that the loop below can tell profile values given to each phase from
        // values given to the first alone.
        Phase_Flags.Nph = 2;
        Name_Resolution_File(1, file, 1, 0);
        Read_Resolution_File(1);
        ASSERT_FALSE(Engine_Error) << Engine_Error_Text;
        const auto& pb = Pattern_Block;
        const auto& ir = Instrument_Resolution;
        EXPECT_EQ(Irf_Title, "Resolution of a test two-axis diffractometer");
        EXPECT_EQ(pb.Job(1), 1);
        EXPECT_FLOAT_EQ(pb.Lambda(1, 1), 1.5406f);
        EXPECT_FLOAT_EQ(pb.Lambda(2, 1), 1.5444f);
        EXPECT_FLOAT_EQ(pb.Lambda_Weights(1, 1), 1.0f);
        EXPECT_FLOAT_EQ(pb.Lambda_Weights(2, 1), 0.5f);
        EXPECT_FLOAT_EQ(pb.Rpolarz(1), 0.8f);
        // A neutron job has no monochromator polarisation term, whatever the file said.
        EXPECT_EQ(pb.Cthm(1), 0.0f);
        // Geometry 1 together with a PSD value is what a line such as GEOM psd 13.5 gives;
        // JobAndGeometryWords checks that line alone.
        EXPECT_EQ(pb.Ilo(1), 1);
        EXPECT_FLOAT_EQ(pb.PSD(1), 13.5f);
        EXPECT_EQ(pb.Npr(1), 5);
        for (int k = 1; k <= 2; ++k) {
            // The values go to parameters 17, 15 and 16, in that order, and not to three
            // consecutive ones.
            EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(k, 17, 1), 0.3f);
            EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(k, 15, 1), 0.01f);
            EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(k, 16, 1), 0.02f);
        }
        EXPECT_FLOAT_EQ(pb.Thmin(1), 5.0f);
        EXPECT_FLOAT_EQ(pb.Thmax(1), 120.0f);
        EXPECT_TRUE(ir.Irf_Wave(1) && ir.Irf_Cthm(1) && ir.Irf_Rpolarz(1) && ir.Irf_Range(1));
        // The flags of what the file does not give are checked too, since a flag raised without
        // its data would be as misleading as one left unset.
        EXPECT_FALSE(ir.Irf_Asym(1) || ir.Irf_AlfBet_Table(1) || ir.Irf_SigGam_Table(1) ||
                     ir.Irf_Shift_Table(1));
        expect_widths(1, 1, {0.01f, -0.02f, 0.03f, 0.001f, 0.002f, 0.0f});
        // The file has one line of widths, so the second wavelength holds the same six values as
        // the first.
        expect_widths(1, 2, {0.01f, -0.02f, 0.03f, 0.001f, 0.002f, 0.0f});
        // Irf_Unit_Open is the engine's own record and Unit_Is_Open asks the runtime. Both are
        // checked because they could disagree, with the file still held although the engine counts
        // it as closed.
        EXPECT_FALSE(Irf_Unit_Open);
        EXPECT_FALSE(quarnel::runtime::Unit_Is_Open(Resolution_Unit));

        // Taken after the read, so that anything the reader itself listed stays out of the
        // comparison.
        const std::size_t mark = Mark();
        Write_Resolution_Report(1);
        // The whole report is compared, blank lines included, with one row of widths for each of
        // the two wavelengths. Each width fills 11 columns with 5 decimals: 0.01 prints as four
        // blanks and 0.01000.
        EXPECT_EQ(Listing_From(mark),
                  (std::vector<std::string>{
                      " => Instrumental Resolution read from file: " + file.string(),
                      " => Title of data: Resolution of a test two-axis diffractometer", "",
                      " => The resolution function is IRESOL:   1 for profile function #   5",
                      "    Input resolution parameters:", "",
                      "     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst",
                      "    0.01000   -0.02000    0.03000    0.00100    0.00200    0.00000",
                      "    0.01000   -0.02000    0.03000    0.00100    0.00200    0.00000", ""}));
    }
}

TEST_F(Resolution_File, TwoPatternsReadConsecutiveSectionsOfOneFile) {
    Prepare(2);
    // Both names are set before the first read: pattern 1's read leaves the unit open because
    // pattern 2 names the same file with a resolution type other than 0.
    Name_Resolution_File(1, Fixtures / "cw_shared.irf", 1, 0);
    Name_Resolution_File(2, Fixtures / "cw_shared.irf", 1, 0);
    Read_Resolution_File(1);
    // The open unit carries the position in the file from one call to the next. Pattern 2 goes on
    // where pattern 1 stopped, so the patterns must be read in this order.
    EXPECT_TRUE(Irf_Unit_Open);
    // Overwrites the title so that a second reading of it would show: had pattern 2 started again
    // at the top of the file, this text would be replaced.
    Irf_Title = "changed";
    Read_Resolution_File(2);
    EXPECT_FALSE(Irf_Unit_Open);
    EXPECT_FALSE(quarnel::runtime::Unit_Is_Open(Resolution_Unit));
    // The title is read once; the line after pattern 1's single numbers line was taken as its
    // second numbers line and consumed, so pattern 1 copies its first wavelength's values.
    EXPECT_EQ(Irf_Title, "changed");
    expect_widths(1, 1, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    expect_widths(1, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    EXPECT_EQ(Pattern_Block.Job(2), 2);
    // Pattern 2 has two lines of widths, so its wavelengths differ, unlike those of pattern 1.
    expect_widths(2, 1, {0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f});
    expect_widths(2, 2, {1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f});
    // The flag is kept for each pattern: the wavelengths given in pattern 1's section do not mark
    // pattern 2, though both sections are in one file.
    EXPECT_TRUE(Instrument_Resolution.Irf_Wave(1));
    EXPECT_FALSE(Instrument_Resolution.Irf_Wave(2));
}

TEST_F(Resolution_File, APatternWithoutResolutionBetweenTwoNamingOneFileDoesNotKeepItOpen) {
    Prepare(3);
    Name_Resolution_File(1, Fixtures / "cw_shared.irf", 1, 0);
    // Type 0 means that this pattern takes no resolution from a file, so no read for it would ever
    // use or close the unit. The matching name alone must not count as a reason to keep the file
    // open.
    Name_Resolution_File(2, Fixtures / "cw_shared.irf", 0, 0);
    Name_Resolution_File(3, Fixtures / "cw_single.irf", 1, 0);
    Read_Resolution_File(1);
    EXPECT_FALSE(Irf_Unit_Open);
    // Pattern 3 names another file. With the unit still on the shared one, the title and widths
    // checked next would come from there.
    Read_Resolution_File(3);
    EXPECT_EQ(Irf_Title, "Resolution of a test two-axis diffractometer");
    expect_widths(3, 1, {0.01f, -0.02f, 0.03f, 0.001f, 0.002f, 0.0f});
}

TEST_F(Resolution_File, TimeOfFlightRowListAndItsReport) {
    const path file = Fixtures / "tof_tables.irf";
    Prepare(1);
    Name_Resolution_File(1, file, 5, 1);
    Read_Resolution_File(1);
    const auto& pb = Pattern_Block;
    const auto& ir = Instrument_Resolution;
    EXPECT_EQ(pb.Job(1), -1);
    EXPECT_EQ(pb.Npr(1), 9);
    // The limits and the step match a line TOFRG 1500 2 9000, where the step stands between the
    // two limits.
    EXPECT_FLOAT_EQ(ir.Tof_Min_i(1), 1500.0f);
    EXPECT_FLOAT_EQ(ir.Tof_Max_i(1), 9000.0f);
    EXPECT_FLOAT_EQ(pb.Step(1), 2.0f);
    EXPECT_FLOAT_EQ(ir.Dtt1_i(1), 1000.2f);
    EXPECT_FLOAT_EQ(ir.Dtt2_i(1), -1.5f);
    EXPECT_FLOAT_EQ(ir.Zero_i(1), 3.0f);
    // Each row of this table holds d, sigma, gamma, alpha, beta and shift, so row 2 reads 2, 20,
    // 2, 0.2, 0.02 and 6 in the report below.
    EXPECT_EQ(ir.Table_Points(1), 3);
    EXPECT_FLOAT_EQ(ir.Tab_X(3, 1), 3.0f);
    EXPECT_FLOAT_EQ(ir.Tab_Shift(2, 1), 6.0f);
    // One table with all six columns raises three flags, which the separate lists of the other
    // form raise one by one.
    EXPECT_TRUE(ir.Irf_AlfBet_Table(1) && ir.Irf_SigGam_Table(1) && ir.Irf_Shift_Table(1));

    const std::size_t mark = Mark();
    Write_Resolution_Report(1);
    // The table's columns are 16 wide. A number such as 1.000000 has 8 characters and needs these
    // 8 blanks, while 10.000000 has 9 and stands after 7, written out in the literals.
    const std::string pad8(8, ' ');
    // Dtt1 prints as 1000.20001 and not 1000.20000 because it is held as a float, and the float
    // nearest to 1000.2 is about 1000.200012.
    EXPECT_EQ(
        Listing_From(mark),
        (std::vector<std::string>{
            " => Instrumental Resolution read from file: " + file.string(),
            " => Title of data: Time-of-flight bank of a test instrument",
            "",
            " => The resolution function is IRESOL:   5 for profile function #   9",
            "    Input resolution parameters:",
            "",
            "        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i",
            "    1000.20001      -1.50000      90.00000       3.00000",
            "",
            "        Sig2_i        Sig1_i        Sig0_i",
            "       1.00000       2.00000       3.00000",
            "",
            "      Gamma2_i      Gamma1_i      Gamma0_i",
            "       0.10000       0.20000       0.30000",
            "",
            "      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:",
            "          d-spacing           Sigma          Gamma           Alpha           Beta"
            "       Shift(us)",
            "            1.00000       10.000000" + pad8 + "1.000000" + pad8 + "0.100000" + pad8 +
                "0.010000" + pad8 + "5.000000",
            "            2.00000       20.000000" + pad8 + "2.000000" + pad8 + "0.200000" + pad8 +
                "0.020000" + pad8 + "6.000000",
            "            3.00000       30.000000" + pad8 + "3.000000" + pad8 + "0.300000" + pad8 +
                "0.030000" + pad8 + "7.000000",
            " ",
            "  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to "
            "zero! ",
            "  The calculation of the instrumental parameters are done by interpolating the "
            "above  values for each reflection",
            "",
            "  => Time of flight limited to the range: [     1500.00 ,      9000.00] "
            "microseconds"}));
    // Writing the report changes the state: it prints the coefficients (sigma 1, 2, 3 above) and
    // then sets them to zero, as the interpolated table replaces them. Code that needs the values
    // as read must take them before this call.
    EXPECT_EQ(ir.Sig2_i(1), 0.0f);
    EXPECT_EQ(ir.Gamma0_i(1), 0.0f);
    EXPECT_EQ(ir.Alpha0_i(1), 0.0f);
}

TEST_F(Resolution_File, FreeListsAndProfileFunctionSevenInTheReport) {
    Prepare(1);
    Name_Resolution_File(1, Fixtures / "tof_lists.irf", 5, 1);
    // Set before the read and kept by it, as this file gives no profile function. It selects the
    // report's branch for function 7, the contrast to function 9 in the test above.
    Pattern_Block.Npr(1) = 7;
    // A value planted to be found again. The report for function 9 sets this coefficient to zero,
    // so finding 0.25 at the end shows that the branch for function 7 leaves it alone.
    Instrument_Resolution.Alpha0_i(1) = 0.25f;
    Read_Resolution_File(1);
    const auto& ir = Instrument_Resolution;
    EXPECT_FLOAT_EQ(ir.Zero_i(1), 5.0f);
    EXPECT_FLOAT_EQ(ir.Dtt1_i(1), 1000.0f);
    EXPECT_FLOAT_EQ(ir.Dtt2_i(1), -2.0f);
    EXPECT_TRUE(ir.Irf_AlfBet_Table(1));
    // In a free list the values run on regardless of line ends, three to a point here: d, alpha,
    // beta. The second point's alpha is thus the fifth number of the list.
    EXPECT_FLOAT_EQ(ir.Tab_Alpha(2, 1), 0.2f);
    EXPECT_FLOAT_EQ(ir.Tab_Beta(2, 1), 0.02f);
    // The shift list comes after the other and gives the lists' one column of d its values.
    EXPECT_TRUE(ir.Irf_Shift_Table(1));
    EXPECT_FLOAT_EQ(ir.Tab_Shift(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(ir.Tab_Shift(2, 1), 4.0f);
    EXPECT_FLOAT_EQ(ir.Tab_X(2, 1), 2.0f);
    EXPECT_EQ(ir.Table_Points(1), 2);
    const std::size_t mark = Mark();
    Write_Resolution_Report(1);
    const auto report = Listing_From(mark);
    // Profile function 7 lists no table and zeroes no coefficient.
    EXPECT_EQ(report.size(), 14u);
    EXPECT_EQ(ir.Alpha0_i(1), 0.25f);
}

TEST_F(Resolution_File, LookupTablesOfBothTypes) {
    // Type 4 gives each point a position and the Gaussian and Lorentzian widths; type 8 adds S_L
    // and D_L. Both patterns are read before either is reported, so a table overwritten by the
    // other pattern's would be noticed.
    Prepare(2);
    Name_Resolution_File(1, Fixtures / "table_res4.irf", 4, 0);
    Name_Resolution_File(2, Fixtures / "table_res8.irf", 8, 0);
    Read_Resolution_File(1);
    Read_Resolution_File(2);
    const auto& ir = Instrument_Resolution;
    EXPECT_TRUE(ir.Irf_Wave(1));
    EXPECT_FLOAT_EQ(Pattern_Block.Lambda(2, 1), 1.54439f);
    EXPECT_EQ(ir.Table_Points(1), 3);
    EXPECT_FLOAT_EQ(ir.Tab_X(3, 1), 30.0f);
    EXPECT_FLOAT_EQ(ir.Tab_HL(2, 1), 0.02f);
    EXPECT_EQ(ir.Table_Points(2), 2);
    // The first index is the point and the second the pattern, so this is the last value of
    // pattern 2's two-point table.
    EXPECT_FLOAT_EQ(ir.Tab_DL(2, 2), 0.05f);
    std::size_t mark = Mark();
    Write_Resolution_Report(1);
    auto report = Listing_From(mark);
    // Stops the test on a wrong count, since the lines below index the report directly. Twelve
    // lines are six of head (indices 0 to 5), two of heading, three points and a closing line;
    // pattern 2 has one point fewer and hence eleven.
    ASSERT_EQ(report.size(), 12u);
    EXPECT_EQ(report[5], "");
    EXPECT_EQ(report[6], "   2-Theta/Energy    Gaussian-HW   Lorentzian-HW");
    EXPECT_EQ(report[8], "     10.0000        0.100000       0.010000");
    EXPECT_EQ(report[10], "     30.0000        0.300000       0.030000");
    EXPECT_EQ(report[11], " ");
    // The mark is taken again; with the old one the first report's lines would come before the
    // second's and shift every index.
    mark = Mark();
    Write_Resolution_Report(2);
    report = Listing_From(mark);
    ASSERT_EQ(report.size(), 11u);
    EXPECT_EQ(report[6],
              "   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
    EXPECT_EQ(report[8], "     10.0000        0.100000      0.010000      0.020000      0.030000");
}

TEST_F(Resolution_File, EnergyDispersiveSectionAndTheEtaLayoutOfTheReport) {
    Prepare(1);
    // The file gives the energy scale, the range and then two lines of widths. Type -1 with
    // variable 2 makes the reader take it as an energy-dispersive section.
    const path file = Write_Scratch("ed.irf",
                                    "energy dispersive\nS2ENRG 1.5 -0.25 0.5\nENRG 5 0.01 60\n"
                                    "0.1 0.2 0.3 0.4 0.5 0.6\n0.7 0.8 0.9 1.0 1.1 1.2\n");
    Name_Resolution_File(1, file, -1, 2);
    Pattern_Block.Npr(1) = 7;
    Read_Resolution_File(1);
    const auto& ir = Instrument_Resolution;
    // The S2ENRG line gives the linear term, the quadratic term and then the zero. The report
    // prints the zero first, so the order on the line and the order in the report differ.
    EXPECT_FLOAT_EQ(ir.Dtt1_i(1), 1.5f);
    EXPECT_FLOAT_EQ(ir.Dtt2_i(1), -0.25f);
    EXPECT_FLOAT_EQ(ir.Zero_i(1), 0.5f);
    // The last number of the ENRG line is the upper limit, and it is stored in the same Thmax that
    // holds the limit of an angular range.
    EXPECT_FLOAT_EQ(Pattern_Block.Thmax(1), 60.0f);
    const std::size_t mark = Mark();
    Write_Resolution_Report(1);
    const auto report = Listing_From(mark);
    // With profile function 7 the fourth width is printed under Eta-inst and the fifth under
    // X-inst. The sixth (0.6 and 1.2) is read but not printed.
    const std::vector<std::string> expected = {
        " => The resolution function is for Energy Dispersive mode",
        " =>    Zero-inst:    0.50000 |",
        " =>    StE1-inst:    1.50000  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2",
        " =>    StE2-inst:   -0.25000 |",
        "    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W",
        "    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)",
        "    Strains affect U and Sizes affect W in energy space",
        "",
        "   U-inst    V-inst     W-inst     Eta-inst    X-inst   ",
        "    0.10000    0.20000    0.30000    0.40000    0.50000",
        "    0.70000    0.80000    0.90000    1.00000    1.10000",
        ""};
    // The first five lines are the head common to the reports, so expected[0] stands at index 5.
    // The count is checked first to keep the indexing below within the report.
    ASSERT_EQ(report.size(), 5 + expected.size());
    EXPECT_EQ(report[3], " => The resolution function is IRESOL:  -1 for profile function #   7");
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(report[5 + k], expected[k]) << k;
}

struct Word_Case {
    std::string line;
    // The job before the read matters, because a word may keep it: JOBT NEUT leaves a 3 as it is,
    // while JOBT neut turns the same 3 into 1.
    int job_before;
    int job, ilo;
    // Where the number of a GEOM line ends up depends on its word: after SYNC it is the
    // polarisation ratio Rpolarz, after PSD or TRMF it goes to PSD. The other one must stay 0.
    float rpolarz, psd;
};

TEST_F(Resolution_File, JobAndGeometryWords) {
    const std::vector<Word_Case> cases = {
        {"JOBT NEUT", 3, 3, 0, 0.0f, 0.0f},        {"JOBT neut", 3, 1, 0, 0.0f, 0.0f},
        {"JOBT XRC", 0, 2, 0, 0.0f, 0.0f},         {"JOBT xrc", 0, 2, 0, 0.0f, 0.0f},
        {"JOBT XRAY", 2, 2, 0, 0.0f, 0.0f},        {"GEOM sync 0.91", 0, 0, 3, 0.91f, 0.0f},
        {"GEOM synchrotron", 0, 0, 3, 0.0f, 0.0f}, {"GEOM SYNC0.91", 0, 0, 3, 0.91f, 0.0f},
        {"GEOM trmf 0.5", 0, 0, 4, 0.0f, 0.5f},    {"GEOM psd 13.5", 0, 0, 1, 0.0f, 13.5f},
        {"GEOM DEBY", 0, 0, -2, 0.0f, 0.0f},
    };
    for (const Word_Case& c : cases) {
        Prepare(1);
        const path file = Write_Scratch("words.irf", "title\n" + c.line + "\n1 2 3 4 5 6\n");
        Name_Resolution_File(1, file, 1, 0);
        // Set after Prepare and before the read, as the result of a JOBT word depends on it; the
        // GEOM cases expect it back unchanged.
        Pattern_Block.Job(1) = c.job_before;
        // Starting from 0 shows which lines set the geometry: the JOBT cases expect it still 0,
        // the GEOM cases 1, 3, 4 or -2.
        Pattern_Block.Ilo(1) = 0;
        Read_Resolution_File(1);
        EXPECT_EQ(Pattern_Block.Job(1), c.job) << c.line;
        EXPECT_EQ(Pattern_Block.Ilo(1), c.ilo) << c.line;
        EXPECT_FLOAT_EQ(Pattern_Block.Rpolarz(1), c.rpolarz) << c.line;
        EXPECT_FLOAT_EQ(Pattern_Block.PSD(1), c.psd) << c.line;
    }
}

TEST_F(Resolution_File, D2tofCountsItsItems) {
    // Both strings are 127 characters long, which is what a line of 132 leaves after the five
    // letters of D2TOF. The blanks that fill the line must not count as items.
    EXPECT_EQ(Count_Separated_Items(" 1000.2 -1.5 3.0" + std::string(111, ' ')), 3);
    EXPECT_EQ(Count_Separated_Items(" 1000.2 -1.5" + std::string(115, ' ')), 2);
    EXPECT_EQ(Count_Separated_Items("   "), 0);
    // Neighbouring separators enclose no item: a, b and c are counted, and the gap between the two
    // commas is not.
    EXPECT_EQ(Count_Separated_Items("a,b,,c ", ','), 3);
    for (const char* line : {"D2TOF 1000.2 -1.5", "D2TOF 1000.2 -1.5 3.0"}) {
        Prepare(1);
        // With two numbers on the line the zero is not given and must keep this 7; with three it
        // becomes the third number, 3.
        Instrument_Resolution.Zero_i(1) = 7.0f;
        Name_Resolution_File(1, Write_Scratch("d2tof.irf", std::string("t\n") + line + "\n"), 5, 1);
        Read_Resolution_File(1);
        EXPECT_FLOAT_EQ(Instrument_Resolution.Dtt2_i(1), -1.5f) << line;
        // The line with two numbers is exactly 17 characters long and the one with three is 21, so
        // the length tells which zero to expect.
        EXPECT_FLOAT_EQ(Instrument_Resolution.Zero_i(1),
                        std::string(line).size() > 17 ? 3.0f : 7.0f)
            << line;
    }
}

struct Bad_File {
    const char* text;
    int res, uni;
    // Only the beginning of the message that is expected; the reader may add the file, the line
    // and the reason after it.
    std::string message;
};

TEST_F(Resolution_File, BadFilesStopOrSetTheEngineError) {
    const std::string file_error = " => Error reading the instrumental resolution file ";
    const std::vector<Bad_File> cases = {
        {"t\nLIST_SIG_GAM_ALF_BET 3\n1 2 3 4 5\n", 5, 1,
         " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta"},
        {"t\nLIST_SIG_GAM_ALF_BET_SHIFT 1\n", 5, 1,
         " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & "
         "Shift"},
        {"t\nLIST_SIG_GAM_ALF_BET 1\n1 2 x 4 5\n", 5, 1, file_error},
        {"t\nLISTSIGGAM 401\n", 5, 1, file_error},
        {"t\n1 2 3 4 5\n", 1, 0, file_error},
        {"t\nWAVE 1 1 0\n", 4, 0, file_error},
        {"t\n2\n1 2 3 4\n", 4, 0, file_error},
        {"", 1, 0, file_error},
    };
    for (const Bad_File& c : cases) {
        Prepare(1);
        const path file = Write_Scratch("bad.irf", c.text);
        Name_Resolution_File(1, file, c.res, c.uni);
        // Stop_Message runs the read and returns the text it stopped with, so one refused file
        // does not end the loop over the others.
        const std::string message = Stop_Message([] { Read_Resolution_File(1); });
        // substr cuts the message to the expected length. A shorter message comes back whole and
        // fails the comparison.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.text;
        // A refused file must also leave the unit closed, or the next read would meet a unit still
        // connected to it.
        EXPECT_FALSE(quarnel::runtime::Unit_Is_Open(Resolution_Unit)) << c.text;
    }
    // A table that ends with the file names the file and the line that is missing.
    EXPECT_NE(Console().find(" => Instrumental resolution file " + (scratch_ / "bad.irf").string() +
                             ", line 4: the table announced 3 rows"),
              std::string::npos)
        << Console();
    Prepare(1);
    Name_Resolution_File(1, scratch_ / "missing.irf", 1, 0);
    // Unlike bad contents, a file that cannot be opened does not stop the run: the reader sets the
    // engine error and returns, hence the direct call without Stop_Message.
    Read_Resolution_File(1);
    EXPECT_TRUE(Engine_Error);
    EXPECT_EQ(Engine_Error_Text,
              "Error opening Instrumental Resolution File: " + (scratch_ / "missing.irf").string());
    // Cleared by hand, as the error left by the missing file would let the next check pass
    // whatever the reader did.
    Engine_Error = false;
    // 81 is the first pattern number above the limit of 80. No file is named for it, since the
    // number alone is refused.
    Read_Resolution_File(81);
    EXPECT_TRUE(Engine_Error);
    EXPECT_EQ(Engine_Error_Text,
              "The external instrumental function can be given only for  80 patterns!");
}

}  // namespace

namespace {

// A section of a resolution file read for pattern 1: the stop's message, empty when it reads.
class Resolution_Lines : public Resolution_File {
  protected:
    // Prepares the job anew on each call, so a test can read many texts in a row; the globals then
    // show the last one. Each text is written under the same name, which the tests use to build
    // the messages they expect.
    std::string Read(const std::string& text, int res, int uni) {
        Prepare(1);
        Phase_Flags.Nph = 1;
        const path file = Write_Scratch("lines.irf", text);
        Resolution_File_Names(1) = file.string();
        Pattern_Block.Res(1) = res;
        Pattern_Block.Uni(1) = uni;
        // Time of flight starts from job -1, the value the time-of-flight file above also leaves,
        // and the other variables from 0. A JOBT line in the text may still change it.
        Pattern_Block.Job(1) = uni == 1 ? -1 : 0;
        return Stop_Message([] { Read_Resolution_File(1); });
    }
    // ", line n:" of a stop's message, as it names the line.
    static std::string Line_Of(const std::string& message) {
        const std::size_t at = message.find(", line ");
        return at == std::string::npos ? std::string()
                                       : message.substr(at, message.find(':', at) - at + 1);
    }
};

struct Key_Case {
    // Resolution type and variable decide which section the reader expects, and so how many
    // numbers a line takes: ZD2TOF takes three for type 5 and two for type 6.
    int res, uni;
    // The lines after the title; the last one is the line whose numbers are changed.
    std::vector<std::string> lines;
    bool last_value_optional = false;  // a line one number short still reads
    bool one_more_allowed = false;     // a line of one more number still reads
};

// Every line of every section that takes numbers, read as written, with its values against its
// keyword, one number short of what it takes and with one number more: a line short of a value
// would leave the instrument the value it held, one more would be read by nothing (and a decimal
// comma, read as two numbers, shifts the values after it). Both are refused naming the line.
TEST_F(Resolution_Lines, EveryLineOfNumbersIsReadWholeOrRefusedNamingTheLine) {
    const std::string widths = "0.1 0.2 0.3 0.4 0.5 0.6";
    // A case holds the tested line and whatever must precede it, such as a count before its rows.
    // D2TOF with type 5 has two cases because it takes two or three numbers: the longer one may
    // lose its last, and the shorter one may gain one but not lose one.
    const std::vector<Key_Case> cases = {
        {1, 0, {"WAVE 1.5406 1.5444 0.5"}},
        {1, 0, {"THRG 5 0.05 120"}},
        {-1, 2, {"ENRG 5 0.01 60"}},
        {-1, 2, {"S2ENRG 1.5 -0.25 0.5"}},
        {1, 0, {"TWOTH 145"}},
        {1, 0, {"CTHM 0.8"}},
        {1, 0, {"RKK 0.8"}},
        {1, 0, {"PROF 5 0.3 0.01 0.02"}},
        {1, 0, {"ASYM 0.01 0.02"}},
        {1, 0, {"GEOM SYNC 0.91"}, true},
        {1, 0, {"GEOM psd 13.5"}, true},
        {1, 0, {"GEOM TRMF 0.5"}, true},
        {1, 0, {widths}},
        {1, 0, {widths, "0.7 0.8 0.9 1.0 1.1 1.2"}},
        {4, 0, {"WAVE 1.5406 1.5444 0.5", "2", "10 0.1 0.01 20 0.2 0.02"}},
        {4, 0, {"S2ENRG 1.5 -0.25 0.5", "1", "10 0.1 0.01"}},
        {8, 0, {"1", "10 0.1 0.01", "0.02 0.03"}},
        {5, 1, {"NPROF 9"}},
        {5, 1, {"ZD2TOF 5 1000 -2"}},
        {6, 1, {"ZD2TOF 5 1000"}},
        {5, 1, {"D2TOF 1000 -1.5 3"}, true},
        {5, 1, {"D2TOF 1000 -1.5"}, false, true},
        {6, 1, {"D2TOF 6400.5"}},
        {5, 1, {"TOFRG 1500 2 9000"}},
        {5, 1, {"D2TOT 6500 -1.5 0.3 0.01"}},
        {6, 1, {"ZD2TOT 1 6500 -1.5 0.3 0.01"}},
        {5, 1, {"TWOTH 90"}},
        {5, 1, {"SIGMA 1 2 3"}},
        {5, 1, {"GAMMA 0.1 0.2 0.3"}},
        {5, 1, {"ALFBE 0.4 0.5 0.6 0.7"}},
        {5, 1, {"ALFBT 1 2 3 4"}},
        {5, 1, {"LIST_SIG_GAM_ALF_BET_SHIFT 1"}},
        {5, 1, {"LIST_SIG_GAM_ALF_BET_SHIFT 1", "1 2 3 4 5 6"}},
        {5, 1, {"LIST_SIG_GAM_ALF_BET 1", "1 2 3 4 5"}},
        {5, 1, {"LISTALFBET 2"}},
        {5, 1, {"LISTALFBET 2", "1 0.1 0.01 2", "0.2 0.02"}},
        {5, 1, {"LIST_SHIFT 1", "1 3"}},
        {5, 1, {"LISTSIGGAM 1", "1 2 3"}},
    };
    // What follows a list's count line: its values, which the case may leave out.
    const auto list_values = [](const std::string& line) -> std::string {
        // The longer keyword has to be tested first: LIST_SIG_GAM_ALF_BET is a prefix of it, and
        // the table with the shift would otherwise get five values where it needs six. The leading
        // line break keeps the values off the count line, which the test alters.
        if (line.starts_with("LIST_SIG_GAM_ALF_BET_SHIFT")) return "\n1 2 3 4 5 6";
        if (line.starts_with("LIST_SIG_GAM_ALF_BET")) return "\n1 2 3 4 5";
        // Two points of three numbers each, matching the count of 2 in the case.
        if (line.starts_with("LISTALFBET")) return "\n1 0.1 0.01 2 0.2 0.02\n";
        return {};
    };
    for (const Key_Case& c : cases) {
        std::string head = "title\n";
        for (std::size_t k = 0; k + 1 < c.lines.size(); ++k) head += c.lines[k] + "\n";
        const std::string last = c.lines.back();
        // Only a count standing as the sole line of its case needs values added. Where a case
        // lists its rows itself, the last line is already a row.
        const std::string tail = c.lines.size() == 1 ? list_values(last) : "";
        const std::string line_no = ", line " + std::to_string(c.lines.size() + 1) + ":";
        SCOPED_TRACE(last);
        // The unchanged text must read first. Otherwise a refusal of the altered ones could come
        // from something other than the number removed or added.
        EXPECT_EQ(Read(head + last + tail + "\n", c.res, c.uni), "");
        // Drops the last blank and the number after it: WAVE 1.5406 1.5444 0.5 loses its weight,
        // and TWOTH 145 becomes the keyword alone.
        const std::string short_line = last.substr(0, last.rfind(' '));
        const std::string shorter = Read(head + short_line + tail + "\n", c.res, c.uni);
        if (c.last_value_optional)
            EXPECT_EQ(shorter, "") << short_line;
        else
            EXPECT_EQ(Line_Of(shorter), line_no) << short_line << ": " << shorter;
        // The values written against the keyword, or parted from it by a Unicode space, read
        // as with the blank (a value lost would leave the line one short, which is refused); a
        // control character against the keyword is refused naming the line.
        if (const std::size_t blank = last.find(' ');
            std::isalpha(static_cast<unsigned char>(last[0])) && blank != std::string::npos &&
            !std::isalpha(static_cast<unsigned char>(last[blank + 1]))) {
            // Reached only where a number follows a keyword. Lines of widths and table rows begin
            // with no letter, and a GEOM line has a word after its keyword, so they are left out.
            const std::string key = last.substr(0, blank), values = last.substr(blank + 1);
            // The empty string puts the value right against the keyword, as in WAVE1.5406; each of
            // the others is one space of three UTF-8 bytes, which must be taken as a whole.
            for (const std::string between : {"", "\xE3\x80\x80", "\xE2\x80\x83", "\xE2\x80\xAF"})
                EXPECT_EQ(Read(head + key + between + values + tail + "\n", c.res, c.uni), "")
                    << key << between << values;
            // A blank follows the control character, so the refusal is due to that character and
            // not to a missing separator. The blank also ends the hexadecimal escape, which would
            // otherwise run on into any hex digit after it.
            const std::string control =
                Read(head + key + "\x01 " + values + tail + "\n", c.res, c.uni);
            EXPECT_EQ(Line_Of(control), line_no) << control;
        }
        // The number is added to the tested line itself, before the tail, so it is surplus there
        // and not the first value of a list.
        const std::string longer = Read(head + last + " 7" + tail + "\n", c.res, c.uni);
        if (c.one_more_allowed) {
            EXPECT_EQ(longer, "");
        } else {
            EXPECT_EQ(Line_Of(longer), line_no) << longer;
            // The line number alone would not show why the line was refused; these words tie the
            // refusal to the surplus number.
            EXPECT_NE(longer.find(" follows them"), std::string::npos) << longer;
        }
    }
    // A keyword the reader learns later is read here too: every keyword it tests a line for
    // begins a line of the table, apart from those of words alone (JOBT) and the end of a
    // section.
    std::ifstream source(path(EXAMPLES_DIR) / ".." / "engine" / "data" / "resolution_file.cpp");
    // The check reads the reader's source at run time, so the source tree must be there, at this
    // path relative to the examples directory.
    ASSERT_TRUE(source.is_open());
    const std::string text{std::istreambuf_iterator<char>(source), {}};
    // Finds calls of the form begins(line, "WAVE") and captures the keyword. A keyword tested in
    // another form is not found, so a change to that call has to be followed here.
    const std::regex keyword("begins\\(line, \"([A-Z0-9_]+)\"\\)");
    int keywords = 0;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), keyword);
         m != std::sregex_iterator(); ++m) {
        const std::string key = (*m)[1];
        ++keywords;
        if (key == "JOBT" || key == "END") continue;
        const bool read = std::any_of(cases.begin(), cases.end(), [&](const Key_Case& c) {
            return std::any_of(c.lines.begin(), c.lines.end(), [&](const std::string& line) {
                // Compares the whole first word, so that LIST_SIG_GAM_ALF_BET is not taken as
                // covered by a line that begins with the longer LIST_SIG_GAM_ALF_BET_SHIFT.
                return line.substr(0, line.find(' ')) == key;
            });
        });
        EXPECT_TRUE(read) << key << " begins no line of the table";
    }
    EXPECT_GT(keywords, 20);  // the pattern still finds the reader's keywords
}

// A line the reader reads as an editor shows it: a blank line where the constant-wavelength
// keywords stand, a tab before a keyword; a line runs to its 132nd character, and one whose text
// runs beyond is refused, where a cut would take its values in part (blanks there and a note
// are harmless); the title is a text, kept whole.
TEST_F(Resolution_Lines, BlankLinesTabsAndTheLengthOfALine) {
    // Five widths only. Each text adds the sixth itself, either as a plain 0 or as the number
    // placed across the end of the line.
    const std::string widths = " 0.01 -0.02 0.03 0.001 0.002";
    // The sixth width runs across the 132nd column: cut there it reads 0.123.
    const std::string across = widths + std::string(128 - widths.size(), ' ') + "0.12345";
    const std::string long_title(200, 't');
    const struct {
        const char* what;
        // A std::string, as one text holds a NUL: it is added as std::string(1, '\0'), since a C
        // string would end there. Some literals are split after a hexadecimal escape because the
        // digit that follows would otherwise be read as part of it.
        std::string text;
        std::string refused_at;  // ", line n:" where the file is refused
    } cases[] = {
        {"blank lines among the keywords", "t\n\nWAVE 1.5406 1.5444 0.5\n   \n" + widths + " 0\n",
         ""},
        {"a tab before a keyword and between its values",
         "t\n\tWAVE\t1.5406 1.5444\t0.5\n\t" + widths + " 0\n", ""},
        {"blanks past the 132nd column",
         "t\nWAVE 1.5406 1.5444 0.5" + std::string(200, ' ') + "\n" + widths + " 0\n", ""},
        {"a note past the 132nd column", "t\n! " + std::string(200, 'n') + "\n" + widths + " 0\n",
         ""},
        {"a title of 200 characters", long_title + "\n" + widths + " 0\n", ""},
        {"widths across the 132nd column", "t\nWAVE 1.5406 1.5444 0.5\n" + across + "\n",
         ", line 3:"},
        {"a keyword's value past the 132nd column", "t\nCTHM" + std::string(130, ' ') + "0.8\n",
         ", line 2:"},
        {"no-break spaces, a form feed and a vertical tab between the values",
         "t\nWAVE\xC2\xA0"
         "1.5406\xA0"
         "1.5444\f0.5\n\v" +
             widths +
             "\xC2\xA0"
             "0\n",
         ""},
        {"a NUL within a line",
         "t\nWAVE 1.5406 1.5444 0.5\n" + widths + std::string(1, '\0') + " 0\n", ", line 3:"},
        {"a carriage return within a line", "t\nWAVE 1.5406\r1.5444 0.5\n" + widths + " 0\n",
         ", line 2:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stop = Read(c.text, 1, 0);
        EXPECT_EQ(Line_Of(stop), c.refused_at) << stop;
        // The values are checked only for texts that read; a refused one has no complete widths to
        // compare.
        if (!c.refused_at.empty()) continue;
        // The first width of wavelength 1 and the last of wavelength 2 together cover both ends of
        // the line and the copy made for the second wavelength.
        EXPECT_FLOAT_EQ(Instrument_Resolution.U_inst(1, 1), 0.01f);
        EXPECT_FLOAT_EQ(Instrument_Resolution.Z_inst(2, 1), 0.0f);
    }
    // Read again because the loop ended on a refused text, whose state says nothing about the
    // tabs.
    Read("t\n\tWAVE\t1.5406 1.5444\t0.5\n" + widths + " 0\n", 1, 0);
    EXPECT_FLOAT_EQ(Pattern_Block.Lambda(2, 1), 1.5444f);
    Read(long_title + "\n" + widths + " 0\n", 1, 0);
    EXPECT_EQ(Irf_Title, long_title);
    // The blank line before a lookup table's count passes too.
    EXPECT_EQ(Read("t\n\n 1\n 10 0.1 0.01\n", 4, 0), "");
    EXPECT_EQ(Instrument_Resolution.Table_Points(1), 1);
}

// Words no reading takes and numbers it would pass over: refused naming the line, and the
// refusal says what the line holds.
TEST_F(Resolution_Lines, WordsAndNumbersNoReadingTakesAreRefused) {
    const std::string widths = "0.1 0.2 0.3 0.4 0.5 0.6";
    // In the texts with a repeat, LIST_SHIFT 2 needs four numbers and three are given before it,
    // so 4*4.0 supplies four values where one is wanted, hence "gives 3 more". Leading zeros do
    // not change this, and a count of twenty digits must be refused without being worked out.
    const struct {
        std::string text;
        int res, uni;
        std::string line, said;
    } cases[] = {
        {"t\nJOBT X-ray\n", 1, 0, ", line 2:", "none of XR, XRC, NEUT and NEUC"},
        {"t\nJOBT Neutrons\n", 1, 0, ", line 2:", "none of XR, XRC, NEUT and NEUC"},
        {"t\nJOBT\n", 1, 0, ", line 2:", "the JOBT line takes a word"},
        {"t\nJOBT XR 5\n", 1, 0, ", line 2:", "takes a word and no number"},
        {"t\nJOBT NEUT\nJOBT xray\n", 5, 1, ", line 2:", "none of TOF and TOFC"},
        {"t\nGEOM BB\n", 1, 0, ", line 2:", "none of BRAG, DEBY, SYNC, PSD, TRMB and TRMF"},
        {"t\nGEOM BRAG 0.5\n", 1, 0, ", line 2:", "takes a word and no number"},
        {"t\nGEOM synchrotron 0.91\n", 1, 0,
         ", line 2:", "the number 0.91 of the GEOM line is not read"},
        {"t\nWAVW 1.5406 0 0\n", 1, 0, ", line 2:", "no keyword of a resolution file"},
        {"t\n" + widths + "\n0.1 0.2\n", 1, 0, ", line 3:", "takes 6 numbers: 0.1 0.2"},
        {"t\n2 10 0.1 0.01\n20 0.2 0.02\n", 4, 0, ", line 2:", "10 follows them"},
        {"t\n-1\n", 4, 0, ", line 2:", "below 0"},
        {"t\n2\n20.0 1,5 0.0\n150.0 0.2 0.0\n", 4, 0, ", line 3:",
         "0.0 follows them: 150.0 0.2 0.0 (on line 4), where 1,5 of this line reads as two "
         "numbers"},
        {"t\nLISTSIGGAM -2\n", 5, 1, ", line 2:", "below 0"},
        {"t\nLIST_SHIFT 2\n1.0 3.0 2.0 x\nEND\n", 5, 1, ", line 3:", "x is none"},
        {"t\nLIST_SHIFT 2\n1.0 3.0\n", 5, 1, ", line 3:", "the file ends after 2 of them"},
        {"t\nLIST_SHIFT 2\n1.0 3.0 2.0 4*4.0\n", 5, 1, ", line 3:", "gives 3 more"},
        {"t\nLIST_SHIFT 2\n1.0 3.0 2.0 0004*4.0\n", 5, 1, ", line 3:", "gives 3 more"},
        {"t\nLIST_SHIFT 2\n1.0 3.0 2.0 99999999999999999999*4.0\n", 5, 1,
         ", line 3:", "99999999999999999999*4.0 gives far more"},
        {"t\nLIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- the number of points\n", 5, 1,
         ", line 2:", "takes 1 number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string stop = Read(c.text, c.res, c.uni);
        EXPECT_EQ(Line_Of(stop), c.line) << stop;
        EXPECT_NE(stop.find(c.said), std::string::npos) << stop;
        // The position must be 0: the message begins with the general error and the file's path,
        // and the details come after.
        EXPECT_EQ(stop.find(" => Error reading the instrumental resolution file " +
                            (scratch_ / "lines.irf").string()),
                  0u)
            << stop;
    }
}

// A line a section takes nothing from, though it is no note, is named on the console and in the
// listing, and the reading goes on; a list of no rows leaves the line after it to the section;
// a repeat r*v in a list gives r values.
TEST_F(Resolution_Lines, ALineASectionPassesOverIsNamed) {
    const struct {
        std::string text;
        int res, uni;
        // The message from the line number on; the fixed beginning and the path are put before it
        // in the loop.
        std::string named;
    } cases[] = {
        {"t\nJOBT tof\nBANK 2\nTWOTH 90\n", 5, 1,
         ", line 3: no keyword of a time-of-flight section; the line is passed over: BANK 2"},
        {"t\nZD2TOF 5 1000 -2\nTWOTH 90\n", 1, 1,
         ", line 2: the ZD2TOF line is read for the resolution types 5 and 6, not for 1; the line "
         "is passed over: ZD2TOF 5 1000 -2"},
        {"t\n0.1 0.2 0.3 0.4 0.5 0.6\nJOBT xrc\n", 1, 0,
         ", line 3: no second line of widths U V W X Y Z follows the first, whose widths the "
         "second wavelength takes; the line is passed over: JOBT xrc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, a line printed for an earlier text could satisfy the search below.
        Clear_Console();
        // An empty message shows that the line was passed over and did not stop the read. If the
        // read does stop, the checks below have nothing to look for.
        ASSERT_EQ(Read(c.text, c.res, c.uni), "");
        const std::string named =
            " => Instrumental resolution file " + (scratch_ / "lines.irf").string() + c.named;
        // The console is searched as one text, so other output may stand around the message. The
        // listing must hold it as a complete line with nothing added.
        EXPECT_NE(Console().find(named), std::string::npos) << Console();
        const auto listing = Listing();
        EXPECT_NE(std::find(listing.begin(), listing.end(), named), listing.end());
    }
    // The TWOTH after the passed line is read.
    Read(cases[0].text, 5, 1);
    EXPECT_FLOAT_EQ(Instrument_Resolution.TwoThetaBank(1), 90.0f);
    EXPECT_EQ(Read("t\nLISTSIGGAM 0\nSIGMA 1 2 3\n", 5, 1), "");
    EXPECT_FLOAT_EQ(Instrument_Resolution.Sig2_i(1), 1.0f);
    // A list announced with 0 rows raises no flag, so nothing will look for a table that is not
    // there.
    EXPECT_FALSE(Instrument_Resolution.Irf_SigGam_Table(1));
    // The count of a repeat is read by its digits, leading zeros and all.
    for (const char* repeat : {"2*0.1", "002*0.1", "00000002*0.1"}) {
        SCOPED_TRACE(repeat);
        // The list expands to 1.0 0.1 0.1 2.0 0.2 0.02, two points of d, alpha and beta. The
        // repeat covers alpha and beta of the first point, and the comma separates values as a
        // blank does.
        EXPECT_EQ(Read("t\nLISTALFBET 2\n1.0 " + std::string(repeat) + " 2.0,0.2 0.02\n", 5, 1),
                  "");
        const auto& ir = Instrument_Resolution;
        EXPECT_FLOAT_EQ(ir.Tab_Alpha(1, 1), 0.1f);
        EXPECT_FLOAT_EQ(ir.Tab_Beta(1, 1), 0.1f);
        // The first value after the repeat. Had the count been taken as anything but 2, this and
        // the values after it would be shifted.
        EXPECT_FLOAT_EQ(ir.Tab_X(2, 1), 2.0f);
        EXPECT_FLOAT_EQ(ir.Tab_Beta(2, 1), 0.02f);
        EXPECT_TRUE(ir.Irf_AlfBet_Table(1));
    }
}

}  // namespace
