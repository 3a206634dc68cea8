// The observed-pattern readers: one fixture per instrument code, the common tail, banks of one
// file, the real GSAS files of the examples, and bad input.

#include "engine/data/pattern_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_uxd.h"
#include "engine/support/reader_job.h"

namespace {

using namespace engine;
using reader_test::fs::path;

// TEST_DATA_DIR and EXAMPLES_DIR are macros, not variables: the build has to define both as string
// literals or nothing here compiles.
const path Fixtures = path(TEST_DATA_DIR) / "patterns";
const path Examples = path(EXAMPLES_DIR);

// The tolerance is relative above 1 and absolute below it. An expected 250000 may be off by 2.5,
// and an expected 0.05 by 1.0e-5. Single precision values such as 10.4f need this slack; values
// that must match to the bit are compared with EXPECT_EQ instead.
void expect_close(double expected, double actual, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1.0e-5 * std::max(1.0, std::fabs(expected))) << what;
}

// One expected point of a pattern. The number i counts from 1, as the columns of Point_Arrays do.
struct Point {
    int i;
    float txv, y, var;
    // The default of 1 is what a format without counter columns leaves, so a row states IWW just
    // where the file gives more than one counter.
    int iww = 1;
};

// The rows are filled by position, so a field added or moved here shifts the meaning of each row
// below. A new field belongs at the end with a default, as tsamp has.
struct Format_Case {
    const char* file;
    int ins;
    int job;
    int npts;
    float thmin, step, thmax;
    int const_step;
    // Usually the mean of VAR/Y, but each reader has its own rule. In code04, 24 points of ratio 1
    // and one of 1/100 give 24.01/25. In code10_inter the three terms belong to Y = 200, 260 and
    // 340, not to the four interpolated points. The code 14 rows expect 1 although their VAR and Y
    // differ widely.
    float var_ratio;
    std::vector<Point> points;
    // Left empty, the sample temperature of the file is not checked at all.
    std::optional<float> tsamp = std::nullopt;
};

// Values worked out by hand from each fixture and the format's rules.
const std::vector<Format_Case>& format_cases() {
    // Built on the first call and shared afterwards. Where a file gives counters, VAR follows from
    // them: point 8 of code01 has Y = 400 from 4 counters, hence 400/4 = 100, while code06 doubles
    // this, 2 * 100/2 = 100 and 2 * 1/1 = 2. NPTS, the range and the step must agree where the
    // step is constant: (20 - 10)/0.05 + 1 = 201 for code00.
    static const std::vector<Format_Case> cases = {
        {"code00_range.dat",
         0,
         0,
         201,
         10.0f,
         0.05f,
         20.0f,
         1,
         1.0f,
         {{1, 10.0f, 101, 101}, {201, 20.0f, 301, 301}},
         295.5f},
        {"code01_counters.dat",
         1,
         0,
         21,
         10.0f,
         0.1f,
         12.0f,
         1,
         1.0f,
         {{5, 10.4f, 1, 1}, {8, 10.7f, 400, 100, 4}, {21, 12.0f, 100, 100}}},
        {"code02_cells.dat",
         2,
         0,
         400,
         11.0f,
         0.2f,
         90.8f,
         1,
         1.0f,
         {{1, 11.0f, 2, 2}, {11, 13.0f, 11, 11}, {400, 90.8f, 399, 399}},
         1234.0f},
        {"code03_numor.dat",
         3,
         0,
         25,
         10.0f,
         0.1f,
         12.4f,
         1,
         1.0f,
         {{1, 10.0f, 200, 100, 2}, {3, 10.2f, 50, 50}, {4, 10.3f, 1, 1}, {25, 12.4f, 200, 100, 2}},
         4.2f},
        {"code04_sigmas.dat",
         4,
         0,
         25,
         10.0f,
         0.1f,
         12.4f,
         1,
         (24.0f + 0.01f) / 25.0f,
         {{1, 10.0f, 100, 100}, {5, 10.4f, 100, 1}, {25, 12.4f, 100, 100}}},
        // f = 1 - 2.4621e-6 * 1000: Y = 1000/f, VAR = 1000/f^2, VAR/Y = 1/f.
        {"codem4_scans.dat",
         -4,
         0,
         5,
         10.0f,
         0.1f,
         10.4f,
         1,
         1.0024682f,
         {{1, 10.0f, 1002.46816f, 1004.94245f}, {5, 10.4f, 1002.46816f, 1004.94245f}}},
        {"code05_monitors.dat",
         5,
         0,
         5,
         10.0f,
         0.1f,
         10.4f,
         1,
         2.0f,
         {{1, 10.0f, 100, 200}, {5, 10.4f, 500, 1000}},
         295.0f},
        {"code05_sigmas.dat",
         5,
         0,
         5,
         10.0f,
         0.1f,
         10.4f,
         1,
         1.0f,
         {{1, 10.0f, 100, 100}, {2, 10.1f, 1.0e-4f, 1}, {3, 10.2f, 300, 299.9824f}}},
        {"code06_summed.dat",
         6,
         0,
         20,
         10.0f,
         0.1f,
         11.9f,
         1,
         2.0f,
         {{1, 10.0f, 100, 100, 2}, {6, 10.5f, 1, 2}, {20, 11.9f, 100, 100, 2}},
         4.5f},
        {"code07_triplets.dat",
         7,
         0,
         6,
         10.0f,
         0.05f,
         10.31f,
         0,
         0.5f,
         {{3, 10.12f, 100, 50}, {6, 10.31f, 100, 50}},
         300.0f},
        {"code08_blocks.dat",
         8,
         0,
         20,
         5.0f,
         0.05f,
         5.95f,
         1,
         1.0f,
         {{1, 5.0f, 400, 400}, {20, 5.95f, 400, 400}},
         77.0f},
        {"code09_counts.uxd",
         9,
         0,
         3,
         10.0f,
         0.02f,
         10.04f,
         1,
         1.0f,
         {{1, 10.0f, 5, 5}, {3, 10.04f, 9, 9}},
         300.0f},
        {"code10_comments.xy",
         10,
         0,
         3,
         10.0f,
         0.1f,
         10.2f,
         0,
         (1.0f + 1000.0f + 1.0f) / 3.0f,
         {{1, 10.0f, 100, 100}, {2, 10.1f, 1.0e-5f, 1}, {3, 10.2f, 400, 400}},
         12.5f},
        // Collinear points: the natural spline is their line, Y = 200 + 2000 (x - 10).
        {"code10_inter.xy",
         10,
         0,
         4,
         10.0f,
         0.02f,
         10.06f,
         1,
         (2.0f + 400.0f / 260.0f + 400.0f / 340.0f) / 3.0f,
         {{1, 10.0f, 200, 400}, {2, 10.02f, 240, 400}, {4, 10.06f, 320, 400}},
         150.0f},
        {"code11_time.dat",
         11,
         0,
         4,
         10.0f,
         0.1f,
         10.3f,
         1,
         1.0f,
         {{1, 10.0f, 150, 150}, {4, 10.3f, 150, 150}},
         10.0f},
        {"code12_std.gsa",
         12,
         0,
         2,
         10.0f,
         0.02f,
         10.02f,
         1,
         1.0f,
         {{1, 10.0f, 100, 100}, {2, 10.02f, 1, 1}}},
        {"code12_esd.gsa",
         12,
         0,
         2,
         10.0f,
         0.02f,
         10.02f,
         1,
         (1.0f + 1000.0f) / 2.0f,
         {{1, 10.0f, 100, 100}, {2, 10.02f, 0, 1}}},
        // RALF: d = 2 us, Y = 1000 * 4 / 2, sigma = 1000 * 0.2 / 2; two terms over three points.
        {"code12_ralf.gsa",
         12,
         -1,
         2,
         1000.0f,
         2.0f,
         1002.0f,
         0,
         10.0f / 3.0f,
         {{1, 1000.0f, 2000, 10000}, {2, 1002.0f, 2000, 10000}}},
        {"code13_scan.xrdml",
         13,
         0,
         5,
         10.0f,
         0.5f,
         12.0f,
         1,
         1.0f,
         {{1, 10.0f, 5, 5}, {5, 12.0f, 9, 9}}},
        {"code13_scan.udf",
         13,
         0,
         6,
         10.0f,
         0.02f,
         10.1f,
         1,
         1.0f,
         {{1, 10.0f, 10, 10}, {6, 10.1f, 60, 60}}},
        {"code13_scan.jcp",
         13,
         0,
         12,
         10.0f,
         0.02f,
         10.22f,
         0,
         1.0f,
         {{1, 10.0f, 100, 100}, {7, 10.12f, 106, 106}, {12, 10.22f, 111, 111}}},
        {"code13_scan.csv",
         13,
         0,
         3,
         10.0f,
         0.2f,
         10.4f,
         0,
         1.0f,
         {{2, 10.2f, 0, 1}, {3, 10.4f, 300, 300}}},
        {"code14_banks.dat",
         14,
         -1,
         3,
         1000.0f,
         10.0f,
         1020.0f,
         0,
         1.0f,
         {{1, 1000.0f, 2000, 250000}, {3, 1020.0f, 4000, 250000}},
         295.0f},
        {"code14_ralf.dat",
         14,
         -1,
         2,
         1000.0f,
         10.0f,
         1010.0f,
         0,
         1.0f,
         {{1, 1000.0f, 200, 2500}, {2, 1010.0f, 150, 625}}},
    };
    return cases;
}

// Reads real fixture files into pattern 1 and compares the shared blocks with a Format_Case. The
// readers return nothing; their results stand in Pattern_Block, Point_Arrays and Run_Controls,
// which is why each read has to be checked before the next one.
class Pattern_Reader : public reader_test::Reader_Job {
  protected:
    // The order matters: the job is prepared, then the file is entered for pattern 1, then read.
    // Settings that a reader consults, such as Ste or the time-of-flight limits, have to go
    // between the last two steps, so tests that need them spell the steps out instead of calling
    // this.
    void Read_One(const path& file, int ins, int job) {
        Prepare(1);
        Name_Data_File(1, file, ins, job);
        Read_Pattern_Data(1);
    }

    // Looks at pattern 1 alone and expects a read that ended normally. The text in what heads each
    // failure, since many files pass through the same lines.
    void Check_Case(const Format_Case& c, const std::string& what) {
        const auto& pb = Pattern_Block;
        const auto& pa = Point_Arrays;
        // A wrong count ends this function, because the indices below depend on it, but not the
        // calling test: a fatal assertion in a helper returns from the helper alone, and the loop
        // goes on with the next file.
        ASSERT_EQ(pb.NPTS(1), c.npts) << what;
        expect_close(c.thmin, pb.Thmin(1), what + " THMIN");
        expect_close(c.step, pb.Step(1), what + " STEP");
        expect_close(c.thmax, pb.Thmax(1), what + " THMAX");
        EXPECT_EQ(pb.Constant_Step(1), c.const_step) << what;
        expect_close(c.var_ratio, pb.VAR_RATIO(1), what + " VAR_RATIO");
        if (c.tsamp) expect_close(*c.tsamp, pb.Sample_Temperature(1), what + " TSAMP");
        for (const Point& p : c.points) {
            const std::string at = what + " point " + std::to_string(p.i);
            expect_close(p.txv, pa.TXV(p.i, 1), at + " TXV");
            expect_close(p.y, pa.Y(p.i, 1), at + " Y");
            expect_close(p.var, pa.VAR(p.i, 1), at + " VAR");
            EXPECT_EQ(pa.IWW(p.i, 1), p.iww) << at;
        }
        // The common tail: one abscissa after the last point, YC cleared, YMAX the largest Y.
        const int n = c.npts;
        // The extra abscissa continues the last interval, 2 * 20.00 - 19.95 = 20.05 for code00. It
        // needs at least two points, and one free position in the column beyond NPTS.
        expect_close(2.0 * pa.TXV(n, 1) - pa.TXV(n - 1, 1), pa.TXV(n + 1, 1), what + " TXV(n+1)");
        float ymax = 0.0f;
        // The loop runs over the whole column, not just to NPTS. A larger Y left behind by a
        // longer pattern read earlier would raise ymax here and make the comparison with YMAX
        // fail.
        for (int i = 1; i <= Dimensions.MaxPOINT; ++i) {
            ymax = std::max(ymax, pa.Y(i, 1));
            if (pa.YC(i, 1) != 0.0f) ADD_FAILURE() << what << " YC(" << i << ") not cleared";
        }
        // Exact comparison is right here: YMAX is to be one of the stored Y values, with no
        // arithmetic in between.
        EXPECT_EQ(Run_Controls.YMAX(1), ymax) << what;
        // With a single pattern there is no later one to take a further bank from the file, so the
        // data unit must not stay open.
        EXPECT_FALSE(Data_Unit_Kept);
        EXPECT_FALSE(quarnel::runtime::Unit_Is_Open(4)) << what;
    }
};

// Each fixture is read twice against the same expected values, so the line ends may not change any
// number, item count or keyword.
TEST_F(Pattern_Reader, EveryInstrumentCodeReadsItsFixtureAlsoWithCRLFLineEnds) {
    for (const Format_Case& c : format_cases()) {
        const path file = Fixtures / c.file;
        Read_One(file, c.ins, c.job);
        Check_Case(c, c.file);
        Read_One(CRLF_Copy(file), c.ins, c.job);
        Check_Case(c, std::string("CR LF ") + c.file);
    }
}

// The check goes on past the 201 points of the file to the end of the column. VAR is Y divided by
// IWW for several formats, so a 0 left anywhere would be a division by zero waiting for a longer
// pattern.
TEST_F(Pattern_Reader, FormatsWithoutCounterColumnsLeaveOneCounterAtEveryPoint) {
    Read_One(Fixtures / "code00_range.dat", 0, 0);
    for (int i = 1; i <= Dimensions.MaxPOINT; ++i) ASSERT_EQ(Point_Arrays.IWW(i, 1), 1) << i;
    // The listing is compared as a whole: this format adds no lines of its own to the common
    // three.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"", " => Reading Intensity data  =>>", ""}));
}

// Patterns 1 and 2 name the same file, pattern 3 another one. The reader looks ahead to the next
// pattern's file name to decide whether the unit stays open, so the patterns have to be named
// before the first read and read in ascending order.
TEST_F(Pattern_Reader, ConsecutivePatternsReadConsecutiveBanksOfOneFile) {
    Prepare(3);
    for (int n = 1; n <= 2; ++n) Name_Data_File(n, Fixtures / "code00_banks.dat", 0);
    Name_Data_File(3, Fixtures / "code01_counters.dat", 1);
    Read_Pattern_Data(1);
    // Pattern 2 names the same file, so the unit stays open and keeps its position behind bank 1.
    // Closing it would make the second read start again at bank 1.
    EXPECT_TRUE(Data_Unit_Kept);
    EXPECT_TRUE(quarnel::runtime::Unit_Is_Open(4));
    EXPECT_EQ(DATA_BANK, 1);
    Read_Pattern_Data(2);
    // Pattern 3 names a different file, which ends the sharing: the unit is closed although
    // patterns are still to come.
    EXPECT_FALSE(Data_Unit_Kept);
    EXPECT_FALSE(quarnel::runtime::Unit_Is_Open(4));
    EXPECT_EQ(DATA_BANK, 2);
    Read_Pattern_Data(3);
    // The results of all three patterns are examined after the last read, so a reader that writes
    // into the columns of another pattern is noticed too.
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    EXPECT_EQ(pb.NPTS(1), 5);
    expect_close(5000.0, pb.Thmin(1), "bank 1 THMIN");
    expect_close(5010.0, pb.Thmax(1), "bank 1 THMAX");
    expect_close(50.0, pa.Y(5, 1), "bank 1 last Y");
    EXPECT_EQ(pb.NPTS(2), 3);
    expect_close(6000.0, pb.Thmin(2), "bank 2 THMIN");
    expect_close(6010.0, pb.Thmax(2), "bank 2 THMAX");
    expect_close(9.0, pa.Y(3, 2), "bank 2 last Y");
    EXPECT_EQ(pb.NPTS(3), 21);
    EXPECT_FALSE(quarnel::runtime::Unit_Is_Open(4));
}

// Three reads walk through one open file. The heading stands before the first bank, so run number
// and temperature come with pattern 1, and the later reads must go straight to their banks.
TEST_F(Pattern_Reader, MultibankTimeOfFlightFileGivesOneBankAPatternAndListsItsHeadingOnce) {
    Prepare(3);
    for (int n = 1; n <= 3; ++n) Name_Data_File(n, Fixtures / "code14_banks.dat", 14, -1);
    for (int n = 1; n <= 3; ++n) Read_Pattern_Data(n);
    const auto& pb = Pattern_Block;
    EXPECT_EQ(pb.NUMOR(1), 54321);
    expect_close(295.0, pb.Sample_Temperature(1), "TSAMP");
    EXPECT_EQ(pb.NPTS(2), 2);
    expect_close(2000.0, pb.Thmin(2), "bank 2");
    EXPECT_EQ(pb.NPTS(3), 3);
    expect_close(3020.0, pb.Thmax(3), "bank 3");
    expect_close(3000.0, Point_Arrays.Y(3, 3), "bank 3 Y");
    const auto listing = Listing();
    // Counts whole lines, the trailing blank included. A heading listed again for each bank would
    // give 3 instead of 1.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), " -> Format ISIS multi-bank "), 1);
    EXPECT_EQ(std::count(listing.begin(), listing.end(), " -> Temperature read in Kelvin:  295.00"),
              1);
    EXPECT_EQ(std::count(listing.begin(), listing.end(), " -> COMMENT: Instrument: HRPD"), 1);
}

// The ten points lie at 1.0 to 5.5 in steps of 0.5. With a step of 3 the points 1, 4 and 7 stay:
// 10/3 gives 3 points, the new step is 1.5 and the last abscissa 4.0. Point 10 would also fall on
// the grid but is dropped by the integer division.
TEST_F(Pattern_Reader, ThinningKeepsEverySteThPoint) {
    const path file = Write_Scratch("ten.dat", "1.0 0.5 5.5\n1 2 3 4 5 6 7 8 9 10\n");
    Prepare(1);
    Name_Data_File(1, file, 0);
    // Set after Prepare and before the read, since thinning takes place while the pattern is read.
    Pattern_Block.Ste(1) = 3;
    Read_Pattern_Data(1);
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    ASSERT_EQ(pb.NPTS(1), 3);
    expect_close(1.5, pb.Step(1), "STEP");
    expect_close(4.0, pb.Thmax(1), "THMAX");
    for (int i = 1; i <= 3; ++i) {
        expect_close(1.0 + 3.0 * (i - 1), pa.Y(i, 1), "Y");
        expect_close(1.0 + 3.0 * (i - 1), pa.VAR(i, 1), "VAR");
        expect_close(1.0 + 1.5 * (i - 1), pa.TXV(i, 1), "TXV");
    }
    // The common tail has to work with the thinned step: 4.0 + 1.5 = 5.5. Extending with the step
    // of the file would give 4.5.
    expect_close(5.5, pa.TXV(4, 1), "TXV after the last point");
}

// Two files are read in one job so that their records follow each other in the same output. The
// second file has no run number, and its record must show 1, not the 5678 of the first.
TEST_F(Pattern_Reader, DattRecordCarriesRunNumberBankAndTemperature) {
    Prepare(1);
    Run_Controls.Rpa = 1;
    // The reader writes its record to unit 2, which has to be open beforehand; Replace removes
    // what an earlier run may have left in the scratch directory.
    quarnel::runtime::Open_Unit(
        2, (scratch_ / "job.rpa").string(),
        {quarnel::runtime::File_Status::Replace, quarnel::runtime::File_Action::Write});
    Name_Data_File(1, Fixtures / "code03_numor.dat", 3);
    Read_Pattern_Data(1);
    // There is no second Prepare here: the flag in Rpa and the open unit 2 carry over to this
    // read.
    Name_Data_File(1, Fixtures / "code10_inter.xy", 10);
    Read_Pattern_Data(1);
    // Closed before the file is read back, so that the records still held in the buffer are on
    // disk.
    quarnel::runtime::Close_Unit(2);
    const auto rpa = reader_test::split_lines(reader_test::read_file(scratch_ / "job.rpa"));
    ASSERT_EQ(rpa.size(), 2u);
    // "DATT ", NUMOR (i8), 1 (i4), TSAMP (f12.2), values 10, 11, 4 to 8 (7f8.3), line 5's text.
    EXPECT_EQ(rpa[0],
              "DATT     5678   1        4.20   9.000  11.000   4.000   5.000   6.000   "
              "7.000   8.000 points of the scan");
    EXPECT_EQ(rpa[1], "DATT        1   1      150.00");
    const auto summary = Summary_Lines();
    EXPECT_EQ(summary.front(), " => Numor & Tsample:   5678    4.20");
}

// There are two ways to refuse: an unknown code stops the program, while an unknown spelling of
// the extension under code 13 returns normally without reading. A caller can't tell the second
// case from the absence of a stop.
TEST_F(Pattern_Reader, UnknownCodesAndSpellingsAreRefusedOrReadNothing) {
    // The sign alone does not decide: -4 is a valid code, -1 is not.
    for (int ins : {15, -1}) {
        Prepare(1);
        Name_Data_File(1, Fixtures / "code00_range.dat", ins);
        EXPECT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), Shown(" Invalid INSTR parameter "))
            << ins;
    }
    // The extension is compared with its case: .xrdml is read in the fixtures, .xRDML matches none
    // of the known spellings.
    const path file = Write_Scratch("scan.xRDML", "whatever\n");
    Prepare(1);
    Name_Data_File(1, file, 13);
    // 7 serves as a marker. That it survives the read shows that the reader left the pattern's
    // count untouched.
    Pattern_Block.NPTS(1) = 7;
    Read_Pattern_Data(1);
    EXPECT_EQ(Pattern_Block.NPTS(1), 7);
    const auto listing = Listing();
    ASSERT_GE(listing.size(), 5u);
    EXPECT_EQ(listing[3], "      Data from PANalytical formats");
    EXPECT_EQ(listing[4], "      Extension:  .xRDML");
}

// The column has 101 positions and the file 201 points. The limit must be tested on the count from
// the range line, before the first value is stored, or the writes would run past the column.
TEST_F(Pattern_Reader, MorePointsThanTheColumnsHoldStopBeforeAnyPointIsStored) {
    // The second argument is the length of the columns, one more than the number of points they
    // can take.
    Prepare(1, 101);
    Name_Data_File(1, Fixtures / "code00_range.dat", 0);
    EXPECT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), Shown(" Too many points "));
    for (int i = 1; i <= 101; ++i) ASSERT_EQ(Point_Arrays.Y(i, 1), 0.0f);
    // The last position of the column is kept for the abscissa after the last point.
    const auto listing = Listing();
    // 101 positions give 100 usable points, so the listing must name 100 and not the length of the
    // column.
    ASSERT_GE(listing.size(), 5u);
    EXPECT_EQ(listing[3], " => Program can handle  100 points, ");
    EXPECT_EQ(listing[4], "                        201 points were input");
    EXPECT_NE(Console().find(" => Program can handle  100 points,   201 points were input"),
              std::string::npos);
}

// One faulty file and the message it must stop with. The name is part of the expected result:
// several messages quote it, and for code 13 its extension also selects the format.
struct Bad_Input {
    const char* name;
    int ins;
    int job;
    std::string text;
    std::string message;
};

TEST_F(Pattern_Reader, BadInputStopsWithTheFormatsMessage) {
    // 25 points in 3 records. One record of standard data holds ten groups, so a file with a
    // single record falls short with 10 of 25.
    const std::string bank_ok = "BANK 1 25 3 CONST 1000 2 0 0\n";
    std::string seven_lines;
    for (int k = 1; k <= 7; ++k) seven_lines += "title line " + std::to_string(k) + "\n";
    const std::string generic = " Error on Intensity file, check your instr parameter! ";
    // Each row breaks one rule and is otherwise well formed, so that no earlier check can answer
    // first. In short.dat, for example, the range 10 to 13 in steps of 1 needs four values and
    // three are given; in short.gsa, 80 blank columns count as ten points held. A row added here
    // should keep to this, as the messages are compared in full.
    const std::vector<Bad_Input> cases = {
        {"nobank.gsa", 12, 0, seven_lines, " => Error in the input GSAS-file: BANK not found!"},
        {"bank8.gsa", 12, 0, seven_lines + bank_ok + " 1   100\n",
         " => Error in the input GSAS-file: the data records hold 10 of the 25 points of the BANK "
         "line"},
        {"short.gsa", 12, 0, "t\n" + bank_ok + std::string(8 * 10, ' ') + "\n",
         " => Error in the input GSAS-file: the data records hold 10 of the 25 points of the "
         "BANK line"},
        {"letters.gsa", 12, 0, "t\n" + bank_ok + " 1   abc\n",
         " The word abc in line 3 of letters.gsa is not a number: 1   abc"},
        {"negative.gsa", 12, 0, "t\nBANK 1 2 1 CONST 1000 2 0 0\n-1   100 1   100\n",
         " => Error in the input GSAS-file: negative counter number at point 1"},
        {"huge.gsa", 12, 0, "t\nBANK 1 90000 9000 CONST 1000 2 0 0\n", " Too many points "},
        {"nochan.gsa", 12, 0, "t\nBANK 1 x 9000 CONST 1000 2 0 0\n",
         " The word x in line 2 of nochan.gsa is not a number: BANK 1 x 9000 CONST 1000 2 0 0"},
        {"nochan.gsa", 12, 0, "t\nBANK 1\n",
         " => Error in the input GSAS-file: item 2 of the BANK line is not an integer"},
        {"dattyp.gsa", 12, 0, "t\nBANK 1 2 1 CONST 1000 2 0 0 XYZ\n 1   100 1   100\n",
         " => Error in the input GSAS-file: unknown DATTYP XYZ"},
        {"letters.dat", 0, 0, "10 1 13\n5 6 seven 8\n",
         " The word seven in line 2 of letters.dat is not a number: 5 6 seven 8"},
        {"zerostep.dat", 0, 0, "10 0 13\n5 6 7 8\n", generic},
        {"short.dat", 0, 0, "10 1 13\n5 6 7\n", generic},
        {"empty.dat", 0, 0, "! only a comment\n", " End of file *.DAT "},
        {"letters.cnt", 1, 0, "10 1 11\n 1   100 x    20\n",
         " The word x in line 2 of letters.cnt is not a number: 1   100 x    20"},
        {"onepoint.xy", 10, 0, "XYDATA\nh\nh\nh\nh\nh\n10.0 1 1\n", generic},
        {"badpoint.xy", 10, 0, "XYDATA\nh\nh\nh\nh\nh\n10.0 1 1\n10.1 x 1\n",
         " The word x in line 8 of badpoint.xy is not a number: 10.1 x 1"},
        {"zerotime.dat", 11, 0, "h\nh\nh\nh\n10 1 11\n     1       100     0       100\n",
         " Zero time in *.DAT "},
        {"nodata.uxd", 9, 0, "_START=10\n_STEPSIZE=0.1\n",
         " Error on Socabim UXD Intensity file, check your instr parameter! "},
        {"cps.uxd", 9, 0, "_START=10\n_STEPSIZE=0.1\n_2THETACPS\n10 1\n10.1 2\n",
         " Error on Socabim UXD Intensity file, check your instr parameter! "},
        {"open.xrdml", 13, 0,
         "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>1</startPosition>\n"
         "<endPosition>2</endPosition>\n<intensities unit=\"counts\">5 6 7\n",
         " Program interrupted"},
        {"noend.jcp", 13, 0, "## NPOINTS= 5\n## DELTAX= 0.1\n", " Program interrupted"},
        {"ralf.dat", 14, -1, "t\nBANK 1 RALF\n1000 1 1\n1000 2 1\n1010 3 1\n",
         " => RALF binning needs increasing times of flight"},
    };
    for (const Bad_Input& c : cases) {
        // The case before ended in the middle of a read, so each one starts from a newly prepared
        // job.
        Prepare(1);
        Name_Data_File(1, Write_Scratch(c.name, c.text), c.ins, c.job);
        EXPECT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), Shown(c.message)) << c.name;
        // A stop must close the data unit as well; left open, it would still be attached to the
        // previous file when the next case begins.
        EXPECT_FALSE(quarnel::runtime::Unit_Is_Open(4)) << c.name;
    }
    // The file is never written, so opening it fails. The first 32 characters, up to and including
    // "CODEFIL.", are compared; what follows is left free.
    Prepare(1);
    Name_Data_File(1, scratch_ / "missing.dat", 0);
    EXPECT_EQ(Stop_Message([] { Read_Pattern_Data(1); }).substr(0, 32),
              " ==> Error opening file CODEFIL.");
}

TEST_F(Pattern_Reader, BadRecordsAreNamedByFileAndLine) {
    Prepare(1);
    Name_Data_File(1, Write_Scratch("line.dat", "! c\n10 1 13\n5 6\nseven 8\n"), 0);
    // The message itself is ignored here; the call is made for what it leaves on the console.
    Stop_Message([] { Read_Pattern_Data(1); });
    EXPECT_NE(Console().find("line.dat, line: 4"), std::string::npos) << Console();
}

// Deep in an X, Y, sigma file the report names the file and the line where the number stands,
// and a number beyond the range of reals is refused where it is read.
TEST_F(Pattern_Reader, XySigmaNumbersAreNamedByTheirOwnLine) {
    std::string head = "XYDATA\nh\nh\nh\nh\n";
    std::string points;
    // The abscissae run from 10.0 to 59.9, so the bad line at 60.0 and the good one at 60.1
    // continue an increasing scale and offer no other reason to stop.
    for (int k = 0; k < 500; ++k) points += std::to_string(10.0 + 0.1 * k) + " 100 10\n";
    // Five heading lines and 500 points: the bad one is line 506.
    struct Case {
        const char* name;
        const char* line;
        const char* message;
    };
    // 1e400 is too large even for double precision. -1e39 fits a double but not a real, whose
    // limit is about 3.4e38, so a check made before the conversion to single precision would let
    // it through.
    for (const Case& c :
         {Case{"letter.xy", "60.0 1.0x 10\n",
               " The word 1.0x in line 506 of letter.xy is not a number: 60.0 1.0x 10"},
          Case{"huge.xy", "60.0 1e400 10\n",
               " The number 1e400 in line 506 of huge.xy is not finite: 60.0 1e400 10"},
          Case{"hugesigma.xy", "60.0 100 -1e39\n",
               " The number -1e39 in line 506 of hugesigma.xy is not finite: 60.0 100 -1e39"}}) {
        Prepare(1);
        // A good line follows the bad one, so the reported line can't be right merely because the
        // file ends there.
        const std::filesystem::path file =
            Write_Scratch(c.name, head + points + c.line + "60.1 100 10\n");
        Name_Data_File(1, file, 10);
        EXPECT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), Shown(c.message)) << c.name;
        EXPECT_NE(Console().find("Data file: " + file.string() + ", line: 506\n"),
                  std::string::npos)
            << c.name << Console();
        EXPECT_EQ(Console().find("at line:      1 !"), std::string::npos) << c.name;
    }
}

// A count or sigma of a GSAS bank that single precision cannot hold is refused with the file
// and its line, as every reader refuses one, rather than taken as a count of 1 (or infinity).
TEST_F(Pattern_Reader, GsasNumbersBeyondTheRangeOfRealsAreNamedByTheirLine) {
    // Standard data: ten groups of a counter and a count a record; sigma data: five groups of a
    // count and its sigma.
    std::string std_line, esd_line;
    // A group is a counter in 2 columns and a count in 6, so ten groups fill the 80 columns of a
    // record.
    for (int g = 0; g < 10; ++g) std_line += " 1   100";
    // Sigma data take 8 columns for the count and 8 for its sigma, five groups a record.
    for (int g = 0; g < 5; ++g) esd_line += "     100      10";
    const std::string std_bank = "t\nBANK 1 12 2 CONST 1000 2 0 0\n" + std_line + "\n";
    const std::string esd_bank = "t\nBANK 1 7 2 CONST 1000 2 0 0 ESD\n" + esd_line + "\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // Both fields are tried in both signs. 4e38 and 3.5e38 lie just beyond the largest real, about
    // 3.4028e38, and so need the check in single precision. The bad number always fits its
    // columns, else it would fail as a badly formed word instead.
    for (const Case& c : {
             Case{"std_huge.gsa", std_bank + " 1   100 1 1e400\n"},
             Case{"std_negative.gsa", std_bank + " 1 -4e38 1   100\n"},
             Case{"esd_count.gsa", esd_bank + "     100      10 -3.5e38      10\n"},
             Case{"esd_sigma.gsa", esd_bank + "     100      10     100   1e400\n"},
         }) {
        SCOPED_TRACE(c.name);
        Prepare(1);
        const std::filesystem::path file = Write_Scratch(c.name, c.text);
        Name_Data_File(1, file, 12);
        const std::string stop = Stop_Message([] { Read_Pattern_Data(1); });
        // It is enough here that the read stopped; the wording is checked on the console output
        // below, where the word, the line and the file are named.
        EXPECT_FALSE(stop.empty());
        EXPECT_NE(Console().find(" in line 4 of " + file.filename().string() + " is not finite: "),
                  std::string::npos)
            << Console();
        EXPECT_NE(Console().find("Data file: " + file.string() + ", line: 4\n"), std::string::npos)
            << Console();
    }
}

// An empty or blank line counts as one item, not none, so a result of 1 does not prove that there
// is something to read. Runs of blanks and blanks at either end add nothing.
TEST_F(Pattern_Reader, CountLineItemsCountsBlankSeparatedItems) {
    EXPECT_EQ(Count_Line_Items(""), 1);
    EXPECT_EQ(Count_Line_Items("   7"), 1);
    EXPECT_EQ(Count_Line_Items("  5 6   7 8 9  "), 5);
}

// Expected summary of a complete example file. The total is the sum of Y over all points and
// catches a value lost or misplaced in the middle, which the first and last abscissa would not
// show.
struct Real_File {
    const char* file;
    int npts;
    float first, last;
    double total;
};

// Point counts, ranges and totals as the examples' README states them; the two zero points of
// FAP.XRA read as 1 by the rule of STD data.
TEST_F(Pattern_Reader, RealGsasFilesReadCompletely) {
    const std::vector<Real_File> files = {
        {"garnet/garnet.raw", 2679, 24.0f, 157.9f, 623436.0},
        {"fap/FAP.XRA", 5753, 15.0f, 130.04f, 1827364.0 + 2.0},
        {"lamno3/LaMnO3_50k.gsas", 3296, 3.0f, 167.75f, 1410261.0},
    };
    // The step ties count and range together: the garnet bank starts at 24.00 with 0.05, and 24.00
    // + 2678 * 0.05 = 157.90. With job code 0 the coefficients 2400 and 5 of its BANK line are
    // thus hundredths of a degree.
    for (const Real_File& f : files) {
        Read_One(Examples / f.file, 12, 0);
        const auto& pb = Pattern_Block;
        const auto& pa = Point_Arrays;
        ASSERT_EQ(pb.NPTS(1), f.npts) << f.file;
        expect_close(f.first, pa.TXV(1, 1), f.file);
        expect_close(f.last, pa.TXV(f.npts, 1), f.file);
        expect_close(f.last, pb.Thmax(1), f.file);
        // Summed in double precision, so that the exact comparison with the total is not disturbed
        // by a rounding at each addition.
        double total = 0.0;
        for (int i = 1; i <= f.npts; ++i) total += pa.Y(i, 1);
        EXPECT_EQ(total, f.total) << f.file;
        // A variance of zero would give a point infinite weight, and a counter of zero can't be
        // divided by. Both have to hold for points with no counts too.
        for (int i = 1; i <= f.npts; ++i) {
            ASSERT_GT(pa.VAR(i, 1), 0.0f) << f.file << " " << i;
            ASSERT_GE(pa.IWW(i, 1), 1) << f.file << " " << i;
        }
    }
}

// With n counters Y is the mean of n counts, so its variance is Y/n: a mean of 100 from 10
// counters has a variance of 10, not 100.
TEST_F(Pattern_Reader, GarnetCountersGiveTheVariancesOfMeanCounts) {
    Read_One(Examples / "garnet/garnet.raw", 12, 0);
    const auto& pa = Point_Arrays;
    int tens = 0;
    for (int i = 1; i <= 2679; ++i) {
        if (pa.IWW(i, 1) == 10) ++tens;
        // Exact, because the test repeats the reader's single precision division. Computing it in
        // double precision would differ in the last digits.
        ASSERT_EQ(pa.VAR(i, 1), pa.Y(i, 1) / static_cast<float>(pa.IWW(i, 1))) << i;
    }
    EXPECT_EQ(tens, 523);
    expect_close(2664.0, Run_Controls.YMAX(1), "YMAX");
    // Point 956 lies at 24.00 + 955 * 0.05 = 71.75. Position and value are checked together, so a
    // shift by one point is noticed even when the maximum is right.
    expect_close(2664.0, pa.Y(956, 1), "largest");
    expect_close(71.75, pa.TXV(956, 1), "its position");
    const auto listing = Listing();
    const std::vector<std::string> expected = {
        " => Heading of GSAS file:",
        "    Y3FE2(ALO4)3 RT 1.909",
        "    BANK 1 2679 268 CONST 2400 5 0 0",
        " => Number of items read in BANK line:  8",
        " -> IBANK,NCHAN,NREC:     1 2679  268",
        " -> BINTYP          : CONST",
        " -> COEFFS          :       2400.000         5.000         0.000         0.000",
        " -> DATTYP          : STD"};
    // The first four lines come before the GSAS part, hence the offset of 4. The size is asserted
    // first because the loop below indexes without a check.
    ASSERT_GE(listing.size(), 4 + expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(listing[4 + k], expected[k]);
}

// The file gives a sigma with each intensity, so VAR does not follow from Y and the ratio differs
// from point to point. The extremes are compared with known values; a reader that took the
// variance from the counts would give 1 throughout.
TEST_F(Pattern_Reader, LaMnO3EsdVariancesAreTheSquaredSigmas) {
    Read_One(Examples / "lamno3/LaMnO3_50k.gsas", 12, 0);
    const auto& pa = Point_Arrays;
    // The starting values lie outside any ratio expected here, so the first point replaces both.
    double lo = 1e30, hi = 0.0;
    for (int i = 1; i <= 3296; ++i) {
        const double r = pa.VAR(i, 1) / pa.Y(i, 1);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    // sigma^2 / I spans 0.526 to 4.446 over the file's points.
    EXPECT_NEAR(lo, 0.526, 0.001);
    EXPECT_NEAR(hi, 4.446, 0.001);
    // A mean has to lie strictly between the smallest and the largest of its terms unless all are
    // equal.
    EXPECT_GT(Pattern_Block.VAR_RATIO(1), lo);
    EXPECT_LT(Pattern_Block.VAR_RATIO(1), hi);
}

// The title of this file carries a NUL and other bytes that are no text: the listing shows the
// title with them replaced, so that it stays a text file.
TEST_F(Pattern_Reader, BinaryBytesOfATitleAreReplacedInTheListing) {
    Read_One(Examples / "lamno3/LaMnO3_50k.gsas", 12, 0);
    // Without this flag the check of the replaced bytes would pass unnoticed if the title were
    // missing from the listing.
    bool title_seen = false;
    for (const auto& line : Listing()) {
        // Control characters other than the tab are refused in each line. Bytes from 0x80 upwards
        // are not covered by this condition; for them the comparison with "e?X?" below does the
        // work.
        for (const char c : line)
            EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) << line;
        if (line.find("lamno LaMnO3/GNLi 50K") == std::string::npos) continue;
        title_seen = true;
        // Bytes 65 to 68 of the title are 'e', 0x82, 'X', NUL.
        EXPECT_NE(line.find("e?X?"), std::string::npos) << line;
    }
    EXPECT_TRUE(title_seen);
}

// Bank 2 lies at 1500, 1502, 1504 and 1506. The window from 1501 to 1505 keeps the middle two,
// with Y = 8 and 9, while bank 1, for which no window is set, keeps its three points.
TEST_F(Pattern_Reader, GsasBanksOfOneFileAndTheTimeOfFlightRangeCut) {
    const std::string bank1 = "BANK 1 3 1 CONST 1000 2 0 0 ESD\n" +
                              std::string("     4.0     2.0     5.0     2.0     6.0     2.0\n");
    const std::string bank2 =
        "BANK 2 4 1 CONST 1500 2 0 0 ESD\n" + std::string(
                                                  "     7.0     1.0     8.0     1.0     9.0     1.0"
                                                  "    10.0     1.0\n");
    const path file = Write_Scratch("two.gsa", "two banks\n" + bank1 + bank2);
    Prepare(2);
    Name_Data_File(1, file, 12, -1);
    Name_Data_File(2, file, 12, -1);
    // The limits are held for each pattern, so this cuts pattern 2 alone.
    Instrument_Resolution.Tof_Min_i(2) = 1501.0f;
    Instrument_Resolution.Tof_Max_i(2) = 1505.0f;
    Read_Pattern_Data(1);
    Read_Pattern_Data(2);
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    EXPECT_EQ(pb.NPTS(1), 3);
    // With job code -1 the coefficients 1000 and 2 are taken as they stand: 1000 + 2 * 2 = 1004.
    // Under job code 0 the same BANK line starts at 10.00.
    expect_close(1004.0, pb.Thmax(1), "bank 1");
    ASSERT_EQ(pb.NPTS(2), 2);
    expect_close(1502.0, pb.Thmin(2), "cut bank 2 THMIN");
    expect_close(1504.0, pb.Thmax(2), "cut bank 2 THMAX");
    expect_close(8.0, pa.Y(1, 2), "cut bank 2 Y");
    expect_close(9.0, pa.Y(2, 2), "cut bank 2 Y");
    // The cut drops points at the ends and leaves the spacing alone, so the step must still be
    // that of the BANK line.
    expect_close(2.0, pb.Step(2), "STEP is not changed");
}

}  // namespace

namespace {

// The readers' number parsing against the C library's correctly rounded conversion, over
// integers, decimals, exponents, Fortran's D exponent and implied decimals of fixed fields.
TEST(Pattern_Numbers, ParsingRoundsAsTheCLibraryDoes) {
    using namespace engine::pattern_io;
    // A fixed seed makes each run try the same 20000 numbers, so a failure can be repeated.
    std::uint64_t seed = 12345;
    // A linear congruential generator that relies on unsigned arithmetic wrapping at 2^64. The
    // shift drops the low bits, which repeat after short periods, and leaves 31 bits.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string digits = std::to_string(next() % 100000000);
        // Every third number grows to as many as 18 digits. That is more than a double can hold,
        // so a parser that rounds to double first and to single precision afterwards can be
        // caught.
        if (k % 3 == 0) digits += std::to_string(next() % 100000000000ULL);
        // The point may fall before the first digit or after the last, so forms such as ".25" and
        // "25." are tried as well.
        const std::size_t point = next() % (digits.size() + 1);
        std::string text =
            (k % 2 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
        // Exponents run from -25 to 14. The remainder is converted to int before 25 is taken away,
        // as the unsigned difference would wrap. The values stay within the normal range of reals,
        // so neither overflow nor denormal numbers come in.
        if (k % 5 == 0) text += "E" + std::to_string(static_cast<int>(next() % 40) - 25);
        float got = 0.0f;
        ASSERT_TRUE(Item_Real(text, got)) << text;
        // No tolerance: the parser must give the very same real as strtof.
        EXPECT_EQ(got, std::strtof(text.c_str(), nullptr)) << text;
        float whole = 0.0f;
        ASSERT_TRUE(Item_Real(digits, whole)) << digits;
        EXPECT_EQ(whole, std::strtof(digits.c_str(), nullptr)) << digits;
    }
    float v = 0.0f;
    // strtof does not know the exponent letter D, so here the value is written out.
    EXPECT_TRUE(Item_Real("1.5D2", v));
    EXPECT_EQ(v, 150.0f);
    // With three implied decimals the digits 12345 in columns 1 to 8 mean 12.345. A point written
    // in the field overrides this, so the next one stays -1.5 instead of being divided by 1000.
    EXPECT_TRUE(Field_Real("   12345", 1, 8, 3, v));
    EXPECT_EQ(v, 12.345f);
    EXPECT_TRUE(Field_Real("  -1.5  ", 1, 8, 3, v));
    EXPECT_EQ(v, -1.5f);
    // A blank field is zero, as in Fortran, whereas an empty item is refused further down. The
    // callers therefore get different answers for missing data in fixed and in free format.
    EXPECT_TRUE(Field_Real("        ", 1, 8, 3, v));
    EXPECT_EQ(v, 0.0f);
    // A field is read by its columns and its word judged whole: a blank within it, a sign
    // alone, an exponent without its letter are no number of the grammar.
    for (const char* bad : {" 1 2 . 5", "       -", "1.0+03", "  1.5Q2"})
        EXPECT_FALSE(Field_Real(bad, 1, 8, 3, v)) << bad;
    // Numbers must be complete and used up to their last character. strtof would accept the
    // beginning of "1.2.3" or "1,5" and silently return part of the number.
    for (const char* bad : {"", "abc", "1.2.3", "1e", "--1", "1,5", ".", "+-1", "1.5q2"})
        EXPECT_FALSE(Item_Real(bad, v)) << bad;
    std::int32_t i = 0;
    EXPECT_TRUE(Field_Int(" -12", 1, 4, i));
    EXPECT_EQ(i, -12);
    // An integer field takes no decimal point, even if the value is whole.
    EXPECT_FALSE(Field_Int(" 1.0", 1, 4, i));
    for (const char* bad : {"+-1", "   -", "1 2"}) EXPECT_FALSE(Field_Int(bad, 1, 4, i)) << bad;
}

}  // namespace

namespace {

using namespace engine;

// Reads short texts written on the spot, for layouts and edge cases that have no fixture file.
class Pattern_Variants : public reader_test::Reader_Job {
  protected:
    // The name matters as much as the text: under code 13 its extension selects the format.
    void Read_Text(const std::string& name, const std::string& text, int ins, int job = 0) {
        Prepare(1);
        Name_Data_File(1, Write_Scratch(name, text), ins, job);
        Read_Pattern_Data(1);
    }
    // Returns the NPTS points of pattern 1 as a vector, so one comparison covers both their number
    // and their values.
    std::vector<float> Y() const {
        std::vector<float> y;
        for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) y.push_back(Point_Arrays.Y(i, 1));
        return y;
    }
};

struct UXD_Case {
    std::string text;
    std::vector<float> y;
};

TEST_F(Pattern_Variants, UxdLayoutsSeparatorsAndScaling) {
    const std::string head = "_START=10.0\n_STEPSIZE=0.02\n_STEPTIME=2.0\n";
    // The step time of 2 turns rates into counts in the two-column form, 3.5 * 2 = 7, but leaves
    // the one-column _CPS data as they are. After "_COUNTS=" one line is skipped. In the
    // two-column count form the first item of a line is the angle and the rest are counts. The
    // first word that is no number ends the data, even in mid-line: "1;2;x;4" gives two points.
    const std::vector<UXD_Case> cases = {
        {head + "_2THETACPS\n10.00 3.5\n10.02 1.5\n", {7.0f, 3.0f}},
        {head + "_CPS\n3.5 1.5\n", {3.5f, 1.5f}},
        {head + "_COUNTS=\nskipped line\n5 7\n", {5, 7}},
        {head + "_2THETACOUNTS\n10.00;4;5\n10.04;6;7\n", {4, 5, 6, 7}},
        {head + "_COUNTS\n4;5\n6;7\n", {4, 5, 6, 7}},
        {head + "_COUNTS\n1\t2\t3\n", {1, 2, 3}},
        {head + "_COUNTS\n1 2 3\n4 5\nend of data\n8 9\n", {1, 2, 3, 4, 5}},
        {head + "_COUNTS\n1;2;x;4\n", {1, 2}},
        {head + "_2THETA=5.0\n_COUNTS\n0 7\n", {0, 7}},
    };
    for (const UXD_Case& c : cases) {
        Read_Text("variant.uxd", c.text, 9);
        EXPECT_EQ(Y(), c.y) << c.text;
        // The end of the range follows from start, step and number of points, not from the angles
        // in the file: four counts on two lines end at 10.0 + 0.02 * 3 = 10.06. No case has an
        // empty list, for which size() - 1 would wrap.
        expect_close(Pattern_Block.Thmin(1) + 0.02 * (c.y.size() - 1), Pattern_Block.Thmax(1),
                     c.text);
    }
    // The last _2THETA or _START wins; zero counts keep Y and take a variance of 1.
    EXPECT_FLOAT_EQ(Pattern_Block.Thmin(1), 5.0f);
    // These checks see what the last row of the table left behind, so new rows have to go in front
    // of it.
    EXPECT_EQ(Point_Arrays.VAR(1, 1), 1.0f);
    EXPECT_EQ(Point_Arrays.Y(1, 1), 0.0f);
}

// The file holds three counts but declares 80000. The stop must come from the declared number,
// while the three values alone would have fitted.
TEST_F(Pattern_Variants, DeclaredStepCountAboveTheLimitStopsBeforeTheData) {
    Prepare(1, 100);
    Name_Data_File(1, Write_Scratch("big.uxd", "_STEPCOUNT=80000\n_COUNTS\n1 2 3\n"), 9);
    EXPECT_EQ(Stop_Message([] { Read_Pattern_Data(1); }), Shown(" Too many points "));
    EXPECT_EQ(Point_Arrays.Y(1, 1), 0.0f);
}

// The limits apply to angular X, Y data as well as to time-of-flight banks. In the first file just
// the lower limit is set: 1000 falls away and nothing is cut at the top. In the second both are
// set, and 1500 to 4500 keeps the middle three of five points.
TEST_F(Pattern_Variants, AbscissaWindowOfTheResolutionFile) {
    Prepare(1);
    Name_Data_File(
        1, Write_Scratch("window.xy", "c\nc\nc\nc\nc\nc\n1000 1 1\n2000 2 1\n3000 3 1\n"), 10);
    Instrument_Resolution.Tof_Min_i(1) = 1500.0f;
    Read_Pattern_Data(1);
    EXPECT_EQ(Y(), (std::vector<float>{2, 3}));

    Prepare(1);
    Name_Data_File(1,
                   Write_Scratch("window.dat",
                                 "t\nBANK 1\n1000 1 1\n2000 2 1\n3000 3 1\n"
                                 "4000 4 1\n5000 5 1\n"),
                   14, -1);
    Instrument_Resolution.Tof_Min_i(1) = 1500.0f;
    Instrument_Resolution.Tof_Max_i(1) = 4500.0f;
    Read_Pattern_Data(1);
    // Y is a thousand times the number in the file for this format, so 2, 3 and 4 are stored as
    // 2000, 3000 and 4000.
    EXPECT_EQ(Y(), (std::vector<float>{2000, 3000, 4000}));
}

// The line of three zeros ends the bank, so the point at 1020 behind it is not read. The two
// points before it have sigma 0, the variances add up to 0, and the reader falls back to VAR = Y
// with a warning.
TEST_F(Pattern_Variants, TimeOfFlightBankEndsOnZerosAndWarnsWithoutVariances) {
    Read_Text("zeros.dat", "t\nBANK 1\n1000 2 0\n1010 4 0\n0 0 0\n1020 6 0\n", 14, -1);
    EXPECT_EQ(Y(), (std::vector<float>{2000, 4000}));
    // 4 * 1000 = 4000 for Y, and the same for VAR because of the fallback. A variance left at 0
    // could not be turned into a weight.
    EXPECT_EQ(Point_Arrays.VAR(2, 1), 4000.0f);
    const auto listing = Listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(),
                        "    Warning! Problem reading variances! => Variance assumed to be equal "
                        "to Intensity "),
              listing.end());
    EXPECT_NE(std::find(listing.begin(), listing.end(), "    Sum of variances:    0.00000    "),
              listing.end());
}

TEST_F(Pattern_Variants, PanalyticalEdgeCases) {
    // "## LASTX=" needs its blank: a digit right after it is not the keyword.
    Read_Text("lastx.jcp",
              "## FIRSTX= 10.0\n## LASTX=10.5\n## DELTAX= 0.1\n## NPOINTS= 3\n"
              "## XYDATA= X++<Y..Y>\n   10.000       1.000      2.000      3.000\n## END=\n",
              13);
    // The end of the range does not become 10.5, since "## LASTX=10.5" is passed over.
    EXPECT_FLOAT_EQ(Pattern_Block.Thmax(1), 150.0f);
    EXPECT_EQ(Y(), (std::vector<float>{1, 2, 3}));
    // The file declares 100 points but has 40 before a line of text. That line ends the data, the
    // row after it is not taken, and the count is corrected to what was read.
    std::string csv = "No. of points,100\n[Scan points]\nAngle,Intensity\n";
    for (int i = 0; i < 40; ++i) csv += std::to_string(10 + i) + ".0," + std::to_string(i) + "\n";
    csv += "text line\n50.0,1\n";
    Read_Text("short.csv", csv, 13);
    EXPECT_EQ(Pattern_Block.NPTS(1), 40);
    // The same section with blanks in place of commas; both the angles and the counts must come
    // out right.
    Read_Text("blanks.csv", "No. of points,2\n[Scan points]\nAngle Intensity\n10.0 5\n10.5 6\n",
              13);
    EXPECT_EQ(Y(), (std::vector<float>{5, 6}));
    EXPECT_FLOAT_EQ(Point_Arrays.TXV(2, 1), 10.5f);
    // Seventeen points: two full lines of eight and one of one.
    std::string udf = "DataAngleRange,10.0,10.32,/\nScanStepSize,0.02,/\nRawScan\n";
    for (int line = 0; line < 3; ++line) {
        // Each value is the number of its line, so points 16 and 17 show where the lines change: 2
        // is the last value of the second line, 3 the single one of the third. A reader that stops
        // after the full lines would lose point 17.
        for (int k = 0; k < (line < 2 ? 8 : 1); ++k)
            udf += (k ? "," : "") + std::string(7, ' ') + std::to_string(line + 1);
        udf += "\n";
    }
    Read_Text("seventeen.udf", udf, 13);
    EXPECT_EQ(Pattern_Block.NPTS(1), 17);
    EXPECT_EQ(Point_Arrays.Y(17, 1), 3.0f);
    EXPECT_EQ(Point_Arrays.Y(16, 1), 2.0f);
}

}  // namespace
