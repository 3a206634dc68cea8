// The point table on the listing and the calculated-pattern XY file, against their layouts
// written out by hand.

#include "engine/output/point_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using output_test::Lines;

// Fills the engine's global point arrays with values that are easy to work out by hand, has the
// engine write its text files from them and compares the lines. Points sets the data; Listing
// opens and closes unit 7 around the point table, while Written in the derived fixture calls the
// XY writer directly. Both read back through File_Text, which gives an empty string for a file
// that can't be opened, so a missing output shows up as a mismatch.
std::string File_Text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Point_Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = output_test::Test_Folder("points_");
        // Points fills the arrays without checking their size, so a test with more than 400 points
        // needs a larger value here.
        output_test::Reset_Job(
            {.patterns = 1, .points = 400, .reflections = 10, .params = 10, .overlaps = 10});
        Run_File_Names(0) = (dir_ / "job").string();
        // The XY file takes its name from this entry, giving data.calc; the header for a variable
        // step quotes entry 0 as well.
        Run_File_Names(1) = (dir_ / "data").string();
        Run_Controls.Job_Title = "COMM test job";
    }

    void TearDown() override {
        // Closed before the folder is removed, since some systems refuse to delete an open file.
        rt::Close_Unit(7);
        Deallocate_Refinement_Arrays();
        Run_File_Names(0).clear();
        Run_File_Names(1).clear();
        // With an error code remove_all reports a failure instead of throwing, so leftover files
        // don't fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Points at 20.00, 20.02, ... with Y = 10 i, YC = 10 i + 2 and VAR = i.
    void Points(int count, int uni = 0) {
        auto& pb = Pattern_Block;
        pb.NPTS(1) = count;
        pb.Uni(1) = uni;
        pb.Thmin(1) = 20.0f;
        pb.Step(1) = 0.02f;
        pb.Constant_Step(1) = 1;
        for (int i = 1; i <= count; ++i) {
            const float k = static_cast<float>(i);
            // Indices start at 1: point 61 lies at 20 + 0.02 * 60 = 21.20 with Y 610, YC 612 and
            // VAR 61, so a swapped column or a shifted index shows in the text.
            Point_Arrays.TXV(i, 1) = 20.0f + 0.02f * (k - 1.0f);
            Point_Arrays.Y(i, 1) = 10.0f * k;
            Point_Arrays.YC(i, 1) = 10.0f * k + 2.0f;
            Point_Arrays.VAR(i, 1) = k;
        }
    }

    std::vector<std::string> Listing(int count, int uni = 0) {
        Points(count, uni);
        rt::Open_Options how;
        // A test may call Listing several times; Replace keeps the lines of the previous call out
        // of the file.
        how.status = rt::File_Status::Replace;
        EXPECT_EQ(rt::Open_Unit(7, (dir_ / "job.out").string(), how), 0);
        Write_Point_Blocks(1);
        // Closing the unit first makes sure that buffered lines are on disk before the file is
        // read.
        rt::Close_Unit(7);
        return Lines(File_Text(dir_ / "job.out"));
    }

    fs::path dir_;
};

// The leading 1 stands where Fortran listings carry the printer control character, 1 meaning a new
// page.
const std::string Header =
    "1 2THETA   YOBS    YCALC VARIANCE 2THETA   YOBS    YCALC VARIANCE "
    "2THETA   YOBS    YCALC VARIANCE 2THETA   YOBS    YCALC VARIANCE ";

// One point group: a blank, the abscissa F7.3, Y, YC and VAR F8.0.
std::string Group(int i) {
    // A group is 1 + 7 + 3 * 8 = 32 characters wide, so groups can be joined without a separator.
    return rt::Format_Text("(1X,F7.3,3F8.0)", 20.0f + 0.02f * static_cast<float>(i - 1),
                           10.0f * static_cast<float>(i), 10.0f * static_cast<float>(i) + 2.0f,
                           static_cast<float>(i));
}

// The other tests build their expected lines with Group, so it is checked here against literal
// text.
TEST_F(Point_Listing, GroupLayout) {
    EXPECT_EQ(Group(1), "  20.000     10.     12.      1.");
    EXPECT_EQ(Group(61), "  21.200    610.    612.     61.");
}

// The number of groups on each listing line: pages of 240 points in four columns of 60, then
// the remainder in columns of 60 with the longer lines first.
TEST_F(Point_Listing, PagesAndRemainder) {
    {
        // One full page: the header, 60 rows and a closing blank line make 62 lines.
        const std::vector<std::string> lines = Listing(240);
        ASSERT_EQ(lines.size(), 62u);
        EXPECT_EQ(lines[0], Header);
        EXPECT_EQ(lines[1], Group(1) + Group(61) + Group(121) + Group(181));
        EXPECT_EQ(lines[60], Group(60) + Group(120) + Group(180) + Group(240));
        EXPECT_EQ(lines[61], "");
    }
    {
        // The 60 points left after the first page fill one column, after a blank line and a second
        // header.
        const std::vector<std::string> lines = Listing(300);
        ASSERT_EQ(lines.size(), 62u + 2u + 60u);
        EXPECT_EQ(lines[62], "");
        EXPECT_EQ(lines[63], Header);
        EXPECT_EQ(lines[64], Group(241));
        EXPECT_EQ(lines[123], Group(300));
    }
    {
        // Ten points are left over, yet the block still has 60 rows; those after point 250 are
        // empty.
        const std::vector<std::string> lines = Listing(250);
        ASSERT_EQ(lines.size(), 62u + 2u + 60u);
        EXPECT_EQ(lines[64], Group(241));
        EXPECT_EQ(lines[73], Group(250));
        for (std::size_t k = 74; k < lines.size(); ++k) EXPECT_EQ(lines[k], "") << k;
    }
    {
        // With less than a full page the header still comes first, followed by a line of one
        // blank, and is then repeated above the remainder. The 100 points split into 60 + 40, so
        // rows 1 to 40 hold two groups and rows 41 to 60 one.
        const std::vector<std::string> lines = Listing(100);
        ASSERT_EQ(lines.size(), 2u + 2u + 60u);
        EXPECT_EQ(lines[0], Header);
        EXPECT_EQ(lines[1], " ");
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3], Header);
        EXPECT_EQ(lines[4], Group(1) + Group(61));
        EXPECT_EQ(lines[43], Group(40) + Group(100));
        EXPECT_EQ(lines[44], Group(41));
        EXPECT_EQ(lines[63], Group(60));
    }
}

TEST_F(Point_Listing, EnergyDispersiveHeadersAndWholeAbscissae) {
    const std::vector<std::string> lines = Listing(100, 2);
    const std::string energy =
        "1 Energy   YOBS    YCALC VARIANCE Energy   YOBS    YCALC VARIANCE "
        "Energy   YOBS    YCALC VARIANCE Energy   YOBS    YCALC VARIANCE ";
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines[0], energy);
    EXPECT_EQ(lines[3], energy);
    // The first 32 characters are the group of point 1, whose abscissa has lost its decimals.
    EXPECT_EQ(lines[4].substr(0, 32), "     20.     10.     12.      1.");
}

class Calc_File : public Point_Listing {
  protected:
    std::vector<std::string> Written(float imax) {
        Write_Calc_XYData(1, imax);
        return Lines(File_Text(dir_ / "data.calc"));
    }
};

// A constant step: the header and the intensities of the plot range, eight a line, in F9.0
// above 100000; the range from (2Th1 - Thmin) / step + 1.05 to the last point, the plot range
// reaching beyond the data. A start of 20.06 is 2.99997 steps from Thmin in single precision:
// the guard of 0.05 takes it to point 4.
TEST_F(Calc_File, ConstantStepBlocks) {
    Points(20);
    Pattern_Block.Plot_Start(1) = 20.06f;
    // The last point is at 20.38. The header line still shows the requested 21.0, while the values
    // stop at point 20: points 4 to 20 are 17 values, in lines of 8, 8 and 1.
    Pattern_Block.Plot_End(1) = 21.0f;
    Pattern_Block.Sample_Temperature(1) = 295.5f;
    const std::string name = (dir_ / "data").string();
    const std::vector<std::string> expected = {
        "! Calculated Pattern for " + name,
        "! TITLE: COMM test job",
        "      20.059999       0.020000      21.000000   TSAMP    295.500",
        "      42.       52.       62.       72.       82.       92.      102.      112.",
        "     122.      132.      142.      152.      162.      172.      182.      192.",
        "     202.",
    };
    EXPECT_EQ(Written(250000.0f), expected);
    // A small maximum switches to four decimals, eight characters a value with its blank. Six
    // lines again show that the second call replaced the file.
    const std::vector<std::string> small = Written(99.0f);
    ASSERT_EQ(small.size(), 6u);
    EXPECT_EQ(small[3].substr(0, 16), "42.0000 52.0000 ");
}

TEST_F(Calc_File, VariableStepPairs) {
    Points(20);
    // Set after Points, which marks the step as constant.
    Pattern_Block.Constant_Step(1) = 0;
    // The start falls between points 17 and 18, and the output begins with the earlier one, at
    // 20.32 with YC 172. The end at 20.37 leaves out point 20 at 20.38.
    Pattern_Block.Plot_Start(1) = 20.33f;
    Pattern_Block.Plot_End(1) = 20.37f;
    Pattern_Block.Sample_Temperature(1) = 10.0f;
    const std::vector<std::string> expected = {
        "XYDATA",
        "! Calculated pattern for data  file: " + (dir_ / "data").string(),
        "! Calculated pattern using ZID file: " + (dir_ / "job").string(),
        "! Step size is not constant",
        "! TITLE: COMM test job",
        "TEMP      10.000",
        "       20.3200      172.0000",
        "       20.3400      182.0000",
        "       20.3600      192.0000",
    };
    EXPECT_EQ(Written(1000.0f), expected);
    // A range wider than the data on both sides gives all 20 points after the six header lines.
    Pattern_Block.Plot_Start(1) = 10.0f;
    Pattern_Block.Plot_End(1) = 50.0f;
    EXPECT_EQ(Written(1000.0f).size(), 6u + 20u);
}

}  // namespace
