// The limits on a child a test runs (support/child_limits.h): a child that waits, using no CPU,
// is not ended by its CPU limit however long it waits inside the guard; one that spins is ended
// at its CPU limit, long before its guard; one that waits past the guard is ended there. Each
// limit is a second or two, so that the checks stay short.

#include "support/child_limits.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using child_limits::Limits;

// A child with the CPU limit that runs `body` and exits with status 0.
template <class Body>
pid_t Start_Child(const Limits& limits, Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child_limits::Limit_Cpu_Time(limits.cpu_seconds);
        body();
        ::_exit(0);
    }
    return pid;
}

// A loop without end that the compiler keeps.
volatile unsigned long Spin_Sink = 0;
[[noreturn]] void Spin() {
    for (unsigned long k = 0;; ++k) Spin_Sink = k;
}

double Seconds_Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A busy machine: the child's wall time runs past its CPU limit while it waits; the CPU limit
// does not end it, and it ends by itself inside the guard.
TEST(Child_Limits, AChildThatWaitsIsNotEndedByItsCpuLimit) {
    const Limits limits{1, 60};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid =
        Start_Child(limits, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2500)); });
    ASSERT_GT(pid, 0);
    const child_limits::Ending end = child_limits::Wait(pid, limits);
    EXPECT_TRUE(end.exited()) << end.note(limits);
    EXPECT_EQ(end.exit_status(), 0);
    EXPECT_FALSE(end.cpu_limit_reached(limits));
    EXPECT_GE(Seconds_Since(start), 2.4);
    EXPECT_LT(end.cpu_seconds, 0.5);
}

// A loop without end is ended by the kernel once it has used its CPU second, with the note that
// says so, well before its guard.
TEST(Child_Limits, AChildThatSpinsIsEndedAtItsCpuLimit) {
    const Limits limits{1, 120};
    const pid_t pid = Start_Child(limits, [] { Spin(); });
    ASSERT_GT(pid, 0);
    const child_limits::Ending end = child_limits::Wait(pid, limits);
    EXPECT_FALSE(end.exited());
    EXPECT_TRUE(end.cpu_limit_reached(limits));
    EXPECT_FALSE(end.guard_passed);
    EXPECT_EQ(WTERMSIG(end.wait_status), SIGXCPU);
    // The kernel counts the limit by its ticks, the usage a little differently: near 1 s.
    EXPECT_GE(end.cpu_seconds, 0.8);
    EXPECT_LT(end.cpu_seconds, 2.5);
    EXPECT_EQ(end.note(limits), "it used up its 1 s of CPU time");
}

// A child that waits past the guard (a hang that uses no CPU) is killed there, and the note
// says how long it ran.
TEST(Child_Limits, AChildStillWaitingAtItsGuardIsEnded) {
    const Limits limits{5, 1};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Start_Child(limits, [] { ::pause(); });
    ASSERT_GT(pid, 0);
    const child_limits::Ending end = child_limits::Wait(pid, limits);
    EXPECT_TRUE(end.guard_passed);
    EXPECT_FALSE(end.exited());
    EXPECT_FALSE(end.cpu_limit_reached(limits));
    EXPECT_GE(Seconds_Since(start), 0.95);
    EXPECT_EQ(
        end.note(limits).rfind("it was still running after 1 s on the clock, having used 0.", 0),
        0u)
        << end.note(limits);
}

// A child that catches SIGXCPU is killed at the hard limit, a second on.
TEST(Child_Limits, AChildThatCatchesTheSignalIsKilledASecondLater) {
    const Limits limits{1, 120};
    const pid_t pid = Start_Child(limits, [] {
        ::signal(SIGXCPU, SIG_IGN);
        Spin();
    });
    ASSERT_GT(pid, 0);
    const child_limits::Ending end = child_limits::Wait(pid, limits);
    EXPECT_TRUE(end.cpu_limit_reached(limits));
    EXPECT_EQ(WTERMSIG(end.wait_status), SIGKILL);
    EXPECT_GE(end.cpu_seconds, 1.7);
    EXPECT_LT(end.cpu_seconds, 3.5);
}

// The CPU time of a process the test did not start with a limit, read from /proc: a spinning
// child's grows as it runs, a waiting one's stays near 0, and a process that is gone has none.
TEST(Child_Limits, TheCpuTimeOfARunningProcessIsRead) {
    const Limits limits{5, 30};
    const pid_t spinning = Start_Child(limits, [] { Spin(); });
    const pid_t waiting = Start_Child(limits, [] { ::pause(); });
    ASSERT_GT(spinning, 0);
    ASSERT_GT(waiting, 0);
    const auto start = std::chrono::steady_clock::now();
    while (child_limits::Cpu_Seconds_Of(spinning) < 0.5 && Seconds_Since(start) < 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(child_limits::Cpu_Seconds_Of(spinning), 0.5);
    EXPECT_GE(child_limits::Cpu_Seconds_Of(waiting), 0.0);
    EXPECT_LT(child_limits::Cpu_Seconds_Of(waiting), 0.2);
    ::kill(spinning, SIGKILL);
    ::kill(waiting, SIGKILL);
    const child_limits::Ending spun = child_limits::Reap(spinning);
    child_limits::Reap(waiting);
    EXPECT_GE(spun.cpu_seconds, 0.5);
    EXPECT_FALSE(spun.cpu_limit_reached(limits));  // killed by the test, well inside its limit
    EXPECT_EQ(child_limits::Cpu_Seconds_Of(spinning), -1.0);
}

}  // namespace
