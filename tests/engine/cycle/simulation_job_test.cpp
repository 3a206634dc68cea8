// A simulation job of the single-pattern form runs without any data file: its points come from
// the range of the control file, and the run computes the pattern over them.

#include "simulation_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

using namespace engine;

using cycle_test::Simulation_Job;

TEST(Simulation_Job, SinglePatternFormRunsWithoutADataFile) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    console_test::Write_File("sim.zid", Simulation_Job);
    // The front end names the data file after the job when none is given.
    Run_File_Names(0) = "sim";
    Run_File_Names(1) = "sim";
    Data_File_Extensions(1).clear();
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0)) << console.text();
    EXPECT_FALSE(std::filesystem::exists("sim.dat"));
    EXPECT_FALSE(Engine_Error);

    // int((120 - 20)/0.05 + 1.5) points at the control file's steps.
    const auto& pa = Point_Arrays;
    ASSERT_EQ(Pattern_Block.NPTS(1), 2001);
    EXPECT_FLOAT_EQ(pa.TXV(1, 1), 20.0f);
    EXPECT_NEAR(pa.TXV(2001, 1), 120.0f, 1e-3f);
    // The strongest line of NaCl for X-rays is 200: d = a/2, at 2 asin(lambda/(2 d)).
    int top = 1;
    for (int i = 1; i <= 2001; ++i)
        if (pa.YC(i, 1) > pa.YC(top, 1)) top = i;
    const double two_theta = 2.0 * std::asin(1.54056 / 5.64) * 180.0 / std::acos(-1.0);
    EXPECT_GT(pa.YC(top, 1), 0.0f);
    EXPECT_NEAR(pa.TXV(top, 1), two_theta, 0.05);
}

}  // namespace
