// The calculated-pattern file in block layout: a small refined job checked line by line against
// the layout, and the columns the driver writes against the engine's arrays.

#include "engine/output/prf_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/output/final_output.h"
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
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("prf_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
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
            pa.Y(i, 1) = y[i - 1];
            pa.YC(i, 1) = yc[i - 1];
            pa.BK(i, 1) = 1.0f;
        }
        auto& ra = Reflection_Arrays;
        const int codes[] = {Code(2, 1, 1, 1, 1), Code(2, 2, 0, 1, 1), Code(4, 0, 0, 2, 1)};
        const float positions[] = {17.85f, 20.62f, 29.27f};
        for (int j = 1; j <= 3; ++j) {
            ra.IREFS(j, 1) = codes[j - 1];
            ra.REFS(j, 2, 1) = positions[j - 1];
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
        if (c.imax >= 1.0e6f) {
            EXPECT_EQ(lines[5].substr(8, 7), "*******");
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
