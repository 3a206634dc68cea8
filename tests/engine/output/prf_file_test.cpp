// The calculated-pattern file in block and column layout: a small refined job checked line by
// line against the layouts, and the columns the driver writes against the engine's arrays.

#include "engine/output/prf_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cycle/final_output.h"
#include "engine/io/run_io.h"
#include "engine/output/grace_project.h"
#include "engine/output/igor_waves.h"
#include "engine/output/plot_pairs.h"
#include "engine/output/prf_columns.h"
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

std::string File_Text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The reflection code of h, k, l, the wavelength and the phase (1 to 8).
int Code(int h, int k, int l, int lambda, int phase) {
    return (l + 128) + (k + 128) * 256 + (h + 128) * 65536 + lambda * (1 << 24) + phase * (1 << 27);
}

class Prf_File : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = output_test::Test_Folder("prf_");
        Reset_Job_Defaults();
        Run_Controls.Codes_Decoded = false;
        Run_Controls.Accept_Negative = false;
        Dimensions.Number_of_Patterns = 1;
        Dimensions.MaxPOINT = 40;
        Dimensions.MaxREFLX = 40;
        Dimensions.MaxPARAM = 20;
        Dimensions.MaxOVERL = 40;
        Deallocate_Refinement_Arrays();
        Allocate_Refinement_Arrays();
        Run_File_Names(0) = (dir_ / "garnet").string();
        Small_Job();
    }

    void TearDown() override {
        rt::Close_Unit(PRF_Unit);
        rt::Close_Unit(7);
        Deallocate_Refinement_Arrays();
        Run_File_Names(0).clear();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // One constant-wavelength pattern of nine points, one cubic phase with three reflections,
    // one excluded region.
    void Small_Job() {
        auto& rc = Run_Controls;
        auto& pb = Pattern_Block;
        auto& pf = Phase_Flags;
        rc.Job_Title = "COMM garnet";
        rc.Zid = 0;
        pf.Nph = 1;
        pf.Space_Group_Symbol(1) = "I a -3 d";
        for (int k = 1; k <= 3; ++k) {
            pb.Saved_Cell(1, k, 1) = 12.19f;
            pb.Saved_Cell(1, k + 3, 1) = 90.0f;
            Phase_Pattern_Params.Phase_Param_Values(1, 5 + k, 1) =
                static_cast<float>(1.0 / (12.19 * 12.19));
        }
        pb.Phase_Contribution(1, 1) = 1;
        pb.Phase_Refl_Count(1, 1) = 3;
        pb.Pattern_Flags(1) = 1;
        pb.Job(1) = 0;
        pb.Uni(1) = 0;
        pb.Prf(1) = 1;
        pb.NPTS(1) = 9;
        pb.Thmin(1) = 10.0f;
        pb.Step(1) = 0.05f;
        pb.Thmax(1) = 150.0f;
        pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5401f;
        pb.Nex(1) = 1;
        pb.Excl_Low(1, 1) = 150.0f;
        pb.Excl_High(1, 1) = 160.0f;
        auto& g = Global_Params;
        g.Global_Param_Values(1, 1) = 0.0123f;
        g.Global_Param_Values(2, 1) = 0.001f;
        g.Global_Param_Values(3, 1) = -0.002f;
        const float y[] = {10.5f, 20.25f, 30.125f, 99.99f, 45.0f, 12.3456f, 7.0f, 8.5f, 9.75f};
        const float yc[] = {9.5f, 19.0f, 31.0f, 90.0f, 44.0f, 12.0f, 6.5f, 8.0f, 9.0f};
        auto& pa = Point_Arrays;
        for (int i = 1; i <= 9; ++i) {
            pa.TXV(i, 1) = 10.0f + 0.05f * static_cast<float>(i - 1);
            pa.Y(i, 1) = y[i - 1];
            pa.YC(i, 1) = yc[i - 1];
            pa.BK(i, 1) = 1.0f;
        }
        auto& ra = Reflection_Arrays;
        const int codes[] = {Code(2, 1, 1, 1, 1), Code(2, 2, 0, 1, 1), Code(4, 0, 0, 2, 1)};
        const float positions[] = {17.85f, 20.62f, 29.27f};
        for (int j = 1; j <= 3; ++j) {
            ra.IREFS(j, 1) = codes[j - 1];
            ra.REFS(j, refs_column::profile::Position, 1) = positions[j - 1];
        }
    }

    void Open_Prf() {
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        how.action = rt::File_Action::Write;
        ASSERT_EQ(rt::Open_Unit(PRF_Unit, (dir_ / "garnet.prf").string(), how), 0);
    }

    fs::path dir_;
};

TEST_F(Prf_File, BlockLayoutOfASmallJob) {
    Open_Prf();
    Write_PRF_Blocks(1, 0, 3, 0.0123f, 99.99f);
    rt::Close_Unit(PRF_Unit);
    const std::vector<std::string> expected = {
        " garnet    CELL:   12.19000  12.19000  12.19000   90.0000   90.0000   90.0000   SPGR: "
        "I a -3 d",
        "3111   1.0000   0.0123",
        " 150.000  10.000 0.05000       8       0",
        "  1      9   1.54010   1.54010   0.01230   0.00100  -0.00200",
        "    3    0",
        "10.5000 20.2500 30.1250 99.9900 45.0000 12.3456  7.0000  8.5000",
        " 9.7500",
        " 9.5000 19.0000 31.0000 90.0000 44.0000 12.0000  6.5000  8.0000",
        " 9.0000",
        " 159547777 159548032 176455808",
        "  17.850  20.620  29.270",
        "       1",
        "  150.00  160.00",
    };
    EXPECT_EQ(Lines(File_Text(dir_ / "garnet.prf")), expected);
}

TEST_F(Prf_File, DecimalsFollowTheLargestIntensity) {
    struct Case {
        float imax;
        std::string first_value;
    };
    for (const Case& c : {Case{99.99f, "10.5000"}, Case{100.0f, " 10.500"},
                          Case{100000.0f, "    10."}, Case{1.0e7f, "    10."}}) {
        Open_Prf();
        Point_Arrays.Y(1, 1) = 10.5f;
        Point_Arrays.Y(2, 1) = c.imax >= 1.0e6f ? 1.0e6f : 10.0f;
        Write_PRF_Blocks(1, 0, 3, 0.0f, c.imax);
        rt::Close_Unit(PRF_Unit);
        const std::vector<std::string> lines = Lines(File_Text(dir_ / "garnet.prf"));
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[5].substr(0, 7), c.first_value) << c.imax;
        // A count beyond the columns' scale is written whole, not as asterisks.
        if (c.imax >= 1.0e6f) {
            EXPECT_EQ(lines[5].find('*'), std::string::npos) << lines[5];
            EXPECT_NE(lines[5].find(" 1000000."), std::string::npos) << lines[5];
        }
    }
}

TEST_F(Prf_File, PropagationVectorsCloseTheFile) {
    Phase_Flags.Nvk(1) = 1;
    Phase_Flags.Kvec_Values(1, 1, 1) = 0.5f;
    Phase_Flags.Kvec_Values(1, 3, 1) = 0.25f;
    for (int j = 1; j <= 3; ++j) Reflection_Arrays.IHKL(j, 1) = j - 1;
    Pattern_Block.Nex(1) = 0;
    Open_Prf();
    Write_PRF_Blocks(1, 1, 3, 0.0f, 50.0f);
    rt::Close_Unit(PRF_Unit);
    const std::vector<std::string> lines = Lines(File_Text(dir_ / "garnet.prf"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[4], "    3    1");
    EXPECT_EQ(lines[lines.size() - 3], "       0");
    EXPECT_EQ(lines[lines.size() - 2], "   0.50000   0.00000   0.25000");
    EXPECT_EQ(lines.back(), "  0  1  2");
}

// The driver completes the calculated profile with the background before it writes the file:
// the observed and calculated columns are the engine's Y and YC + BK.
TEST_F(Prf_File, DriverWritesTheTotalCalculatedProfile) {
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(7, (dir_ / "garnet.out").string(), how), 0);
    Final_Output(NPHT);
    ASSERT_TRUE(fs::exists(dir_ / "garnet.prf"));
    const std::vector<std::string> lines = Lines(File_Text(dir_ / "garnet.prf"));
    ASSERT_GE(lines.size(), 9u);
    std::vector<float> observed, calculated;
    for (int k = 5; k <= 6; ++k)
        for (std::size_t at = 0; at + 7 <= lines[k].size(); at += 8)
            observed.push_back(std::stof(lines[k].substr(at, 7)));
    for (int k = 7; k <= 8; ++k)
        for (std::size_t at = 0; at + 7 <= lines[k].size(); at += 8)
            calculated.push_back(std::stof(lines[k].substr(at, 7)));
    ASSERT_EQ(observed.size(), 9u);
    ASSERT_EQ(calculated.size(), 9u);
    const float yc[] = {9.5f, 19.0f, 31.0f, 90.0f, 44.0f, 12.0f, 6.5f, 8.0f, 9.0f};
    for (int i = 1; i <= 9; ++i) {
        EXPECT_NEAR(observed[i - 1], Point_Arrays.Y(i, 1), 5.0e-5f);
        EXPECT_FLOAT_EQ(Point_Arrays.YC(i, 1), yc[i - 1] + 1.0f);
        EXPECT_NEAR(calculated[i - 1], Point_Arrays.YC(i, 1), 5.0e-4f);
    }
}

}  // namespace

namespace {

// The column layout of the small job with its phase shifts and an excluded region whose limits
// are points 3 and 4. Positions: 2theta + Zero + Zero_ph + (SyCos + SyCos_ph) cos(theta)
// + (SySin + SySin_ph) sin(2theta), worked out by hand.
class Prf_Columns : public Prf_File {
  protected:
    void SetUp() override {
        Prf_File::SetUp();
        auto& pb = Pattern_Block;
        pb.Excl_Low(1, 1) = Point_Arrays.TXV(3, 1);
        pb.Excl_High(1, 1) = Point_Arrays.TXV(4, 1);
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        v(1, 95, 1) = 0.01f;
        v(1, 96, 1) = 0.002f;
        v(1, 97, 1) = 0.0f;
    }

    std::vector<std::string> Written(int prf, int nref, float imax) {
        Pattern_Block.Prf(1) = prf;
        Open_Prf();
        Write_PRF_Columns(1, nref, 0, 1.0f, imax);
        rt::Close_Unit(PRF_Unit);
        return Lines(File_Text(dir_ / "garnet.prf"));
    }

    // Points 1 to 9: abscissa, Y, YC, Y - YC - Imax/4 (0 - Imax/4 in the excluded region) and
    // BK - Bmin/4, for Imax 99.99 and Bmin 1.
    static std::vector<std::string> Point_Lines() {
        return {
            "     10.0000\t 10.5000\t  9.5000\t-23.9975\t  0.7500",
            "     10.0500\t 20.2500\t 19.0000\t-23.7475\t  0.7500",
            "     10.1000\t 30.1250\t 31.0000\t-24.9975\t  0.7500",
            "     10.1500\t 99.9900\t 90.0000\t-24.9975\t  0.7500",
            "     10.2000\t 45.0000\t 44.0000\t-23.9975\t  0.7500",
            "     10.2500\t 12.3456\t 12.0000\t-24.6519\t  0.7500",
            "     10.3000\t  7.0000\t  6.5000\t-24.4975\t  0.7500",
            "     10.3500\t  8.5000\t  8.0000\t-24.4975\t  0.7500",
            "     10.4000\t  9.7500\t  9.0000\t-24.2475\t  0.7500",
        };
    }
};

const char* const Title_Line =
    " garnet    CELL:   12.19000  12.19000  12.19000   90.0000   90.0000   90.0000   SPGR: "
    "I a -3 d";
const char* const Shift_Line =
    "  1      9     1.54010     1.54010     0.01230     0.00100    -0.00200    0";

TEST_F(Prf_Columns, ReflectionsShareThePointLinesInTheMinusThreeForm) {
    const std::vector<std::string> points = Point_Lines();
    std::vector<std::string> expected = {
        Title_Line,
        Shift_Line,
        "    3    0    1",
        "      10.10000      10.15000",
        " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK",
        points[0] + "\t     17.8747\t       0\t(  2  1  1)\t  0  1",
        points[1] + "\t     20.6445\t       0\t(  2  2  0)\t  0  1",
        points[2] + "\t     29.2942\t       0\t(  4  0  0)\t  0  2",
    };
    expected.insert(expected.end(), points.begin() + 3, points.end());
    EXPECT_EQ(Written(-3, 3, 99.99f), expected);
    EXPECT_EQ(Pattern_Block.Prf(1), -3);
}

TEST_F(Prf_Columns, ReflectionsFollowThePointsInTheThreeForm) {
    const std::vector<std::string> points = Point_Lines();
    std::vector<std::string> expected = {
        Title_Line,
        Shift_Line,
        "     3     0     1",
        "      10.10000      10.15000",
        " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK",
    };
    expected.insert(expected.end(), points.begin(), points.end());
    const std::string empty = "\t        \t        \t        \t        \t";
    for (const std::string& r : {"     17.8747" + empty + "       0\t(  2  1  1)\t  0  1",
                                 "     20.6445" + empty + "       0\t(  2  2  0)\t  0  1",
                                 "     29.2942" + empty + "       0\t(  4  0  0)\t  0  2"})
        expected.push_back(r);
    EXPECT_EQ(Written(3, 3, 99.99f), expected);
}

// A -3 pattern whose phases hold more reflections than it has points takes the 3 form for the
// rest of the run; codes without a column form write nothing.
TEST_F(Prf_Columns, MoreReflectionsThanPointsTakeTheThreeForm) {
    Pattern_Block.Phase_Refl_Count(1, 1) = 10;
    const std::vector<std::string> lines = Written(-3, 3, 99.99f);
    ASSERT_EQ(lines.size(), 5u + 9u + 3u);
    EXPECT_EQ(lines[2], "    10     0     1");
    EXPECT_EQ(lines[4], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
    EXPECT_EQ(Pattern_Block.Prf(1), 3);
    EXPECT_TRUE(Written(1, 3, 99.99f).empty());
}

// Large intensities are scaled by powers of ten until the largest is below 1,000,000: the scale
// s, the tick step t = 0.0625 M and the decimals follow M = s Imax. Reflection 3 belongs to
// phase 10 here (a negative code): its tick row is 9 steps below phase 1, with its own indices.
TEST_F(Prf_Columns, LargeIntensitiesAreScaledAndTicksStepByPhase) {
    struct Case {
        float imax;
        std::string observed;  // Y(1) = 10.5 scaled, F8.d
        std::string tick;      // -9 t
    };
    Reflection_Arrays.IREFS(3, 1) = -Code(1, -2, 3, 1, 2);
    for (const Case& c : {Case{99.0f, " 10.5000", "     -54"}, Case{5.0e6f, "      1.", " -281250"},
                          Case{2.0e7f, "      0.", " -112500"}}) {
        const std::vector<std::string> lines = Written(3, 3, c.imax);
        ASSERT_EQ(lines.size(), 17u) << c.imax;
        EXPECT_EQ(lines[5].substr(12, 9), "\t" + c.observed) << c.imax;
        EXPECT_EQ(lines[16].substr(12 + 37, 8), c.tick) << c.imax;
        EXPECT_EQ(lines[16].substr(12 + 45), "\t(  1 -2  3)\t  0  1") << c.imax;
    }
}

// Through the driver: the observed, calculated, difference and background columns are the
// engine's Y, YC + BK, Y - YC - Imax/4 and BK - Bmin/4.
TEST_F(Prf_Columns, DriverWritesTheEngineArrays) {
    Pattern_Block.Prf(1) = -3;
    for (int i = 1; i <= 9; ++i) Point_Arrays.BK(i, 1) = 1.0f + 0.5f * static_cast<float>(i);
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(7, (dir_ / "garnet.out").string(), how), 0);
    Final_Output(NPHT);
    const std::vector<std::string> lines = Lines(File_Text(dir_ / "garnet.prf"));
    ASSERT_EQ(lines.size(), 5u + 9u);
    float imax = 0.0f;
    for (int i = 1; i <= 9; ++i)
        imax = std::max({imax, Point_Arrays.Y(i, 1), Point_Arrays.YC(i, 1)});
    const float bmin = Point_Arrays.BK(1, 1);
    for (int i = 1; i <= 9; ++i) {
        std::istringstream line(lines[4 + i]);
        float x, o, c, d, b;
        line >> x >> o >> c >> d >> b;
        const auto& pa = Point_Arrays;
        EXPECT_NEAR(x, pa.TXV(i, 1), 5.0e-5f) << i;
        EXPECT_NEAR(o, pa.Y(i, 1), 5.0e-3f) << i;
        EXPECT_NEAR(c, pa.YC(i, 1), 5.0e-3f) << i;
        const float delta =
            pa.TXV(i, 1) >= 10.099f && pa.TXV(i, 1) <= 10.151f ? 0.0f : pa.Y(i, 1) - pa.YC(i, 1);
        EXPECT_NEAR(d, delta - 0.25f * imax, 5.0e-3f) << i;
        EXPECT_NEAR(b, pa.BK(i, 1) - 0.25f * bmin, 5.0e-3f) << i;
    }
}

}  // namespace

namespace {

// The IGOR file of the small job: Pmax 99.99 gives the unit u = 3 and q = 0, the largest
// difference 9.99 the offset -(9.99 + u + q) = -12; ticks at the positions plus the zero.
TEST_F(Prf_File, IgorWavesOfASmallJob) {
    Phase_Flags.Phase_Name(1) = "Garnet";
    Pattern_Block.Pattern_Chi2(1) = 1.5f;
    Open_Prf();
    Write_Igor_Waves(1, 3, 1, 9);
    EXPECT_FALSE(rt::Unit_Is_Open(PRF_Unit));
    const std::vector<std::string> lines = Lines(File_Text(dir_ / "garnet.prf"));
    const std::string code = (dir_ / "garnet").string();
    std::vector<std::string> expected = {
        "IGOR",
        "WAVES     TwoTheta,       Iobs,   Icalc,  Diff",
        "BEGIN",
        "      10.000       10.50        9.50        1.00",
        "      10.050       20.25       19.00        1.25",
        "      10.100       30.12       31.00       -0.88",
        "      10.150       99.99       90.00        9.99",
        "      10.200       45.00       44.00        1.00",
        "      10.250       12.35       12.00        0.35",
        "      10.300        7.00        6.50        0.50",
        "      10.350        8.50        8.00        0.50",
        "      10.400        9.75        9.00        0.75",
        "END",
        "WAVES     Phase1, tik1",
        "BEGIN",
        "      17.862         -3",
        "      20.632         -3",
        "      29.282         -3",
        "END",
        "WAVES Excrg1, excl1",
        "BEGIN",
        "      150.00         -3",
        "      150.00         -3",
        "END",
        "X Silent 1",
        "X DefaultFont Times",
        "X Display Iobs, Icalc, Diff vs TwoTheta",
        "X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)",
        "X SetAxis bottom    10.00,   150.00",
        "X Modify lsize(Iobs)=2",
        "X Modify offset(Diff)={0,    -12}",
        "X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)",
        "X Modify mirror(left)=2, mirror(bottom)=2",
        "X Modify gfSize=12",
        "X Append excl1 vs Excrg1",
        "X Modify mode(excl1)=7, hbFill(excl1)=4",
        "X Modify rgb(excl1)=(6421,62320,64794)",
        "X Append tik1 vs Phase1",
        "X Modify mode(tik1)=1",
        "",  // the legend box, below
        "X Label left \"\\Z14Intensity\"",
        "X Label bottom \"\\Z142-Theta (in degrees)\"",
        "X TileWindows/O=1/C",
        "X ShowInfo",
        "X | Title of data set:  garnet",
        "",  // the date of the run, below
        "X Beep",
        "X Beep",
    };
    ASSERT_EQ(lines.size(), expected.size());
    const std::size_t box = 39, date = 45;
    const std::string stamp = "[0-3][0-9]/[01][0-9]/[0-9]{4}/? ?[0-2][0-9]:[0-5][0-9]:[0-9.]{4}";
    const std::regex legend("X TextBox /F=2/S=3/A=RT \"Files: " + code +
                            "\\\\rDate of fit: \\\\Z09 " +
                            "[0-3][0-9]/[01][0-9]/[0-9]{4}/ [0-2][0-9]:[0-5][0-9]:[0-9.]{4}" +
                            "\\\\Z12\\\\rGarnet\\\\rChi2 =    1.50\"");
    EXPECT_TRUE(std::regex_match(lines[box], legend)) << lines[box];
    const std::regex run_date(
        "X \\| Date of run: [0-3][0-9]/[01][0-9]/[0-9]{4} / "
        "[0-2][0-9]:[0-5][0-9]:[0-9.]{4}");
    EXPECT_TRUE(std::regex_match(lines[date], run_date)) << lines[date];
    (void)stamp;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k != box && k != date) {
            EXPECT_EQ(lines[k], expected[k]) << k;
        }
    }
}

// A calculated pattern: no difference wave, levels from the calculated profile alone; a second
// phase gets its tick row one step (u + q) lower, and the legend box has no Chi2.
TEST_F(Prf_File, IgorWavesOfACalculatedPatternWithTwoPhases) {
    Pattern_Block.Job(1) = -2;
    Pattern_Block.Nex(1) = 0;
    Phase_Flags.Nph = 2;
    Phase_Flags.Phase_Name(1) = "Garnet";
    Phase_Flags.Phase_Name(2) = std::string(35, 'x');
    Point_Arrays.YC(4, 1) = 1200.0f;  // u = 40, q = 10
    Reflection_Arrays.IREFS(3, 1) = Code(4, 0, 0, 1, 2);
    Open_Prf();
    Write_Igor_Waves(1, 3, 2, 9);
    const std::vector<std::string> lines = Lines(File_Text(dir_ / "garnet.prf"));
    ASSERT_GE(lines.size(), 30u);
    EXPECT_EQ(lines[1], "WAVES     TOF,       Icalc");
    EXPECT_EQ(lines[3], "      10.000        9.50");
    EXPECT_EQ(lines[13], "WAVES     Phase1, tik1");
    EXPECT_EQ(lines[15], "      17.862        -40");
    EXPECT_EQ(lines[18], "WAVES     Phase2, tik2");
    EXPECT_EQ(lines[20], "      29.282        -40");
    EXPECT_EQ(lines[24], "X Display Icalc vs TOF");
    const auto offset = std::find(lines.begin(), lines.end(), "X Modify offset(tik2)={0,   -50}");
    ASSERT_NE(offset, lines.end());
    const std::string& legend = *(offset + 1);
    EXPECT_NE(legend.find("\"File:" + (dir_ / "garnet").string() + "   \\rPattern calculation: "),
              std::string::npos)
        << legend;
    EXPECT_NE(legend.find("\\Z12\\rGarnet\\r" + std::string(30, 'x') + "\""), std::string::npos)
        << legend;
    EXPECT_EQ(*(offset + 3), "X Label bottom \"\\Z14 TOF(in micro-seconds)\"");
}

}  // namespace

namespace {

// The plot-file pairs of the small job with its excluded region on points 3 and 4 and the
// third reflection in phase 3. Positions: 2theta + Zero + SyCos cos(theta) + SySin sin(2theta).
class Plot_Pairs : public Prf_File {
  protected:
    void SetUp() override {
        Prf_File::SetUp();
        auto& pb = Pattern_Block;
        pb.Excl_Low(1, 1) = Point_Arrays.TXV(3, 1);
        pb.Excl_High(1, 1) = Point_Arrays.TXV(4, 1);
        pb.Constant_Step(1) = 1;
        Reflection_Arrays.IREFS(3, 1) = Code(4, 0, 0, 2, 3);
        Reflection_Arrays.IHKL(2, 1) = 1;
    }
    std::vector<std::string> Profile() { return Lines(File_Text(dir_ / "garnet.pl1")); }
    std::vector<std::string> Ticks() { return Lines(File_Text(dir_ / "garnet.pl2")); }
};

// B: whole numbers, the difference and background lowered by Imax/4 and Bmin/4; a point on the
// upper limit of an excluded region keeps its difference.
TEST_F(Plot_Pairs, WholeNumbersOfCodeFive) {
    Write_Plot_Pair_B(1, 3, 1.0f, 99.99f);
    const std::vector<std::string> profile = Profile();
    ASSERT_EQ(profile.size(), 9u);
    EXPECT_EQ(profile[0], "       10.0000       10        9      -23        1");
    EXPECT_EQ(profile[2], "       10.1000       30       31      -24        1");
    EXPECT_EQ(profile[3], "       10.1500       99       90      -15        1");
    const std::vector<std::string> expected = {
        "       17.8627       0 (  2  1  1)   0",
        "       20.6326       0 (  2  2  0)   1",
        "       29.2823     -12 (  4  0  0)   0",
    };
    EXPECT_EQ(Ticks(), expected);
}

// C: the same in reals; the upper limit belongs to the excluded region.
TEST_F(Plot_Pairs, RealsOfCodeSix) {
    Write_Plot_Pair_C(1, 3, 1.0f, 99.99f);
    const std::vector<std::string> profile = Profile();
    ASSERT_EQ(profile.size(), 9u);
    EXPECT_EQ(profile[0], "       10.0000       10.5000        9.5000      -23.9975        0.7500");
    EXPECT_EQ(profile[3], "       10.1500       99.9900       90.0000      -24.9975        0.7500");
    const std::vector<std::string> ticks = Ticks();
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[2], "       29.2823     -12 (  4  0  0)   0");
}

// A: the excluded points become zero in the engine's profile, the curve is closed at zero at the
// region's borders, and the reflections carry the level 10 - phase; nothing at all is written
// when the largest intensity does not exceed the smallest background.
TEST_F(Plot_Pairs, FreeFormatOfCodeFour) {
    Write_Plot_Pair_A(1, 3, 1.0f, 1.0f);
    EXPECT_FALSE(fs::exists(dir_ / "garnet.pl1"));
    EXPECT_FALSE(fs::exists(dir_ / "garnet.pl2"));
    Write_Plot_Pair_A(1, 3, 1.0f, 99.99f);
    for (int i : {3, 4}) {
        EXPECT_EQ(Point_Arrays.Y(i, 1), 0.0f) << i;
        EXPECT_EQ(Point_Arrays.YC(i, 1), 0.0f) << i;
    }
    EXPECT_EQ(Point_Arrays.Y(5, 1), 45.0f);
    std::vector<std::vector<float>> rows;
    for (const std::string& line : Profile()) {
        std::istringstream in(line);
        std::vector<float> row;
        for (float v; in >> v;) row.push_back(v);
        rows.push_back(row);
    }
    // The lower border 10.1 - 0.05 follows the points whose tenths are those of 10.05; the upper
    // border 10.15 + 0.05 the points whose tenths are those of 10.15.
    ASSERT_EQ(rows.size(), 9u + 4u);
    const std::vector<float> point3 = {10.1f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(rows[4], point3);
    for (int k : {1, 3}) {
        ASSERT_EQ(rows[k].size(), 4u);
        EXPECT_NEAR(rows[k][0], 10.05f, 1.0e-5f);
        EXPECT_EQ(rows[k][1], 0.0f);
    }
    for (int k : {5, 7}) {
        ASSERT_EQ(rows[k].size(), 4u);
        EXPECT_NEAR(rows[k][0], 10.2f, 1.0e-5f);
    }
    const std::vector<float> point1 = {10.0f, 10.5f, 9.5f, 1.0f};
    EXPECT_EQ(rows[0], point1);
    const std::vector<std::string> ticks = Ticks();
    ASSERT_EQ(ticks.size(), 3u);
    std::istringstream third(ticks[2]);
    float position, level, height;
    third >> position >> level >> height;
    EXPECT_NEAR(position, 29.2823f, 1.0e-4f);
    EXPECT_EQ(level, 7.0f);
    EXPECT_FLOAT_EQ(height, 0.8f);
}

// Several patterns name the pair with the pattern number.
TEST_F(Plot_Pairs, PatternNumberInTheNamesOfAMultiPatternJob) {
    Dimensions.Number_of_Patterns = 2;
    Write_Plot_Pair_C(1, 3, 1.0f, 99.99f);
    EXPECT_TRUE(fs::exists(dir_ / "garnet_1.pl1"));
    EXPECT_TRUE(fs::exists(dir_ / "garnet_1.pl2"));
    Dimensions.Number_of_Patterns = 1;
}

}  // namespace

namespace {

// The Grace project of the small job: 448 lines of settings, then the three profile sets and the
// ticks at 2theta + Zero + SyCos cos(theta) + SySin sin(2theta) of the stored single-precision
// positions. Point 3 lies on an excluded region's limits: it is left out of the sets, and its
// difference counts for the lowest value as -Imax/4.
TEST_F(Prf_File, GraceProjectOfASmallJob) {
    Pattern_Block.Excl_Low(1, 1) = Pattern_Block.Excl_High(1, 1) = Point_Arrays.TXV(3, 1);
    Write_Grace_Project(1, 3, 99.99f, 9);
    const std::vector<std::string> lines = Lines(File_Text(dir_ / "garnet.agr"));
    ASSERT_EQ(lines.size(), 448u + 3u * (2u + 8u) + 2u + 3u);
    EXPECT_EQ(lines[0], "# Grace project file");
    EXPECT_EQ(lines[6], "@link page off ");
    EXPECT_EQ(lines[7], "@map font 0 to \"Times-Roman\", \"Times-Roman\"  ");
    EXPECT_EQ(lines[36], "@map color 15 to (0, 139, 0), \"green4\"");
    EXPECT_EQ(lines[37], "@reference date 0      ");
    const std::regex stamp(
        "@timestamp def  \"    Date: [0-3][0-9]/[01][0-9]/[0-9]{4}  Time: "
        "[0-2][0-9]:[0-5][0-9]:[0-5][0-9][.][0-9]{3}\" ");
    EXPECT_TRUE(std::regex_match(lines[56], stamp)) << lines[56];
    EXPECT_EQ(lines[64], "@r1 off");
    EXPECT_EQ(lines[69], "@r1 color 1 ");
    EXPECT_EQ(lines[101], "@g0 fixedpoint prec 6, 6             ");
    EXPECT_EQ(lines[102], "@with g0");
    const std::vector<std::string> world = {
        "@    world xmin       10.00000", "@    world xmax       10.40000",
        "@    world ymin         -25.00", "@    world ymax          99.99"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 103, lines.begin() + 107), world);
    EXPECT_EQ(lines[113], "@    title \"  garnet \" ");
    EXPECT_EQ(lines[125], "@    xaxis  on");
    EXPECT_EQ(lines[132], "@    xaxis  label \"2Theta (degrees)\"");
    EXPECT_EQ(lines[140], "@    xaxis  tick major      10");
    EXPECT_EQ(lines[175], "@    xaxis  tick spec type none");
    EXPECT_EQ(lines[176 + 7], "@    yaxis  label \"Intensity (a. u.)\"");
    EXPECT_EQ(lines[176 + 15], "@    yaxis  tick major     100");
    EXPECT_EQ(lines[227], "@    altxaxis  off");
    EXPECT_EQ(lines[252], "@    s0 hidden false");
    EXPECT_EQ(lines[252 + 49 + 1], "@    s1 type xy ");
    EXPECT_EQ(lines[252 + 3 * 49 + 10], "@    s3 symbol char 124");
    EXPECT_EQ(lines[447], "@    s3 legend  \"Bragg Pos.\"");
    const std::vector<std::string> observed = {
        "@target G0.S0", "@type xy", "    10.00000     10.5000", "    10.05000     20.2500",
        "    10.15000     99.9900"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 448, lines.begin() + 453), observed);
    EXPECT_EQ(lines[458], "@target G0.S1");
    EXPECT_EQ(lines[470], "    10.00000    -23.9975");
    const std::vector<std::string> ticks = {"@target G0.S3", "@type xy", "    17.86268         0",
                                            "    20.63258         0", "    29.28229         0"};
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), ticks);
}

// The y spacing doubles while ten or more major ticks would span Imax - Dmin; a time-of-flight
// pattern starts its x spacing at 500 and doubles it the same way.
TEST_F(Prf_File, GraceTickSpacings) {
    struct Case {
        int uni;
        float imax, lowest_y, first_x, last_x;
        std::string x_major, y_major;
    };
    for (const Case& c : {Case{0, 5000.0f, -1500.0f, 10.0f, 10.4f, "      10", "    1000"},
                          Case{0, 5000.0f, -4000.0f, 10.0f, 10.4f, "      10", "    1000"},
                          Case{0, 5000.0f, -4500.0f, 10.0f, 10.4f, "      10", "    2000"},
                          Case{1, 5000.0f, -1500.0f, 1000.0f, 20000.0f, "    4000", "    1000"}}) {
        Pattern_Block.Uni(1) = c.uni;
        Pattern_Block.Nex(1) = 0;
        // Dmin is point 1's Y - YC - Imax/4.
        for (int i = 1; i <= 9; ++i) {
            Point_Arrays.Y(i, 1) = Point_Arrays.YC(i, 1) = 0.0f;
            Point_Arrays.TXV(i, 1) = c.first_x + (c.last_x - c.first_x) * (i - 1) / 8.0f;
        }
        Point_Arrays.YC(1, 1) = -(c.lowest_y + 0.25f * c.imax);
        Write_Grace_Project(1, 3, c.imax, 9);
        const std::vector<std::string> lines = Lines(File_Text(dir_ / "garnet.agr"));
        ASSERT_GT(lines.size(), 191u);
        EXPECT_EQ(lines[140], "@    xaxis  tick major" + c.x_major) << c.lowest_y;
        EXPECT_EQ(lines[191], "@    yaxis  tick major" + c.y_major) << c.lowest_y;
    }
    Dimensions.Number_of_Patterns = 2;
    Write_Grace_Project(1, 3, 100.0f, 9);
    EXPECT_TRUE(fs::exists(dir_ / "garnet_1.agr"));
    Dimensions.Number_of_Patterns = 1;
}

}  // namespace
