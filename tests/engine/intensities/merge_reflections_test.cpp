// Merging of equivalent reflections against weighted means, R-internal and R-weighted worked out
// by hand, in P 2/m and, with and without Friedel mates, in P 2; and a job whose Fourier file
// (layout 5) is merged at the end of the run.

#include "engine/intensities/merge_reflections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "integrated_job.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"
#include "tables/spacegroup_tables.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using namespace integrated_test;

class Merge : public Integrated_Job {
  protected:
    void Group(const char* symbol, int job) {
        quarnel::Load_SpaceGroup_Table();
        quarnel::Set_SpaceGroup(symbol, Phase_Flags.Phase_SpaceGroup(1));
        Pattern_Block.Job(1) = job;
    }
    // Three equivalents in P 2/m (1 2 3, -1 2 -3, 1 -2 3), a reflection between them in s order
    // that is not one of them (1 2 -3), and one alone at lower s.
    static std::vector<Merge_Entry> Entries() {
        return {{1, 2, 3, 1.0f, 0.0f, 100.0f, 10.0f, 0.3f},
                {1, 2, -3, 2.0f, 0.0f, 50.0f, 5.0f, 0.3f},
                {-1, 2, -3, 1.0f, 0.0f, 110.0f, 5.0f, 0.3f},
                {1, -2, 3, 1.0f, 0.0f, 90.0f, 10.0f, 0.3f},
                {2, 0, 0, 3.0f, 0.0f, 40.0f, 4.0f, 0.2f}};
    }
};

TEST_F(Merge, ThreeEquivalentsInP2OverM) {
    Group("P 1 2/m 1", 1);
    const Merge_Summary m = Merge_Entries(Entries(), 1, "job.mrg");
    EXPECT_EQ(m.N, 5);
    ASSERT_EQ(m.G, 3);
    EXPECT_EQ(m.E, 3);
    // Weights 1/100, 1/25, 1/100: mean 105; the group's sigma the mean of 10, 5, 10 (above the
    // spread sqrt(350 / 6)).
    EXPECT_FLOAT_EQ(m.unique[0].I, 40.0f);
    EXPECT_FLOAT_EQ(m.unique[0].sigma, 4.0f);
    EXPECT_NEAR(m.unique[1].I, 105.0f, 1e-4f);
    EXPECT_NEAR(m.unique[1].sigma, 25.0f / 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m.unique[2].I, 50.0f);
    EXPECT_NEAR(m.R_internal, 100.0 * 25 / 300, 1e-4);
    EXPECT_NEAR(m.R_weighted, 100.0 * std::sqrt(3.5 / 665), 1e-4);
    EXPECT_NEAR(m.Average_Sigma, (4.0 + 25.0 / 3 + 5.0) / 3, 1e-4);
    const std::string listing = console_test::Read_File("job.mrg");
    EXPECT_NE(listing.find(" => R-internal for equivalent reflections (%):   8.33"),
              std::string::npos);
    EXPECT_NE(listing.find("   =>   1   2   3     3     2     5     105.000       8.333"),
              std::string::npos);
}

TEST_F(Merge, FriedelMatesMergeInP2OnlyWithoutAnomalousScattering) {
    Group("P 1 2 1", 1);
    Merge_Summary m = Merge_Entries(Entries(), 1, "job.mrg");
    EXPECT_EQ(m.G, 3);
    EXPECT_NEAR(m.unique[1].I, 105.0f, 1e-4f);
    // X-rays (Job 0): 1 -2 3 is the Friedel mate of an equivalent, not an equivalent itself.
    Group("P 1 2 1", 0);
    m = Merge_Entries(Entries(), 1, "job.mrg");
    ASSERT_EQ(m.G, 4);
    EXPECT_EQ(m.E, 2);
    EXPECT_NEAR(m.unique[1].I, 108.0f, 1e-4f);
    EXPECT_NEAR(m.unique[1].sigma, 7.5f, 1e-4f);
    EXPECT_NEAR(m.R_internal, 100.0 * 10 / 210, 1e-4);
    EXPECT_NEAR(m.R_weighted, 100.0 * std::sqrt(16.0 / 11680), 1e-4);
}

TEST_F(Merge, AJobWithFourierLayoutFiveMergesItsFileAtTheEnd) {
    Job_Spec j;
    j.fou = 5;
    j.phases[0].group = "P 1 2/m 1";
    ASSERT_EQ(Run(j, {Int_Text("(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   0",
                               {"   1   2   3     100.0000      10.0000  1",
                                "  -1   2  -3     110.0000       5.0000  1",
                                "   2   0   0      40.0000       4.0000  1"})}),
              "");
    const std::string fou = console_test::Read_File("job.fou");
    // Two unique reflections, one line each.
    EXPECT_EQ(std::count(fou.begin(), fou.end(), '\n'), 2) << fou;
    EXPECT_NE(console_test::Read_File("job.mrg").find(
                  " => Number of equivalent          reflections:      2"),
              std::string::npos);
}

// The records of layout 5 as the agreement passes write them, each value apart from the one
// before it: one that fills its fields (h -100 and k -200, an Fobs of fourteen columns) and one
// with a sigma too wide for its field, written whole, are read whole; a record whose phase is
// no number and a line of text are left out, each named with the file and the line.
TEST_F(Merge, TheFourierRecordsAreReadByTheirWordsAndALineLeftOutIsNamed) {
    Group("P 1 2/m 1", 1);
    const std::vector<std::string> lines = {
        "   1   2   3      1.000000      0.000000    100.000000     10.000000      0.300000",
        "  -1   2  -3      1.000000     90.000000    110.000000      5.000000      0.300000    "
        "Excl",
        "-100 -200   3      2.000000      0.000000 12345678.000000 1000000000.000000      0.900000",
        "   2   0   0      3.000000      0.000000     40.000000      4.000000      0.200000",
        "   3   0   0      1.000000           NaN      2.000000      1.000000      0.400000",
        "a line that is no reflection",
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    console_test::Write_File("job.fou", text);
    namespace rt = quarnel::runtime;
    constexpr int unit = 9;
    ASSERT_EQ(rt::Open_Unit(unit, "job.fou", {rt::File_Status::Old, rt::File_Action::ReadWrite}),
              rt::IO_OK);
    Run_File_Names(0) = "job";
    console_test::Console_Capture console;
    const Merge_Summary m = Merge_Reflections(unit, 1);
    rt::Close_Unit(unit);
    EXPECT_EQ(m.N, 4);
    ASSERT_EQ(m.G, 3);
    // s order: 2 0 0, the pair (weights 1/100 and 1/25: mean 108), the strong one alone.
    EXPECT_NEAR(m.unique[1].I, 108.0f, 1e-4f);
    EXPECT_EQ(m.unique[2].h, -100);
    EXPECT_EQ(m.unique[2].k, -200);
    EXPECT_FLOAT_EQ(m.unique[2].I, 12345678.0f);
    EXPECT_FLOAT_EQ(m.unique[2].sigma, 1.0e9f);
    for (const int line : {5, 6})
        EXPECT_NE(console.text().find(" => Fourier file job.fou, line " + std::to_string(line) +
                                      ": no reflection the merge takes"),
                  std::string::npos)
            << console.text();
    // The unique list holds the strong reflection's value whole, apart from the others.
    const auto fou = console_test::File_Lines("job.fou");
    ASSERT_EQ(fou.size(), 3u);
    std::istringstream words(fou.back());
    int h = 0, k = 0, l = 0;
    double mean = 0, fcalc = 0, phase = -1;
    ASSERT_TRUE(words >> h >> k >> l >> mean >> fcalc >> phase) << fou.back();
    EXPECT_EQ(h, -100);
    EXPECT_EQ(k, -200);
    EXPECT_DOUBLE_EQ(mean, 12345678.0);
    EXPECT_DOUBLE_EQ(fcalc, 2.0);
    EXPECT_DOUBLE_EQ(phase, 0.0);
}

// A reflection whose sigma runs past the fourteen columns of layout 5 is merged with the others
// (its record was asterisks, which the merge passed over unseen).
TEST_F(Merge, AReflectionOfAWideSigmaIsMergedWithTheOthers) {
    Job_Spec j;
    j.fou = 5;
    j.phases[0].group = "P 1 2/m 1";
    ASSERT_EQ(Run(j, {Int_Text("(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   0",
                               {"   1   2   3     100.0000      10.0000  1",
                                "  -1   2  -3     110.0000       5.0000  1",
                                "   0   2   0     100.0000      5.0E+10  1",
                                "   2   0   0      40.0000       4.0000  1"})}),
              "");
    EXPECT_NE(console_test::Read_File("job.mrg").find(
                  " => Number of reflections read               :      4"),
              std::string::npos)
        << console_test::Read_File("job.mrg");
    // Three unique reflections, one line each.
    EXPECT_EQ(console_test::File_Lines("job.fou").size(), 3u);
}

TEST_F(Merge, MergedIntensitiesOfAPhaseReadBackAsAnIntFile) {
    // P 1 with one atom at the origin: every reflection has the same calculated intensity (100),
    // so two at equal sin(theta)/lambda (1 0 0 and -1 0 0) merge; 0 1 0 stands alone.
    Job_Spec j = Job_Spec{};
    j.phases[0].scale = 100.0f / (0.9450f * 0.9450f);
    ASSERT_EQ(Run(j, {Int_Text("(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   0",
                               {"   1   0   0     110.0000      10.0000  1",
                                "  -1   0   0      90.0000       5.0000  1",
                                "   0   1   0      80.0000       4.0000  1"})}),
              "");
    float rf = -1.0f;
    const Merge_Summary m = Write_Merged_Intensities(1, 1, rf);
    ASSERT_EQ(m.G, 2);
    EXPECT_EQ(m.E, 2);
    // 0 1 0 (s = 0.1) first, then the pair at s = 0.125: weights 1/100 and 1/25, mean 94, the
    // group's sigma their spread sqrt(0.2 x 16^2 + 0.8 x 4^2) = 8, above the mean sigma 7.5.
    EXPECT_NEAR(m.unique[1].I, 94.0f, 1e-3f);
    EXPECT_NEAR(m.unique[1].sigma, 8.0f, 1e-4f);
    EXPECT_NEAR(rf, 100.0 * (20.0 + 6.0) / (80.0 + 94.0), 1e-2);
    // The merged file is an .int file of the two unique reflections.
    fs::rename("job_1_1_merged.int", "job1.hkl");
    ASSERT_EQ(Run(j, {}), "");
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 2);
    EXPECT_NEAR(Reflection_Arrays.FOBS(Dimensions.MaxREFLX - 1, 1), 94.0f, 1e-3f);
    EXPECT_NEAR(Reflection_Arrays.SIGM(Dimensions.MaxREFLX - 1, 1), 8.0f, 1e-4f);
    EXPECT_NE(console_test::Read_File("job_1_1.mrg")
                  .find(" => RF-factor (obs-calc) after averaging     :  14.94"),
              std::string::npos);
}

}  // namespace
