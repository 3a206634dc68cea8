// The observed intensities of a profile-matching phase handed on: the grouping of overlapped
// reflections (every case as one table, worked by hand from the two conditions), the
// integrated-intensity file in list and time-of-flight order, the .pow reflection file with
// its .cdr template, and the grouping note on the listing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/output/obs_intensity_file.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"
#include "support/console_files.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

// Write_Obs_Intensity_File is not handed a unit number, yet its grouping note is expected in
// job.out, so this must stay the unit the writer uses for the listing.
constexpr int Listing_Unit = 7;

// Numbers the entries from 1 and gives entry n the deviation 0.5 n, so the expected group
// deviations can be worked by hand: entries 1 and 2 have 0.5 and 1.0, together sqrt(0.25 + 1) =
// 1.11803.
std::vector<Obs_Entry> Entries(const std::vector<float>& values) {
    std::vector<Obs_Entry> v;
    for (std::size_t i = 0; i < values.size(); ++i)
        v.push_back({static_cast<int>(i) + 1, values[i], 0.5f * static_cast<float>(i + 1)});
    return v;
}

// Five reflections whose neighbours 1-2 and 4-5 lie 0.05 apart (within (0.1 + 0.1) cw / 2 for
// cw = 1) and the others 1 apart: the groups {1, 2}, {3}, {4, 5}.
const std::vector<float> Positions = {10.0f, 10.05f, 11.05f, 12.05f, 12.1f};
// The parentheses matter: they make five copies of 0.1, while braces would make a list of the two
// numbers 5 and 0.1.
const std::vector<float> Widths(5, 0.1f);

// Each row holds the input of Group_Obs_Entries and the three vectors expected back, one element
// per reflection. With intensities 1 to 5 the totals are 1 + 2 = 3, 3 and 4 + 5 = 9. Jvi 11 puts a
// total and the group size on the last member only and leaves -1, mark 0 and size 0 on the one
// before it; Jvi 12 and -12 repeat total and size on both members and differ only in the mark.
TEST(ObsGrouping, TheCasesOfBothConditionsAndOfEveryKindOfFile) {
    struct Case {
        const char* what;
        std::vector<float> values, pos, fwhm;
        int jvi;
        float cw, ci;
        std::vector<float> value;
        std::vector<int> mark, size;
    } cases[] = {
        {"empty list", {}, {}, {}, 11, 1.0f, 0.2f, {}, {}, {}},
        {"one entry closes its own group", {7.0f}, {10.0f}, {0.1f}, 11, 1.0f, 0.2f, {7.0f}, {1}, {1}},
        {"a pair within cw", {100.0f, 50.0f}, {10.0f, 10.05f}, {0.1f, 0.1f}, 11, 1.0f, 0.2f,
         {-1.0f, 150.0f}, {0, 1}, {0, 2}},
        // d = 0.08: beyond (0.2) 0.5 / 2 = 0.05, within 0.2 / 2; joined only below ci S = 20.
        {"condition b, weak second", {100.0f, 10.0f}, {10.0f, 10.08f}, {0.1f, 0.1f}, 11, 0.5f, 0.2f,
         {-1.0f, 110.0f}, {0, 1}, {0, 2}},
        {"condition b, strong second", {100.0f, 30.0f}, {10.0f, 10.08f}, {0.1f, 0.1f}, 11, 0.5f,
         0.2f, {100.0f, 30.0f}, {1, 1}, {1, 1}},
        {"Jvi 11 keeps -1 on the members", {1, 2, 3, 4, 5}, Positions, Widths, 11, 1.0f, 0.2f,
         {-1, 3, 3, -1, 9}, {0, 1, 1, 0, 1}, {0, 2, 1, 0, 2}},
        {"Jvi 12 numbers the groups", {1, 2, 3, 4, 5}, Positions, Widths, 12, 1.0f, 0.2f,
         {3, 3, 3, 9, 9}, {1, 1, 2, 3, 3}, {2, 2, 1, 2, 2}},
        {"Jvi -12 marks the first members", {1, 2, 3, 4, 5}, Positions, Widths, -12, 1.0f, 0.2f,
         {3, 3, 3, 9, 9}, {1, 0, 1, 1, 0}, {2, 2, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        const Obs_Groups g = Group_Obs_Entries(Entries(c.values), c.pos, c.fwhm, c.jvi, c.cw, c.ci);
        // Exact comparison of floats holds here because the intensities and their sums are small
        // whole numbers.
        EXPECT_EQ(g.value, c.value) << c.what;
        EXPECT_EQ(g.mark, c.mark) << c.what;
        EXPECT_EQ(g.size, c.size) << c.what;
    }
    // The deviations of a group: the square root of the sum of the members' squares.
    const Obs_Groups pair = Group_Obs_Entries(Entries({100.0f, 50.0f}), {10.0f, 10.05f},
                                              {0.1f, 0.1f}, 11, 1.0f, 0.2f);
    // Under Jvi 11 the first member keeps its own deviation although its value becomes -1; the
    // combined one stands beside the total on the last member.
    EXPECT_FLOAT_EQ(pair.sigma[0], 0.5f);
    EXPECT_FLOAT_EQ(pair.sigma[1], std::sqrt(0.25f + 1.0f));
    // A negative input deviation comes out positive, also for a group of one.
    const Obs_Groups one = Group_Obs_Entries({{1, 7.0f, -0.3f}}, {10.0f}, {0.1f}, 11, 1.0f, 0.2f);
    EXPECT_FLOAT_EQ(one.sigma[0], 0.3f);
}

// Sets up one pattern with one phase of five reflections, enough for the writer to run without a
// refinement. The tests choose the kind of file through Jvi, which SetUp does not set, and so must
// assign it before calling the writer.
class Obs_Files : public ::testing::Test {
  protected:
    void SetUp() override {
        output_test::Reset_Job(
            {.patterns = 1, .points = 100, .reflections = 20, .params = 20, .overlaps = 40});
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        // A failed open is fatal here, so the test body is then skipped, while TearDown still
        // runs.
        ASSERT_EQ(rt::Open_Unit(Listing_Unit, "job.out", how), 0);
        // The stem of the output names: job1_cltr.int carries the phase number after it, job.pow
        // and job.cdr do not.
        Run_File_Names(0) = "job";
        Run_Controls.Job_Title = "five reflections";
        auto& pf = Phase_Flags;
        pf.Nph = 1;
        pf.Phase_Name(1) = "matching";
        pf.Jbt(1) = 2;
        pf.Space_Group_Symbol(1) = "R -3 m";
        quarnel::Set_SpaceGroup("R -3 m", pf.Phase_SpaceGroup(1));
        auto& ra = Reflection_Arrays;
        for (int X = 1; X <= 5; ++X) {
            // The low three bytes hold h, k and l, each raised by 128 so that negative indices
            // fit. Reflection X is therefore X 0 0, and the h read back from a written line tells
            // which entry it came from.
            ra.IREFS(X, 1) = 134217728 + 16777216 + (X + 128) * 65536 + 128 * 256 + 128;
            ra.REFS(X, refs_column::profile::FWHM, 1) = Widths[static_cast<std::size_t>(X - 1)];
            ra.REFS(X, refs_column::profile::Position, 1) =
                Positions[static_cast<std::size_t>(X - 1)];
            ra.REFS(X, refs_column::profile::D_Spacing, 1) = 3.0f - 0.1f * X;
            ra.MLT(X, 1) = 6;
            ra.ASFA(X, 1) = 1.5f;
            ra.BSFA(X, 1) = 0.0f;
        }
        auto& pb = Pattern_Block;
        pb.Lambda(1, 1) = 1.5406f;
        pb.muR(1, 1) = 0.0f;
        pb.Jtyp(1, 1) = 0;
    }
    // The job state is global, so the name and the arrays are cleared for the next test.
    void TearDown() override {
        rt::Close_Unit(Listing_Unit);
        Run_File_Names(0).clear();
        Deallocate_Refinement_Arrays();
    }
    static std::vector<std::string> Lines(const std::string& file) {
        return console_test::File_Lines(file);
    }
    // As a member it is created before SetUp opens the listing and destroyed after TearDown has
    // closed it.
    console_test::Scratch_Directory scratch_;
};

TEST_F(Obs_Files, IntegratedIntensityFileInListAndTimeOfFlightOrder) {
    Phase_Flags.Jvi(1) = 11;
    Write_Obs_Intensity_File(Entries({1, 2, 3, 0.0005f, 0.0f}), 1, 1);
    auto lines = Lines("job1_cltr.int");
    // Four heading lines come first at constant wavelength, so reflection n is lines[n + 3].
    ASSERT_EQ(lines.size(), 4u + 5u);
    EXPECT_EQ(lines[0].substr(0, 20), "! Phase No:   1 matc");
    EXPECT_NE(lines[0].find("  Overlapped reflections re-grouped  -> Obs = j LP F^2"),
              std::string::npos);
    EXPECT_EQ(lines[1], "(3i4,2f16.5,i4,3f14.4)" + std::string(18, ' '));  // 40 characters
    EXPECT_EQ(lines[2], "  1.54060   0   2    0.0000");
    EXPECT_EQ(lines[3], "    0.9100    0.0000");
    EXPECT_EQ(lines[4].substr(0, 44), "   1   0   0        -1.00000         0.50000");
    // Column 12 follows the three four-character indices; the 32 characters are the value and the
    // deviation, 16 each.
    EXPECT_EQ(lines[5].substr(12, 32), "         3.00000         1.11803");
    // The group {4, 5} totals 0.0005 with a deviation above 0.001: kept; a tiny total and
    // deviation would show 1.0.
    EXPECT_EQ(lines[8].substr(12, 16), "         0.00050");

    // A tiny value with a tiny deviation is written with the deviation 1.0.
    Write_Obs_Intensity_File({{3, 0.0005f, 0.0002f}}, 1, 1);
    EXPECT_EQ(Lines("job1_cltr.int")[4].substr(12, 32), "         0.00050         1.00000");

    // Time of flight: groups {1, 2}, {3}, {4, 5} as lines 4, 5, 3, 1, 2.
    Pattern_Block.Uni(1) = 1;
    // Together with Uni this switches the writer to its time-of-flight layout: three heading lines
    // instead of four, and 4f14.4 in the format.
    Pattern_Block.Jtyp(1, 1) = -1;
    Write_Obs_Intensity_File(Entries({1, 2, 3, 4, 5}), 1, 1);
    lines = Lines("job1_cltr.int");
    ASSERT_EQ(lines.size(), 3u + 5u);
    EXPECT_EQ(lines[1], "(3i4,2f16.5,i4,4f14.4)" + std::string(18, ' '));
    std::vector<int> order;
    for (std::size_t i = 3; i < lines.size(); ++i) order.push_back(std::stoi(lines[i].substr(0, 4)));
    // The groups are written in reverse but the members inside each keep their order, so a member
    // marked -1 still comes before the line with its total.
    EXPECT_EQ(order, (std::vector<int>{4, 5, 3, 1, 2}));

    // The unit is still open, so its buffered text has to reach the file before job.out is read
    // separately.
    rt::Flush_Unit(Listing_Unit);
    const std::string listing = console_test::Read_File("job.out");
    EXPECT_NE(listing.find(" ==> conditions (\"a\" or \"b\") to group peaks in codfiln.int:"),
              std::string::npos);
    EXPECT_NE(listing.find("   a) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))*cw/2  cw =  1.00"),
              std::string::npos);
    EXPECT_NE(listing.find("and io(i+1)<isum*ci  ci =  0.20"), std::string::npos);
}

TEST_F(Obs_Files, ReflectionFileAndTemplateOfAStructureSolution) {
    Phase_Flags.Jvi(1) = 12;
    Write_Obs_Intensity_File(Entries({1, 2, 3, 4, 5}), 1, 1);
    const auto pow = Lines("job.pow");
    ASSERT_EQ(pow.size(), 5u);  // every entry, the last two included
    // Entry 5 under Jvi 12: the total 4 + 5 = 9, the multiplicity 6 from SetUp, the group size 2
    // and the group number 3.
    EXPECT_EQ(pow[4].substr(0, 39), "   5   0   0          9.0000  6  2    3");
    const auto cdr = Lines("job.cdr");
    ASSERT_GE(cdr.size(), 8u);
    EXPECT_EQ(cdr[0], " Template of CDR-file generated by Marlinde: five reflections");
    EXPECT_EQ(cdr[3], "LATTICE");
    EXPECT_EQ(cdr[4], "-7");
    EXPECT_EQ(cdr[6].substr(0, 5), "X,Y,Z");
    // Counted from the end, so the check does not depend on how many lines the symmetry operators
    // take up.
    EXPECT_EQ(cdr[cdr.size() - 4], "  7   22     <--- Put here the correct numbers");
    EXPECT_EQ(cdr.back(), "&CONTROL  IPOW=1, RVMIN=1 /");
}

}  // namespace
