// Parameter limits: the clamp at the first slot of a cycle, the later slots of the same
// parameter, the out-of-limits list and its listing lines.

#include "engine/reports/limits_shift.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using namespace engine;

class Limits : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::Close_All_Units();
        Deallocate_Refinement_Arrays();
        Dimensions = {1, 100, 50, 10, 10};
        Allocate_Refinement_Arrays();
        Reset_Job_Defaults();
        auto& pa = Parameter_Arrays;
        pa.NUMPAR(1) = 1;
        pa.VLIM1(1) = 0.0f;
        pa.VLIM2(1) = 1.0f;
        dir_ = fs::temp_directory_path() /
               ("marlinde_limits_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        rt::Close_All_Units();
        Deallocate_Refinement_Arrays();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<std::string> Lines(const fs::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    fs::path dir_;
};

struct Limit_Case {
    float value, shift, multiplier;
    float expected;
    int listed;  // JPOUT(1), 0 when nothing is listed
};

TEST_F(Limits, FirstSlotIsClampedToTheLimitItCrosses) {
    const Limit_Case cases[] = {
        {0.9f, 0.3f, 1.0f, 1.0f, 1},    // crosses the upper limit
        {0.2f, -0.5f, 1.0f, 0.0f, -1},  // crosses the lower limit
        {0.9f, 0.1f, 1.0f, 1.0f, 0},    // lands on a limit: accepted, not listed
        {0.5f, 0.2f, 1.0f, 0.7f, 0},    // inside
    };
    for (const Limit_Case& c : cases) {
        Parameter_Arrays.IANA(1) = 0;
        Parameter_Arrays.JPOUT(1) = 0;
        float v = c.value;
        int count = 0;
        Apply_Limited_Shift(v, c.shift, c.multiplier, 1, count);
        EXPECT_NEAR(v, c.expected, 1.0e-6f) << c.value << " + " << c.shift;
        EXPECT_EQ(count, c.listed != 0 ? 1 : 0);
        EXPECT_EQ(Parameter_Arrays.JPOUT(1), c.listed);
        EXPECT_EQ(Parameter_Arrays.IANA(1), 1);
    }
}

TEST_F(Limits, LaterSlotsMoveByTheAppliedParameterShiftTimesTheirOwnMultiplier) {
    // Parameter shift 0.3 carried with multiplier 1: clamped to 1.0, applied 0.1. A second slot
    // with multiplier -1 moves by -0.1 and is not tested.
    int count = 0;
    float first = 0.9f, second = 0.4f;
    Apply_Limited_Shift(first, 0.3f, 1.0f, 1, count);
    Apply_Limited_Shift(second, -0.3f, -1.0f, 1, count);
    EXPECT_NEAR(first, 1.0f, 1.0e-6f);
    EXPECT_NEAR(second, 0.3f, 1.0e-6f);
    EXPECT_EQ(count, 1);

    // A first slot with multiplier 0.5: the parameter's own shift 0.6 is cut to 0.2 at the
    // limit; a slot with multiplier 2 then moves by 0.4, not by 0.5 x 2 x 0.2.
    Parameter_Arrays.IANA(1) = 0;
    count = 0;
    first = 0.9f;
    second = 0.0f;
    Apply_Limited_Shift(first, 0.5f * 0.6f, 0.5f, 1, count);
    Apply_Limited_Shift(second, 2.0f * 0.6f, 2.0f, 1, count);
    EXPECT_NEAR(first, 1.0f, 1.0e-6f);
    EXPECT_NEAR(second, 0.4f, 1.0e-6f);
}

TEST_F(Limits, ParameterWithoutLimitsTakesItsShift) {
    int count = 0;
    float v = 5.0f;
    Apply_Limited_Shift(v, 2.0f, 1.0f, 2, count);
    EXPECT_FLOAT_EQ(v, 7.0f);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Parameter_Arrays.IANA(2), 0);
}

TEST_F(Limits, OutOfLimitsListGoesToTheListingAndInTheFinalCycleToTheSummary) {
    rt::Open_Unit(7, (dir_ / "job.out").string(),
                  {rt::File_Status::Replace, rt::File_Action::Write});
    rt::Open_Unit(8, (dir_ / "job.sum").string(),
                  {rt::File_Status::Replace, rt::File_Action::Write});
    int count = 0;
    float v = 0.9f;
    Apply_Limited_Shift(v, 0.3f, 1.0f, 1, count);
    Report_Out_Of_Limits(false, count, 1);
    rt::Close_Unit(7);
    rt::Close_Unit(8);
    const std::vector<std::string> expected = {
        "", " => WARNING!! the following parameters have gone out of limits!", "",
        "  -> Parameter no.:   1 Fixed to:     1.0000", " "};
    EXPECT_EQ(Lines(dir_ / "job.out"), expected);
    EXPECT_TRUE(Lines(dir_ / "job.sum").empty());
}

}  // namespace
