// A run whose outputs did not all reach the disk ends as a failure that names the files: a
// listing or summary on a full device, a control file that could not be replaced.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "simulation_job.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

void Name_Job(const char* code) {
    Run_File_Names(0) = code;
    Run_File_Names(1) = code;
    Data_File_Extensions(1).clear();
    Engine_Error = false;
}

// The message of the stop, or "no stop".
std::string Run_And_Catch() {
    try {
        Run_Job(0);
    } catch (const Run_Stop& stop) {
        return stop.what();
    }
    return "no stop";
}

TEST(Run_Outcome, SummaryOnAFullDeviceFailsTheRun) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    console_test::Write_File("sim.zid", cycle_test::Simulation_Job);
    fs::create_symlink("/dev/full", "sim.sum");
    Name_Job("sim");
    EXPECT_EQ(Run_And_Catch(), " The run's output files are incomplete");
    EXPECT_NE(console.text().find(" => Error writing file: sim.sum\n"), std::string::npos)
        << console.text();
    EXPECT_EQ(console.text().find("sim.out"), std::string::npos);
}

TEST(Run_Outcome, ControlFileThatCannotBeReplacedFailsTheRun) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::string job = cycle_test::Simulation_Job;
    const std::string switches = "   0   0   1   0   0   0";
    job.replace(job.find(switches), switches.size(), "   0   0   1   0   1   0");
    console_test::Write_File("sim.zid", job);
    // The previous control file cannot be kept: its backup's name is taken by a directory.
    fs::create_directory("sim.bak");
    Name_Job("sim");
    EXPECT_EQ(Run_And_Catch(), " The run's output files are incomplete");
    EXPECT_NE(console.text().find(" => The refined control file was not written: sim.zid"),
              std::string::npos)
        << console.text();
    EXPECT_EQ(console_test::Read_File("sim.zid"), job);

    // The same job with a free backup name ends normally and rewrites the file.
    fs::remove("sim.bak");
    Name_Job("sim");
    EXPECT_EQ(Run_And_Catch(), "no stop") << console.text();
    EXPECT_EQ(console_test::Read_File("sim.bak"), job);
}

}  // namespace

namespace {

// A second run of a job that another run holds is refused and touches none of its files; the
// first run's lock goes when it ends.
TEST(Run_Outcome, ARunOfAJobThatAnotherRunHoldsIsRefused) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    console_test::Write_File("sim.zid", cycle_test::Simulation_Job);
    // Another process's run, as far as the lock can tell: its own descriptor of the file.
    const int other = ::open("sim.lock", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    Name_Job("sim");
    EXPECT_EQ(Run_And_Catch(),
              " => Another run has the job sim (its lock file sim.lock is held): this run stops");
    EXPECT_FALSE(fs::exists("sim.out"));
    ::close(other);

    Name_Job("sim");
    EXPECT_EQ(Run_And_Catch(), "no stop") << console.text();
    EXPECT_TRUE(fs::exists("sim.out"));
    EXPECT_FALSE(fs::exists("sim.lock"));
}

}  // namespace

namespace {

// A lock that cannot be made leaves the job open to a second run: the run stops before it
// opens a file, and says why.
TEST(Run_Outcome, ARunWhoseLockCannotBeMadeStops) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    console_test::Write_File("sim.zid", cycle_test::Simulation_Job);
    fs::create_directory("sim.lock");
    Name_Job("sim");
    EXPECT_EQ(Run_And_Catch(),
              " => The lock file sim.lock of the job cannot be made (Is a directory): this run "
              "stops");
    EXPECT_FALSE(fs::exists("sim.out"));
    EXPECT_TRUE(fs::is_directory("sim.lock"));
    EXPECT_EQ(console_test::Read_File("sim.zid"), cycle_test::Simulation_Job);
}

}  // namespace
