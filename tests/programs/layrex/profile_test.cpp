// The profile file of a refinement: the average cell from stacking vectors against the metric
// by hand, the scale and point format, the excluded limits, the split count line of many
// phases and the tick marks of an average cell and of background reflections.
#include <cmath>

#include "lrx_job.h"
#include "numerics/runtime_format.h"
#include "stacking_profile.h"
#include "stacking_transfer.h"
#include "symmetry/symmetry_construct.h"

namespace layrex_test {
namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;

TEST(Average_Cell, From_The_Sum_Of_Stacking_Vectors) {
    Console_Capture console;
    Reset_Stacking_Core();
    Reset_Stacking_Program();
    auto& K = Stacking_Core_Data;
    K.cell_a = K.cell_b = 3.0, K.cell_c = 5.0, K.cell_gamma = 0.5 * std::numbers::pi;
    K.Stacking_Vector(1, 1, 1) = 0.5, K.Stacking_Vector(3, 1, 1) = 1.0;
    ASSERT_TRUE(Compute_Average_Cell(1, {1, 1}));
    const auto& R = Reader_Results;
    // c' = |(1.5, 0, 5)| and cos beta' = 1.5 / c'.
    EXPECT_NEAR(R.Aver_Cell_Lengths(3), std::sqrt(27.25), 1e-5);
    EXPECT_NEAR(R.Aver_Cell_Lengths(3), 5.22015, 1e-5);
    EXPECT_NEAR(R.Aver_Cell_Angles(2), std::acos(1.5 / std::sqrt(27.25)) * 180.0 / std::numbers::pi,
                1e-4);
    EXPECT_NEAR(R.Aver_Cell_Angles(2), 73.30076, 1e-4);
    EXPECT_NEAR(R.Aver_Cell_Angles(1), 90.0, 1e-4);
    EXPECT_NEAR(R.Aver_Cell_Angles(3), 90.0, 1e-4);
    K.Stacking_Vector(1, 2, 1) = 1.0 / 3.0, K.Stacking_Vector(3, 2, 1) = 1.0;
    K.Stacking_Vector(1, 1, 2) = -1.0 / 3.0, K.Stacking_Vector(3, 1, 2) = 1.0;
    ASSERT_TRUE(Compute_Average_Cell(2, {1, 2, 1}));
    EXPECT_NEAR(R.Aver_Cell_Lengths(3), 10.0, 1e-5);
    EXPECT_NEAR(R.Aver_Cell_Angles(2), 90.0, 1e-4);
    EXPECT_TRUE(Has_Line(console.lines(),
                         " => The average c vector is      0.00000     0.00000     2.00000"));
    // Vectors that cancel give no cell.
    K.Stacking_Vector(1, 2, 1) = K.Stacking_Vector(1, 1, 2) = 0.0;
    K.Stacking_Vector(3, 1, 2) = -1.0;
    EXPECT_FALSE(Compute_Average_Cell(2, {1, 2, 1}));
}

quarnel::Diffraction_Pattern Small_Pattern(float top) {
    quarnel::Diffraction_Pattern p;
    quarnel::Allocate_Pattern_Arrays(p, 5);
    p.title = "small pattern   ";
    for (int i = 1; i <= 5; ++i) {
        p.x(i) = 10.0f + static_cast<float>(i);
        p.y(i) = 100.0f * static_cast<float>(i);
        p.ycalc(i) = 90.0f * static_cast<float>(i);
        p.bgr(i) = 10.0f;
    }
    p.y(3) = top;
    p.ymin = 100.0f;
    return p;
}

std::vector<std::string> Profile_Lines(const quarnel::Diffraction_Pattern& p) {
    namespace rt = quarnel::runtime;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    EXPECT_EQ(rt::Open_Unit(25, "job.prf", o), rt::IO_OK);
    Write_Average_Cell_PRF(p, 25, 20.0f);
    rt::Close_Unit(25);
    return console_test::File_Lines("job.prf");
}

TEST(Profile_File, Scale_Format_Excluded_Limits_And_Phase_Counts) {
    Scratch_Directory scratch;
    Console_Capture console;
    Reset_Stacking_Program();
    Stacking_Model.Lambda1 = 1.5406f;
    Experimental.N_Excluded = 1;
    Experimental.Excluded_Low = {12.0f};
    Experimental.Excluded_High = {14.0f};
    // A largest value of 2 500 000: scale 0.1, reduced maximum 250 000, no decimals.
    auto lines = Profile_Lines(Small_Pattern(2.5e6f));
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "small pattern");
    EXPECT_EQ(lines[1],
              "  1      5     1.54060     0.00000     0.00000     0.00000     0.00000    0");
    EXPECT_EQ(lines[2], "     0     0     1");
    EXPECT_EQ(lines[3], "      12.00000      14.00000");
    EXPECT_EQ(lines[4], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
    // Point 1 (11 degrees): 0.1 x 100, 0.1 x 90, 0.1 x 10 - 62500, 0.1 x 10 - 0.25 x 0.1 x 100.
    EXPECT_EQ(lines[5], "     11.0000\t     10.\t      9.\t -62499.\t     -2.");
    // The limits of the excluded region show the offset alone.
    EXPECT_EQ(lines[6], "     12.0000\t     20.\t     18.\t -62500.\t     -2.");
    EXPECT_EQ(lines[8], "     14.0000\t     40.\t     36.\t -62500.\t     -2.");
    // A largest value below 100 keeps four decimals at scale 1.
    Reset_Stacking_Program();
    Stacking_Model.Lambda1 = 1.5406f;
    auto p = Small_Pattern(99.5f);
    for (int i = 1; i <= 5; ++i) p.y(i) = p.ycalc(i) = 1.0f;
    p.y(3) = 99.5f;
    lines = Profile_Lines(p);
    // Background 10 less a quarter of the smallest observed value, 100.
    EXPECT_EQ(lines[4], "     11.0000\t  1.0000\t  1.0000\t-24.8750\t-15.0000");

    // Nine phases: eight counts and eight zeros, then the ninth, a zero and the regions.
    auto& S = Stacking_Model;
    S.Bgr_Patterns = true;
    S.N_Bgr_Patterns = 8;
    Bkg_Hkl_Count = Array<int, 1>(8);
    Bkg_Hkl = Array<int, 3>(3, 1, 8);
    Bkg_Hkl_Position = Array<float, 2>(1, 8);
    Bkg_Hkl.fill(1);
    Bkg_Hkl_Position.fill(15.0f);
    for (int j = 1; j <= 8; ++j) S.Bgr_Hkl_File(j) = "b.hkl", Bkg_Hkl_Count(j) = 1;
    lines = Profile_Lines(p);
    EXPECT_EQ(lines[1].substr(0, 3), "  9");
    EXPECT_EQ(lines[2],
              "     0     1     1     1     1     1     1     1     0     0     0     0     0"
              "     0     0     0");
    EXPECT_EQ(lines[3], "     1     0     0");
    // The ticks of background pattern j sit at -(phase - 1) x T, T = int(0.0625 x 99.5) = 6.
    EXPECT_EQ(
        lines.back(),
        "     15.0000\t        \t        \t        \t        \t     -48\t(  1  1  1)\t  0  1");
}

TEST(Profile_File, Average_Cell_Ticks_In_Its_Space_Group) {
    Scratch_Directory scratch;
    Console_Capture console;
    Reset_Stacking_Program();
    auto& R = Reader_Results;
    Stacking_Model.Lambda1 = 1.5406f;
    // Copper, fcc: the first ticks are 111 at 43.32 and 200 at 50.45 degrees.
    R.Aver_Cell_Given = true;
    R.Aver_Cell_Lengths = {3.615f, 3.615f, 3.615f};
    R.Aver_Cell_Angles = {90.0f, 90.0f, 90.0f};
    quarnel::Setup_Cell_Metrics(R.Aver_Cell_Lengths, R.Aver_Cell_Angles, R.Aver_Cell);
    quarnel::Set_SpaceGroup("F m -3 m", R.Aver_SpG);
    R.SpG_Given = true;
    auto p = Small_Pattern(100.0f);
    namespace rt = quarnel::runtime;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(25, "job.prf", o), rt::IO_OK);
    Write_Average_Cell_PRF(p, 25, 60.0f);
    rt::Close_Unit(25);
    ASSERT_GE(Average_Bragg_List.size(), 2u);
    const double d111 = 3.615 / std::sqrt(3.0), d200 = 3.615 / 2.0;
    EXPECT_NEAR(Average_Bragg_List[0].Two_Theta,
                2.0 * std::asin(1.5406 / (2 * d111)) * 180 / std::numbers::pi, 1e-3);
    EXPECT_NEAR(Average_Bragg_List[1].Two_Theta,
                2.0 * std::asin(1.5406 / (2 * d200)) * 180 / std::numbers::pi, 1e-3);
    const auto lines = console_test::File_Lines("job.prf");
    EXPECT_EQ(lines[2].substr(0, 6),
              rt::Format_Text("(i6)", static_cast<int>(Average_Bragg_List.size())));
}

}  // namespace
}  // namespace layrex_test
