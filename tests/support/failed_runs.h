// Test helper for the rule every console program follows: a run that fails leaves every file it
// found as it was. A scratch folder whose path holds dots (as users' folders often do), a
// snapshot of what a folder holds, and the numbers no reader may take without a word.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/console_files.h"

namespace failed_runs {

// A fresh folder ".../run.v2/job.d" that the test works in.
class Dotted_Folder {
  public:
    std::filesystem::path path() const { return std::filesystem::current_path(); }

  private:
    console_test::Scratch_Directory scratch_{"run.v2/job.d"};
};

// Every file of the folder (not below it) with its bytes.
inline std::map<std::string, std::string> Snapshot(
    const std::filesystem::path& folder = std::filesystem::current_path()) {
    return console_test::Folder_Files(folder);
}

// The names of the files that differ between two snapshots (made, changed or gone).
inline std::vector<std::string> Differences(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second != bytes) names.push_back(name);
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) names.push_back(name + " (gone)");
    return names;
}

// The files of the folder that differ from `before`, the job's input (which the test rewrites
// between runs) left out.
inline std::vector<std::string> Changed_Outputs(const std::map<std::string, std::string>& before,
                                                const std::string& input) {
    auto now = Snapshot();
    now.erase(input);
    auto then = before;
    then.erase(input);
    return Differences(then, now);
}

// Numbers that are never usable where a finite number of sensible size is read, and those that
// are not where a count or a size is read.
inline const std::vector<std::string> Non_Finite = {"NaN", "Inf", "-Inf", "1e400"};
inline const std::vector<std::string> Beyond_Int = {"2147483648", "-2147483649"};

// The CPU seconds the test's process has used since the clock was made: what a refused run
// costs, which its test bounds. A run the test makes in its own process is timed by its CPU
// time, not by the clock on the wall, which on a machine busy with other work runs many times
// faster than a sound run's work.
class Cpu_Stopwatch {
  public:
    double seconds() const { return now() - start_; }

  private:
    static double now() {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    double start_ = now();
};

}  // namespace failed_runs
