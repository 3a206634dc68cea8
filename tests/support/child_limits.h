#pragma once
// The limits on a program a test runs as a child process. What tells a program stuck in a loop
// from one at work is the CPU time it has used, not the time on the wall clock: on a machine
// busy with other work (the rest of the suite beside it, other jobs) a program that is working
// may take many times its CPU time to end, and a wall-clock limit fails a test whose program is
// sound. So the limit is on the child's CPU time, which the kernel keeps (RLIMIT_CPU, set in the
// child between fork and exec): SIGXCPU once it is used up, SIGKILL a second later for a program
// that catches that. Beside it, a wall-clock guard several times larger ends a child that waits
// without end using no CPU (a read of a pipe no one writes, a lock), so that such a hang fails
// its test rather than running into the test's own limit.

#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace child_limits {

// The CPU seconds a child may use, and the wall-clock seconds after which it is taken for hung.
struct Limits {
    int cpu_seconds;
    int guard_seconds;
};

// The limit CTest gives a test (scripts/test, --timeout 300; the per-test TIMEOUT properties of
// cmake/Marlinde.cmake, for the shuffled runs and the installation from a clone, are larger). A guard stays inside it, so that a hang is said by the test
// that met it rather than cut off by CTest without a word.
constexpr int CTest_Test_Limit = 300;

// A limit on the CPU time with its guard: four times the limit, so that a machine with four
// times as many runs as cores still ends a working child inside it; at least a minute, for a
// short run on a machine that is slow to start programs; and inside CTest's limit.
constexpr Limits For_Cpu(int cpu_seconds) {
    return {cpu_seconds, std::clamp(4 * cpu_seconds, 60, CTest_Test_Limit - 20)};
}

// In the child, between fork and exec (calls that are safe there only): the limit on its CPU
// time, with SIGXCPU's default action (ending the program) whatever the test process had.
inline void Limit_Cpu_Time(int cpu_seconds) noexcept {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGXCPU, &action, nullptr);
    const rlimit limit{static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds) + 1};
    ::setrlimit(RLIMIT_CPU, &limit);
}

// The CPU seconds (user and system) a running process has used so far, from /proc; -1 when it
// is gone. For a process the test did not start itself (one that a program it runs starts),
// whose limit it cannot set.
inline double Cpu_Seconds_Of(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat) return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The name in parentheses may hold blanks: the fields are counted after its last ')'.
    const char* at = read ? std::strrchr(line, ')') : nullptr;
    if (!at) return -1;
    unsigned long user = 0, system = 0;
    // Fields 3 (the state) to 13 are skipped; 14 and 15 are the user and system ticks.
    if (std::sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) != 2)
        return -1;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The wall-clock guard of a child, from its start.
class Guard {
  public:
    explicit Guard(int seconds)
        : end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }
    // What is left of it, in milliseconds (0 once it has passed), for poll().
    int milliseconds_left() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end_ - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    }

  private:
    std::chrono::steady_clock::time_point end_;
};

// How a child ended: its wait status, the CPU seconds it used (user and system) and whether the
// guard ended it.
struct Ending {
    int wait_status = 0;
    double cpu_seconds = 0;
    bool guard_passed = false;

    bool exited() const { return !guard_passed && WIFEXITED(wait_status); }
    int exit_status() const { return exited() ? WEXITSTATUS(wait_status) : -1; }
    // Ended by the kernel at the limit on its CPU time: SIGXCPU, or SIGKILL at the hard limit a
    // second on (a SIGKILL sent before the child had used its soft limit is someone else's).
    bool cpu_limit_reached(const Limits& limits) const {
        if (guard_passed || !WIFSIGNALED(wait_status)) return false;
        const int signal = WTERMSIG(wait_status);
        return signal == SIGXCPU || (signal == SIGKILL && cpu_seconds >= limits.cpu_seconds);
    }
    // Said in a test's failure: why the child did not end by itself (empty when it did).
    std::string note(const Limits& limits) const {
        if (guard_passed) {
            char used[32];
            std::snprintf(used, sizeof used, "%.1f", cpu_seconds);
            return "it was still running after " + std::to_string(limits.guard_seconds) +
                   " s on the clock, having used " + used + " s of CPU time";
        }
        if (cpu_limit_reached(limits))
            return "it used up its " + std::to_string(limits.cpu_seconds) + " s of CPU time";
        return {};
    }
};

// The wait for a child that has ended, or (blocking) ends: its status and the CPU time it used.
inline Ending Reap(pid_t pid, bool guard_passed = false) {
    Ending e;
    e.guard_passed = guard_passed;
    rusage usage{};
    while (::wait4(pid, &e.wait_status, 0, &usage) < 0 && errno == EINTR) {
    }
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    e.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return e;
}

// Waits for a child started with Limit_Cpu_Time (whose output, if any, goes where no one need
// read it), killing it (its process group as well when `group`) once the guard has passed.
inline Ending Wait(pid_t pid, const Limits& limits, bool group = false) {
    const Guard guard(limits.guard_seconds);
    for (;;) {
        // Looked at without reaping it, so that Reap gets its status with its CPU time.
        siginfo_t info{};
        const int seen =
            ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((seen == 0 && info.si_pid == pid) || (seen < 0 && errno != EINTR)) return Reap(pid);
        if (guard.passed()) {
            ::kill(group ? -pid : pid, SIGKILL);
            return Reap(pid, true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace child_limits
