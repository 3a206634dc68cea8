// Runs ganterix jobs in-process inside a scratch directory of the test, with the console
// captured.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ganterix.h"
#include "support/child_limits.h"
#include "support/failed_runs.h"

namespace ganterix_test {

namespace fs = std::filesystem;

inline std::string Read_File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Split_Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A listing without its lines of times, which differ from run to run.
inline std::string Without_Times(const std::string& text) {
    std::string out;
    for (const std::string& line : Split_Lines(text))
        if (line.find("CALCULATION TIME") == std::string::npos &&
            line.find("TIME FOR SEARCH") == std::string::npos)
            out += line + "\n";
    return out;
}

// One solution line of a condensed-results file.
struct Solution {
    double a, b, c, alpha, beta, gamma, volume, zero, m, f;
    int n, imp;
};

inline std::vector<Solution> Solutions(const std::string& ucp) {
    std::vector<Solution> found;
    bool body = false;
    for (const std::string& line : Split_Lines(ucp)) {
        if (line.rfind("-----", 0) == 0) {
            body = true;
            continue;
        }
        if (!body) continue;
        Solution s{};
        char word[16];
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %15s %lf %lf %lf %lf %d %d", &s.a,
                        &s.b, &s.c, &s.alpha, &s.beta, &s.gamma, word, &s.volume, &s.zero, &s.m,
                        &s.f, &s.n, &s.imp) == 13)
            found.push_back(s);
    }
    return found;
}

// The program run as a user starts it: in `folder`, its console input closed, the pause at
// the end switched off, no MARLINDE; `file_size` (bytes, 0 for none) is the largest file it may
// write, as on a disk that fills up.
struct Process_Result {
    int status = -1;  // -1 when it did not end by itself
    std::string output;
    double seconds = 0;  // on the clock for a child; the CPU time of a run in the process
};

// The CPU time a run is given, with a guard on the clock for one that waits without end
// (support/child_limits.h): the jobs of the tests index in a few seconds at most.
constexpr child_limits::Limits Ganterix_Limits = child_limits::For_Cpu(60);

inline Process_Result Run_Ganterix(const std::vector<std::string>& arguments,
                                   const fs::path& folder, long file_size = 0) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[0]);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("MARLINDE_NO_PAUSE", "1", 1);
        ::unsetenv("MARLINDE");
        ::unsetenv("TERVISK");
        if (file_size > 0) {
            // A write beyond the limit then fails as on a full disk instead of ending the run.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(file_size), static_cast<rlim_t>(file_size)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        child_limits::Limit_Cpu_Time(Ganterix_Limits.cpu_seconds);
        std::vector<char*> argv{const_cast<char*>(GANTERIX_PATH)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(GANTERIX_PATH, argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    Process_Result r;
    char buffer[4096];
    const child_limits::Guard guard(Ganterix_Limits.guard_seconds);
    bool guard_passed = false;
    for (;;) {
        if (guard.passed()) {
            ::kill(pid, SIGKILL);
            guard_passed = true;
            break;
        }
        pollfd p{ends[0], POLLIN, 0};
        if (::poll(&p, 1, guard.milliseconds_left()) <= 0) continue;
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        r.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    const child_limits::Ending end = child_limits::Reap(pid, guard_passed);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = end.exit_status();
    if (const std::string note = end.note(Ganterix_Limits); !note.empty())
        r.output += "\n(ganterix did not end by itself: " + note + ")";
    return r;
}

// Every file below a folder with its content.
inline std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = Read_File(e.path());
    return files;
}

class Job_Directory : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory =
            fs::temp_directory_path() / ("ganterix_" + std::string(info->test_suite_name()) + "_" +
                                         info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        previous = fs::current_path();
        fs::current_path(directory);
        ::unsetenv("MARLINDE");
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(directory);
    }
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories((directory / name).parent_path());
        std::ofstream(directory / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) { return Read_File(directory / name); }
    // Runs the program with the arguments; returns the console output.
    std::string Run(const std::vector<std::string>& arguments) {
        ::testing::internal::CaptureStdout();
        ganterix::Main_Dichotomy_Indexing(arguments);
        return ::testing::internal::GetCapturedStdout();
    }
    fs::path directory, previous;
};

}  // namespace ganterix_test
