// Runs ganterix jobs in-process inside a scratch directory of the test, with the console
// captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ganterix.h"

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
