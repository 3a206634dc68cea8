/*
 * Exercises the runtime's clocks, local date, environment and command-line access, and process
 * launching against the real operating system. Timing results are bracketed by independent clock
 * readings instead of being compared with fixed durations alone. The process tests run small
 * system programs and check the returned exit code, with -1 standing for a program that could not
 * be run or was stopped. After such a failure the explanation is read from the shared
 * Process_Message, so it has to be checked before another launch.
 */
#include "numerics/runtime_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace rt = quarnel::runtime;

TEST(RuntimeSystem, CpuTimeAdvancesWithWork) {
    double t0 = rt::Cpu_Time();
    // The volatile variable forces each addition to be carried out; an optimiser could otherwise
    // drop the loop, leaving no processor time to measure.
    volatile double x = 0;
    for (int i = 0; i < 20000000; ++i) x = x + 1.0 / (i + 1);
    EXPECT_GT(rt::Cpu_Time(), t0);
}

namespace {
double Monotonic_Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec);
}
}  // namespace

// Elapsed times never run backwards, also between readings within the same second, and a pause
// measures as long as the system's monotonic clock says, taken around it: a start rounded to
// the second or read from the time of day fails both.
TEST(RuntimeSystem, ElapsedSecondsFollowTheMonotonicClock) {
    double last = rt::Elapsed_Seconds();
    EXPECT_GE(last, 0.0);
    for (int i = 0; i < 100000; ++i) {
        const double now = rt::Elapsed_Seconds();
        ASSERT_GE(now, last);
        last = now;
    }
    // The readings are nested: outer_start, start, inner_start, then the pause, then the ends in
    // the reverse order. The measured time must therefore lie between the inner and outer spans,
    // however long the pause overruns.
    const double outer_start = Monotonic_Now();
    const double start = rt::Elapsed_Seconds();
    const double inner_start = Monotonic_Now();
    ::usleep(120000);
    const double inner_end = Monotonic_Now();
    const double elapsed = rt::Elapsed_Seconds() - start;
    const double outer_end = Monotonic_Now();
    // The microsecond of slack absorbs rounding when clock readings are converted to double and
    // subtracted.
    EXPECT_GE(elapsed, inner_end - inner_start - 1.0e-6);
    EXPECT_LE(elapsed, outer_end - outer_start + 1.0e-6);
    EXPECT_GE(elapsed, 0.12 - 1.0e-6);
}

TEST(RuntimeSystem, DateTimeFieldsInRange) {
    rt::Date_Time d = rt::Local_Date_Time();
    EXPECT_GE(d.year, 2024);
    EXPECT_TRUE(d.month >= 1 && d.month <= 12);
    EXPECT_TRUE(d.day >= 1 && d.day <= 31);
    // A second of 60 is accepted because the C library's calendar time allows for a leap second.
    EXPECT_TRUE(d.hour >= 0 && d.hour <= 23 && d.minute <= 59 && d.second <= 60);
    EXPECT_TRUE(d.millisecond >= 0 && d.millisecond <= 999);
}

TEST(RuntimeSystem, EnvironmentAndArguments) {
    setenv("MARLINDE_TEST_VAR", "/opt/marlinde", 1);
    EXPECT_EQ(rt::Get_Environment("MARLINDE_TEST_VAR"), "/opt/marlinde");
    EXPECT_EQ(rt::Get_Environment("MARLINDE_SURELY_UNSET_VAR"), "");
    // The first entry is the program name and is not counted: three entries give a count of 2,
    // index 2 is the last argument, and index 3 yields an empty string.
    const char* argv[] = {"marl", "job1", "seq 1 5"};
    rt::Set_Command_Line(3, argv);
    EXPECT_EQ(rt::Command_Argument_Count(), 2);
    EXPECT_EQ(rt::Get_Command_Argument(2), "seq 1 5");
    EXPECT_EQ(rt::Get_Command_Argument(3), "");
    EXPECT_EQ(rt::Operating_System, "LINU");
}

TEST(RuntimeSystem, ProcessesStartWithoutAShell) {
    EXPECT_EQ(rt::Start_Process({"true"}, rt::Start_Mode::Hidden_Wait), 0);
    EXPECT_EQ(rt::Start_Process({"sh", "-c", "exit 3"}, rt::Start_Mode::Hidden_Wait), 3);
    // Shell metacharacters in an argument stay plain text.
    EXPECT_EQ(rt::Start_Process({"test", "a;b", "=", "a;b"}, rt::Start_Mode::Hidden_Wait), 0);
    EXPECT_EQ(rt::Start_Process({"/no/such/program"}, rt::Start_Mode::Hidden_Wait), -1);
    EXPECT_FALSE(rt::Process_Message.empty());
    EXPECT_EQ(rt::Start_Process({}, rt::Start_Mode::Shown_Wait), -1);
}

TEST(RuntimeSystem, ProcessOutputGoesToAFileWithinATimeLimit) {
    // The process number keeps test processes running at the same time from sharing one output
    // file.
    const std::string out = testing::TempDir() + "run_to_file_" + std::to_string(getpid());
    // Written in place of an older, longer content; the argument with a blank and a ';' arrives
    // as one word.
    ASSERT_EQ(rt::Run_Process_To_File({"printf", "%s|", "a b;c", "longer old text"}, out, 10), 0);
    // printf repeats its format for each argument, so the earlier run left 22 bytes and this one
    // writes 6; any remainder of the old content would show up in the comparison below.
    ASSERT_EQ(rt::Run_Process_To_File({"printf", "%s|", "a b;c"}, out, 10), 0);
    std::FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[64] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "a b;c|");
    EXPECT_EQ(rt::Run_Process_To_File({"sh", "-c", "exit 4"}, out, 10), 4);
    EXPECT_EQ(rt::Run_Process_To_File({"/no/such/program"}, out, 10), -1);
    EXPECT_EQ(rt::Run_Process_To_File({"true"}, "/no/such/dir/out", 10), -1);
    EXPECT_NE(rt::Process_Message.find("/no/such/dir/out"), std::string::npos);
    // A program that hangs is stopped at the limit.
    double t0 =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    EXPECT_EQ(rt::Run_Process_To_File({"sleep", "30"}, out, 0.3), -1);
    double t1 =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Five seconds leaves room for a slow machine around the 0.3 second limit, yet is far below
    // the 30 seconds the program would sleep.
    EXPECT_LT(t1 - t0, 5.0);
    EXPECT_NE(rt::Process_Message.find("did not end in time"), std::string::npos);
    std::remove(out.c_str());
}
