// Observed-data files as instruments and programs write them, and damaged ones: plain X,Y
// files without a heading, header values that are no whole number, blocks that end early or
// hold values left over, XRDML elements wherever their text stands, long GSAS headings, and
// the file and line that every stop names. Expected values are worked out by hand from each
// fixture (tests/engine/data/patterns/cases); the files of patterns/instrument are compared
// point by point with what xylib's converter reads from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/support/pattern_layouts.h"
#include "engine/support/reader_job.h"

namespace {

using namespace engine;
using reader_test::fs::path;

const path Cases = path(TEST_DATA_DIR) / "patterns" / "cases";
const path Instrument = path(TEST_DATA_DIR) / "patterns" / "instrument";

class Reader_Cases : public reader_test::Reader_Job {
  protected:
    // Reads a fixture of the cases folder; the stop message, empty when the read ends normally.
    std::string Read_Case(const char* file, int ins, int max_point = 10000) {
        Prepare(1, max_point);
        Name_Data_File(1, Cases / file, ins);
        return Stop_Message([] { Read_Pattern_Data(1); });
    }
    template <class Columns>
    static std::vector<float> Column(const Columns& a) {
        std::vector<float> v;
        for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) v.push_back(a(i, 1));
        return v;
    }
    bool Listed(const std::string& line) {
        const auto listing = Listing();
        return std::find(listing.begin(), listing.end(), line) != listing.end();
    }
    bool Shown_On_Screen(const std::string& text) {
        return Console().find(text) != std::string::npos;
    }
    // The screen names the fixture and the line.
    bool Names_Line(const char* file, int line) {
        return Shown_On_Screen((Cases / file).string() + ", line: " + std::to_string(line) + "\n");
    }
};

void expect_floats(const std::vector<float>& expected, const std::vector<float>& actual,
                   const std::string& what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1.0e-5 * std::max(1.0f, std::fabs(expected[i])))
            << what << " point " << i + 1;
}

const std::string Generic = " Error on Intensity file, check your instr parameter!";

TEST_F(Reader_Cases, PlainXyFilesKeepTheirFirstPointsAndNameThem) {
    ASSERT_EQ(Read_Case("xy_plain_pairs.xy", 10), "");
    EXPECT_EQ(Pattern_Block.NPTS(1), 8);
    expect_floats({20.0f, 20.02f, 20.04f, 20.06f, 20.08f, 20.10f, 20.12f, 20.14f},
                  Column(Point_Arrays.TXV), "x");
    expect_floats({49, 51, 60, 58, 55, 52, 50, 48}, Column(Point_Arrays.Y), "y");
    // No standard deviations: the variances are the counts.
    expect_floats({49, 51, 60, 58, 55, 52, 50, 48}, Column(Point_Arrays.VAR), "var");
    EXPECT_FLOAT_EQ(Pattern_Block.VAR_RATIO(1), 1.0f);
    EXPECT_NEAR(Pattern_Block.Step(1), 0.02f, 1e-6f);
    EXPECT_TRUE(
        Listed("    First 0 lines are considered as COMMENTS (except for TSAMP keyword): "
               "the data begin on line 1"));
    EXPECT_TRUE(Listed(" -> DATA, not COMMENT, line 1: 20.0 49"));
    EXPECT_TRUE(Listed(" -> DATA, not COMMENT, line 6: 20.10 52"));
    EXPECT_FALSE(Listed(" -> COMMENT: 20.0 49"));

    // A file shorter than six lines is no longer refused.
    ASSERT_EQ(Read_Case("xy_short_file.xy", 10), "");
    expect_floats({49, 52, 60}, Column(Point_Arrays.Y), "short file");

    // Two heading lines of text (tabs between the columns), the temperature from the second.
    ASSERT_EQ(Read_Case("xy_text_heading.xy", 10), "");
    expect_floats({10.0f, 10.1f, 10.2f, 10.3f}, Column(Point_Arrays.TXV), "text heading x");
    expect_floats({100, 400, 900, 100}, Column(Point_Arrays.VAR), "text heading var");
    EXPECT_FLOAT_EQ(Pattern_Block.VAR_RATIO(1), (1.0f + 1.0f + 1.0f + 0.25f) / 4.0f);
    EXPECT_FLOAT_EQ(Pattern_Block.Sample_Temperature(1), 293.5f);
    EXPECT_TRUE(Listed(" -> COMMENT: measured TSAMP 293.5"));
    EXPECT_TRUE(Listed(" -> DATA, not COMMENT, line 3: 10.0\t100\t10"));

    // A heading line that begins with numbers is no data line when the positions after it do
    // not run on from it.
    ASSERT_EQ(Read_Case("xy_date_heading.xy", 10), "");
    expect_floats({10.0f, 10.1f, 10.2f, 10.3f, 10.4f}, Column(Point_Arrays.TXV), "date heading");
    expect_floats({1, 1, 1, 1, 1}, Column(Point_Arrays.VAR), "date heading var");
    EXPECT_FLOAT_EQ(Pattern_Block.VAR_RATIO(1),
                    (1.0f / 5 + 1.0f / 6 + 1.0f / 7 + 1.0f / 8 + 1.0f / 9) / 5);
    EXPECT_TRUE(Listed(" -> COMMENT: 28 12 2026 measured on the test bench"));

    // Six lines of text read as six comments, as before.
    ASSERT_EQ(Read_Case("../code10_comments.xy", 10), "");
    EXPECT_EQ(Pattern_Block.NPTS(1), 3);
    EXPECT_TRUE(Listed("    First 6 lines are considered as COMMENTS (except for TSAMP keyword)"));
}

TEST_F(Reader_Cases, XyLinesMustHoldAPointAndPositionsRunOneWay) {
    EXPECT_EQ(Read_Case("xy_short_line.xy", 10),
              " => A line of the X,Y,sigma file holds fewer than two numbers");
    EXPECT_TRUE(Names_Line("xy_short_line.xy", 3)) << Console();

    // A last line cut short is dropped with a warning.
    ASSERT_EQ(Read_Case("xy_cut_last_line.xy", 10), "");
    expect_floats({5, 6, 7, 8}, Column(Point_Arrays.Y), "cut last line");
    const std::string dropped =
        " => The last line of the X,Y,sigma file holds one number only: it is dropped";
    EXPECT_TRUE(Listed(dropped));
    EXPECT_TRUE(Shown_On_Screen(dropped));
    EXPECT_TRUE(Names_Line("xy_cut_last_line.xy", 5)) << Console();

    EXPECT_EQ(Read_Case("xy_decimal_comma.xy", 10),
              " => Numbers of the X,Y,sigma file are written with decimal commas");
    EXPECT_TRUE(Names_Line("xy_decimal_comma.xy", 1)) << Console();

    EXPECT_EQ(Read_Case("xy_turning.xy", 10),
              " => Positions of the X,Y,sigma file do not increase: 10.15 after 10.2");
    EXPECT_TRUE(Names_Line("xy_turning.xy", 4)) << Console();

    // A wholly decreasing scan is turned round, each point keeping its intensity and variance.
    ASSERT_EQ(Read_Case("xy_decreasing.xy", 10), "");
    expect_floats({10.0f, 10.1f, 10.2f, 10.3f, 10.4f}, Column(Point_Arrays.TXV), "reversed x");
    expect_floats({5, 6, 7, 8, 9}, Column(Point_Arrays.Y), "reversed y");
    expect_floats({1, 4, 4, 4, 9}, Column(Point_Arrays.VAR), "reversed var");
    EXPECT_FLOAT_EQ(Pattern_Block.Thmin(1), 10.0f);
    EXPECT_FLOAT_EQ(Pattern_Block.Thmax(1), 10.4f);
    EXPECT_NEAR(Pattern_Block.Step(1), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(Pattern_Block.VAR_RATIO(1),
                    (1.0f / 5 + 4.0f / 6 + 4.0f / 7 + 4.0f / 8 + 9.0f / 9) / 5);
    EXPECT_TRUE(
        Listed(" -> Positions decrease through the X,Y,sigma file: the points are taken "
               "in reverse order"));
}

TEST_F(Reader_Cases, HeaderValuesMustBeWholeNumbers) {
    struct Case {
        const char* file;
        int ins;
        std::string stop;
        int line;
        std::string screen;
    };
    const std::vector<Case> cases = {
        {"uxd_comma_step.uxd", 9,
         " The word 0,015592 in line 2 of uxd_comma_step.uxd is not a number: _STEPSIZE=0,015592",
         2, ""},
        {"uxd_zero_step.uxd", 9, " => The step _STEPSIZE must be positive", 2, ""},
        {"counters_comma_range.dat", 1,
         " => THMIN, STEP, THMAX of the range line are written with decimal commas", 1, ""},
        {"range_overflow.dat", 0,
         " The number 1e400 in line 1 of range_overflow.dat is not finite: 10.0 0.05 1e400", 1, ""},
        {"xrdml_comma_start.xrdml", 13,
         " The word 30,0500 in line 2 of xrdml_comma_start.xrdml is not a number: "
         "<startPosition>30,0500</startPosition>",
         2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read_Case(c.file, c.ins), c.stop) << c.file;
        EXPECT_TRUE(Names_Line(c.file, c.line)) << c.file << Console();
        if (!c.screen.empty()) {
            EXPECT_TRUE(Shown_On_Screen(c.screen)) << c.file << Console();
        }
    }
}

TEST_F(Reader_Cases, UxdDataThatEndEarlyAreReportedWithTheCounts) {
    struct Case {
        const char* file;
        std::vector<float> y;
        std::string warning;
        int line;
    };
    const std::vector<Case> cases = {
        {"uxd_early_end.uxd",
         {5, 7, 9},
         " => UXD data end at line 6: 3 intensities read, _STEPCOUNT=6 declared",
         6},
        {"uxd_count_differs.uxd",
         {5, 7, 9, 11},
         " => UXD data: 4 intensities read, _STEPCOUNT=5 declared",
         6},
        {"uxd_two_ranges.uxd",
         {5, 7, 9},
         " => UXD data end at line 7: 3 intensities read, _STEPCOUNT=3 declared; a further range "
         "begins at line 11 and is not part of this pattern",
         7},
    };
    // Data up to the end of the file that agree with the declared count say nothing.
    ASSERT_EQ(Read_Case("../code09_counts.uxd", 9), "");
    EXPECT_EQ(Console(), "");
    for (const Case& c : cases) {
        ASSERT_EQ(Read_Case(c.file, 9), "") << c.file;
        EXPECT_EQ(Column(Point_Arrays.Y), c.y) << c.file;
        EXPECT_NEAR(Pattern_Block.Thmax(1), 10.0f + 0.02f * (c.y.size() - 1), 1e-5f) << c.file;
        EXPECT_TRUE(Listed(c.warning)) << c.file;
        EXPECT_TRUE(Listed(" Data file: " + (Cases / c.file).string() +
                           ", line: " + std::to_string(c.line)))
            << c.file;
        EXPECT_TRUE(Shown_On_Screen(c.warning)) << c.file << Console();
        EXPECT_TRUE(Names_Line(c.file, c.line)) << c.file << Console();
    }
}

// Two patterns naming one UXD file of two ranges read one range each, as before.
TEST_F(Reader_Cases, TwoPatternsReadTheTwoRangesOfOneUxdFile) {
    Prepare(2);
    Name_Data_File(1, Cases / "uxd_two_ranges.uxd", 9);
    Name_Data_File(2, Cases / "uxd_two_ranges.uxd", 9);
    Read_Pattern_Data(1);
    Read_Pattern_Data(2);
    EXPECT_EQ(Pattern_Block.NPTS(1), 3);
    EXPECT_EQ(Pattern_Block.NPTS(2), 2);
    EXPECT_FLOAT_EQ(Pattern_Block.Thmin(2), 40.0f);
    EXPECT_FLOAT_EQ(Pattern_Block.Step(2), 0.05f);
    EXPECT_EQ(Point_Arrays.Y(1, 2), 1.0f);
    EXPECT_EQ(Point_Arrays.Y(2, 2), 2.0f);
}

TEST_F(Reader_Cases, BlocksMustBeWholeAndAgreeWithTheirCounts) {
    struct Case {
        const char* file;
        int ins;
        std::string screen;
        int line;
    };
    const std::vector<Case> cases = {
        {"blocks_cut_sigmas.dat", 8, " => Standard deviations: 10 of 20 values read", 6},
        {"monitors_count_differs.dat", 5,
         " => NPTS of the parameter line is 6, the range THMIN, STEP, THMAX gives 5 points", 5},
        {"monitors_left_over.dat", 5,
         " => Intensities: values left over after the 5 values the block takes", 6},
        {"counters_cut_record.dat", 1, " => Counter and count pairs: 13 of 21 values read", 3},
        {"cells_cut_line.dat", 2, " => Cells: 150 of 400 values read", 21},
        {"sigmas_cut_line.dat", 4, " => Standard deviations: 14 of 25 values read", 6},
        {"sigmas_left_over.dat", 4,
         " => Standard deviations: values left over after the 25 values the block takes", 8},
        {"counters_left_over.dat", 1,
         " => Counter and count pairs: values left over after the 3 values the block takes", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read_Case(c.file, c.ins), Generic) << c.file;
        EXPECT_TRUE(Shown_On_Screen(c.screen)) << c.file << Console();
        EXPECT_TRUE(Names_Line(c.file, c.line)) << c.file << Console();
    }
}

TEST_F(Reader_Cases, XrdmlElementsAreFoundByNameWhereverTheirTextStands) {
    // Namespace prefixes, attributes over two lines and in another order, values and counts
    // over several lines, <counts> as the data element.
    ASSERT_EQ(Read_Case("xrdml_prefixed.xrdml", 13), "");
    expect_floats({5, 6, 7, 8, 9}, Column(Point_Arrays.Y), "prefixed y");
    expect_floats({10.0f, 10.5f, 11.0f, 11.5f, 12.0f}, Column(Point_Arrays.TXV), "prefixed x");
    EXPECT_FLOAT_EQ(Pattern_Block.Step(1), 0.5f);

    // Two scans: the 2Theta axis of the first is read, and the listing and screen say so.
    ASSERT_EQ(Read_Case("xrdml_two_scans.xrdml", 13), "");
    expect_floats({1, 2, 3, 4}, Column(Point_Arrays.Y), "two scans y");
    expect_floats({10.0f, 10.1f, 10.2f, 10.3f}, Column(Point_Arrays.TXV), "two scans x");
    EXPECT_TRUE(Listed(" => The XRDML file holds 2 scans: the first is read"));
    EXPECT_TRUE(Names_Line("xrdml_two_scans.xrdml", 2)) << Console();

    EXPECT_EQ(Read_Case("xrdml_no_positions.xrdml", 13), " Program interrupted");
    EXPECT_TRUE(Shown_On_Screen(
        " Error reading a profile XRDML-DATA file: <positions axis=\"2Theta\"> string not found!"))
        << Console();
}

TEST_F(Reader_Cases, GsasHeadingsOfAnyLengthAndBanksOfAnotherType) {
    ASSERT_EQ(Read_Case("gsas_long_heading.gsa", 12), "");
    expect_floats({100, 400, 900}, Column(Point_Arrays.Y), "long heading y");
    expect_floats({100, 100, 900}, Column(Point_Arrays.VAR), "long heading var");
    expect_floats({10.0f, 10.02f, 10.04f}, Column(Point_Arrays.TXV), "long heading x");
    EXPECT_FLOAT_EQ(Pattern_Block.VAR_RATIO(1), (1.0f + 0.25f + 1.0f) / 3.0f);

    EXPECT_EQ(Read_Case("gsas_std_ralf.gsa", 12),
              " => Only BINTYP=CONST is allowed for standard data");
    EXPECT_TRUE(Shown_On_Screen(
        " => Error in the input GSAS-file: BINTYP RALF with DATTYP STD is not read"));
    EXPECT_TRUE(Names_Line("gsas_std_ralf.gsa", 2)) << Console();
}

// A record more than the BANK line counts, as some laboratory writers leave, is passed over with
// one warning; the next bank of the file still starts at its own BANK line.
TEST_F(Reader_Cases, GsasRecordsBeyondTheCountOfTheBankLineAreReportedOnce) {
    Prepare(2);
    const path file = Cases / "gsas_extra_record.gsa";
    Name_Data_File(1, file, 12);
    Name_Data_File(2, file, 12);
    ASSERT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), "") << Console();
    std::vector<float> y, x;
    for (int i = 0; i < 12; ++i) {
        y.push_back(100.0f + 10.0f * i);
        x.push_back(10.0f + 0.02f * i);
    }
    expect_floats(y, Column(Point_Arrays.Y), "bank 1 y");
    expect_floats(x, Column(Point_Arrays.TXV), "bank 1 x");
    const std::string warning =
        " => GSAS data: 1 record follows the 12 points of the BANK line; only those points are "
        "read";
    EXPECT_TRUE(Listed(warning));
    EXPECT_TRUE(Names_Line("gsas_extra_record.gsa", 5)) << Console();

    ASSERT_EQ(Stop_Message([] { Read_Pattern_Data(2); }), "") << Console();
    EXPECT_EQ(Pattern_Block.NPTS(2), 3);
    EXPECT_FLOAT_EQ(Pattern_Block.Thmin(2), 20.0f);
    EXPECT_FLOAT_EQ(Pattern_Block.Step(2), 0.05f);
    EXPECT_EQ(Point_Arrays.Y(2, 2), 8.0f);
    EXPECT_FLOAT_EQ(Point_Arrays.VAR(2, 2), 4.0f);
    const std::string console = Console();
    EXPECT_EQ(console.find(warning), console.rfind(warning)) << console;

    // The measured garnet pattern with a BANK line that counts 2600 of its 2679 points: the
    // eight records after the 260th are passed over, and point 2600 is the last count of the
    // 260th record.
    std::ifstream in(path(EXAMPLES_DIR) / "garnet" / "garnet.raw", std::ios::binary);
    std::vector<std::string> raw;
    for (std::string line; std::getline(in, line);) raw.push_back(line);
    ASSERT_EQ(raw[1].substr(0, 32), "BANK 1 2679 268 CONST 2400 5 0 0");
    raw[1].replace(0, 15, "BANK 1 2600 260");
    std::string text;
    for (const auto& line : raw) text += line + "\n";
    Prepare(1);
    const path garnet = Write_Scratch("garnet.raw", text);
    Name_Data_File(1, garnet, 12);
    ASSERT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), "") << Console();
    EXPECT_EQ(Pattern_Block.NPTS(1), 2600);
    EXPECT_EQ(Point_Arrays.Y(2600, 1), std::stof(raw[1 + 260].substr(74, 6)));
    EXPECT_FLOAT_EQ(Pattern_Block.Thmax(1), 24.0f + 2599 * 0.05f);
    EXPECT_TRUE(Shown_On_Screen(
        " => GSAS data: 8 records follow the 2600 points of the BANK line; only those points are "
        "read"));
    EXPECT_TRUE(Shown_On_Screen(garnet.string() + ", line: 263\n")) << Console();
}

// What cannot be refined is refused while the file is read, naming the file and its lines: a
// pattern without a count above zero (whatever rule a reader applies to zero counts), a step
// that is not positive, standard deviations that are all zero.
TEST_F(Reader_Cases, PatternsThatCannotBeRefinedAreRefused) {
    struct Case {
        const char* file;
        int ins;
        std::string stop;
        std::string place;  // ", line: N" or ", lines A to B"
    };
    const std::string none = " => No count of pattern 1 is above zero: there is nothing to refine";
    const std::vector<Case> cases = {
        {"zero_free_range.dat", 0, none, ", lines 1 to 3"},
        {"zero_counters.dat", 1, none, ", lines 1 to 2"},
        {"zero_pairs.xy", 10, none, ", lines 1 to 3"},
        {"zero_std.gsa", 12, none, ", lines 1 to 3"},
        {"zero_esd.gsa", 12, none, ", lines 1 to 3"},
        {"negative_esd.gsa", 12, none, ", lines 1 to 3"},
        {"zero_counts.uxd", 9, none, ", lines 1 to 4"},
        {"zero_monitors_sigmas.dat", 5, none, ", lines 1 to 7"},
        {"zero_step.gsa", 12,
         " => Error in the input GSAS-file: the step (item 6) of the BANK line must be positive",
         ", line: 2"},
        {"negative_step_bank.dat", 0, " => The step of the BANK line must be positive",
         ", line: 1"},
        {"zero_step_numor.dat", 3, " => The step of pattern 1 is not positive", ", lines 1 to 9"},
        {"zero_sigmas.xy", 10,
         " => Every standard deviation of the X,Y,sigma file is zero: its points cannot be "
         "weighted",
         ", lines 1 to 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read_Case(c.file, c.ins), Shown(c.stop)) << c.file;
        EXPECT_TRUE(Shown_On_Screen(" Data file: " + (Cases / c.file).string() + c.place + "\n"))
            << c.file << Console();
    }
}

// Counts below zero are data after a background was taken off: they are read as they stand
// (standard deviations squared), and only a pattern without any count above zero is refused.
TEST_F(Reader_Cases, CountsBelowZeroBesideCountsAboveItAreRead) {
    ASSERT_EQ(Read_Case("some_negative_esd.gsa", 12), "") << Console();
    expect_floats({-4.0f, 90.0f, -1.0f}, Column(Point_Arrays.Y), "y");
    expect_floats({4.0f, 90.25f, 1.0f}, Column(Point_Arrays.VAR), "var");
}

// Every form of every reader refuses a pattern none of whose counts is above zero (all zero,
// or all below zero), whatever its rules make of such counts, naming the data file and the
// lines of the pattern; raw counts below zero, which no counter gives, are refused as a bad
// record by the synchrotron scans.
TEST_F(Reader_Cases, NoReaderFormTakesAPatternWithoutACountAboveZero) {
    const std::string none = " => No count of pattern 1 is above zero: there is nothing to refine";
    for (const reader_test::Count_Layout& c : reader_test::Count_Layouts())
        for (const int count : {0, -7}) {
            SCOPED_TRACE(std::string(c.form) + ", counts " + std::to_string(count));
            Prepare(1);
            const std::size_t seen = Console().size();
            const path file = Write_Scratch(c.file, reader_test::With_Counts(c.layout, count));
            Name_Data_File(1, file, c.ins);
            const std::string stop = Stop_Message([] { Read_Pattern_Data(1); });
            const std::string screen = Console().substr(seen);
            EXPECT_EQ(stop, Shown(none)) << screen;
            EXPECT_NE(screen.find(" Data file: " + file.string() + ", lines 1 to " +
                                  std::to_string(c.last_line) + "\n"),
                      std::string::npos)
                << screen;
        }
    // Raw counts of a synchrotron scan are never below zero: such a count is a bad record.
    std::string layout =
        "OCT85 scan\n       1    1000         0\n   10.00    0.10   10.20    1.00    0.00    "
        "0.00\n";
    for (int k = 0; k < 3; ++k) layout += std::string(24, ' ') + "@@@@@@@    1000\n";
    for (const int count : {0, -7}) {
        Prepare(1);
        const path file = Write_Scratch("scans.dat", reader_test::With_Counts(layout, count));
        Name_Data_File(1, file, -4);
        EXPECT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), Shown(count == 0 ? none : Generic))
            << Console();
        EXPECT_TRUE(Shown_On_Screen(" Data file: " + file.string() +
                                    (count == 0 ? ", lines 1 to 6\n" : ", line: 4\n")))
            << Console();
    }
}

// A RALF bank drops its last point, which has no width: a bank of one point would leave none
// and read before its arrays.
TEST_F(Reader_Cases, GsasRalfBankOfOnePointIsRefused) {
    EXPECT_EQ(Read_Case("gsas_ralf_one_point.gsa", 12),
              " => Error in the input GSAS-file: a RALF bank needs two points at least");
    EXPECT_TRUE(Names_Line("gsas_ralf_one_point.gsa", 2)) << Console();
}

// A pattern left with one point (a RALF bank of two, whose conversion drops the last; thinning
// that keeps one) has no step for its extra abscissa: the stop names the data file and the line,
// or the thinning factor that leaves too few of the file's points.
TEST_F(Reader_Cases, PatternsOfFewerThanTwoPointsAreRefusedNamingTheFile) {
    struct Case {
        const char* what;
        const char* file;
        int ins, job, ste;
        std::string text;
        int line;  // 0: the thinning is named
    };
    for (const Case& c :
         {Case{"RALF bank of two points", "ralf_two.gsa", 12, -1, 0,
               "ralf\nBANK 1 2 1 RALF 32000 64 0 0 ALT\n   32000 4.00000.200   32064 4.00000.200\n",
               3},
          Case{"three points thinned to one", "three.dat", 0, 0, 3, "10.0 0.1 10.2\n5 6 7\n", 0}}) {
        Prepare(1);
        const path file = Write_Scratch(c.file, c.text);
        Name_Data_File(1, file, c.ins, c.job);
        Pattern_Block.Ste(1) = c.ste;
        const std::string stop = Stop_Message([] { Read_Pattern_Data(1); });
        if (c.line > 0) {
            EXPECT_EQ(stop, Shown(Generic)) << c.what;
            EXPECT_TRUE(Shown_On_Screen(" Data file: " + file.string() +
                                        ", line: " + std::to_string(c.line) + "\n"))
                << c.what << Console();
        } else {
            EXPECT_EQ(stop, " The thinning factor leaves too few points") << c.what;
            EXPECT_TRUE(
                Shown_On_Screen(" The thinning factor Ste = 3 of pattern 1 keeps fewer "
                                "than two of the 3 points of the data file " +
                                file.string() + "\n"))
                << c.what << Console();
        }
    }
}

// A signal that asks the run to end stops a read at its next line.
TEST_F(Reader_Cases, ASignalStopsTheReadingOfADataFile) {
    Interrupt_Signal = SIGTERM;
    const std::string stop = Read_Case("../code00_range.dat", 0);
    Interrupt_Signal = 0;
    EXPECT_EQ(stop,
              " => The run was interrupted by SIGTERM: no results were written and the control "
              "file is unchanged");
    EXPECT_TRUE(Listed(stop));
    const auto summary = Summary_Lines();
    EXPECT_NE(std::find(summary.begin(), summary.end(), stop), summary.end());
}

TEST_F(Reader_Cases, EveryStopNamesTheFileAndTheLine) {
    struct Case {
        const char* file;
        std::string screen;
        int line;
    };
    for (const Case& c :
         {Case{"jcp_no_end.jcp", " Error reading a profile JCP-DATA file: end of file!", 4},
          Case{"udf_no_rawscan.udf", " Error reading a profile UDF-DATA file: end of file!", 3},
          Case{"csv_no_scan_points.csv", " Error reading a profile CSV-DATA file: end of file!",
               2}}) {
        EXPECT_EQ(Read_Case(c.file, 13), " Program interrupted") << c.file;
        EXPECT_TRUE(Shown_On_Screen(c.screen)) << c.file << Console();
        EXPECT_TRUE(Names_Line(c.file, c.line)) << c.file << Console();
    }
    // The point-count report keeps a blank before numbers of five digits and more.
    Prepare(1, 70000);
    const path big = Write_Scratch("big.dat", "0 1 99999\n");
    Name_Data_File(1, big, 0);
    EXPECT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), " Too many points");
    EXPECT_TRUE(Listed(" => Program can handle 69999 points, "));
    EXPECT_TRUE(Listed(std::string(22, ' ') + " 100000 points were input"));
    EXPECT_TRUE(Shown_On_Screen(" => Program can handle 69999 points,  100000 points were input"));
    EXPECT_TRUE(Shown_On_Screen(big.string() + ", line: 1\n")) << Console();
}

// The points of the files laid out as instruments and programs write them are those that
// xylib reads (make_xylib_references.py wrote its output beside each file).
TEST_F(Reader_Cases, InstrumentLayoutsReadToTheSamePointsAsXylib) {
    struct Case {
        const char* file;
        int ins;
    };
    for (const Case& c : {Case{"bruker_counts.uxd", 9}, Case{"bruker_2theta_counts.uxd", 9},
                          Case{"panalytical_v10.xrdml", 13}, Case{"panalytical_v15.xrdml", 13},
                          Case{"pairs_heading_tabs.xy", 10}, Case{"pairs_plain_blanks.xy", 10},
                          Case{"pairs_plain_crlf.xy", 10}, Case{"triplets_heading.xy", 10}}) {
        std::vector<std::vector<double>> rows;
        std::ifstream in(Instrument / (std::string(c.file) + ".xylib"));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream s(line);
            std::vector<double> row;
            for (double v; s >> v;) row.push_back(v);
            rows.push_back(row);
        }
        ASSERT_GE(rows.size(), 10u) << c.file;
        Prepare(1);
        Name_Data_File(1, Instrument / c.file, c.ins);
        ASSERT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), "") << c.file;
        ASSERT_EQ(Pattern_Block.NPTS(1), static_cast<int>(rows.size())) << c.file;
        for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
            const auto& r = rows[static_cast<std::size_t>(i - 1)];
            EXPECT_NEAR(Point_Arrays.TXV(i, 1), r[0], 2e-5) << c.file << " point " << i;
            EXPECT_EQ(Point_Arrays.Y(i, 1), static_cast<float>(r[1])) << c.file << " point " << i;
            // A third column is the standard deviation; the engine keeps its square.
            const double var = r.size() > 2 ? r[2] * r[2] : r[1];
            EXPECT_NEAR(Point_Arrays.VAR(i, 1), var, 1e-5 * var) << c.file << " point " << i;
        }
        // Every listed heading line of these files is a comment: none was taken for data.
        EXPECT_EQ(Console(), "") << c.file;
    }
}

}  // namespace
