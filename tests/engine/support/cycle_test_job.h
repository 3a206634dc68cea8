// A small job for the tests of the profile calculation: the run-time arrays allocated for one or
// two patterns, every block at its defaults, the listing and summary on scratch files, the
// console captured, and helpers that give a phase its cell in a pattern the way the control-file
// reader and the run set-up leave it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"

namespace cycle_test {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

class Cycle_Job : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() /
                   ("marlinde_cycle_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
        console_out_ = std::tmpfile();
        rt::Set_Console_Streams(nullptr, console_out_);
        Prepare(1, 2000, 400, 60, 64);
    }
    void TearDown() override {
        rt::Close_All_Units();
        rt::Set_Console_Streams(nullptr, nullptr);
        std::fclose(console_out_);
        engine::Deallocate_Refinement_Arrays();
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }

    // A job of `patterns` patterns with the given array sizes and every block at its defaults.
    void Prepare(int patterns, int max_point, int max_reflx, int max_param, int max_overl) {
        using namespace engine;
        rt::Close_All_Units();
        Deallocate_Refinement_Arrays();
        Dimensions = {patterns, max_point, max_reflx, max_param, max_overl};
        Allocate_Refinement_Arrays();
        Reset_Job_Defaults();
        Phase_Flags.Nph = 1;
        Engine_Error = false;
        rt::Open_Unit(7, (scratch_ / "job.out").string(),
                      {rt::File_Status::Replace, rt::File_Action::Write});
        rt::Open_Unit(8, (scratch_ / "job.sum").string(),
                      {rt::File_Status::Replace, rt::File_Action::Write});
    }

    // The listing written so far.
    std::vector<std::string> Listing() {
        rt::Flush_Unit(7);
        std::ifstream in(scratch_ / "job.out");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The summary written so far.
    std::string Summary() {
        rt::Flush_Unit(8);
        std::ifstream in(scratch_ / "job.sum");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Console() {
        std::fflush(console_out_);
        std::rewind(console_out_);
        std::string s;
        for (int c; (c = std::fgetc(console_out_)) != EOF;) s += static_cast<char>(c);
        return s;
    }

    fs::path scratch_;
    std::FILE* console_out_ = nullptr;
};

// Gives the phase its cell in pattern n: the cell record (Cartesian frame "A", as the engine
// builds it), the cell of the pattern and the reciprocal-metric coefficients A .. F in slots
// 6 .. 11.
inline void Set_Phase_Cell(int phase, int n, float a, float b, float c, float alpha, float beta,
                           float gamma) {
    using namespace engine;
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics({{a, b, c}}, {{alpha, beta, gamma}}, cell, "A");
    Phase_Flags.Phase_Cell(phase) = cell;
    const float p[6] = {a, b, c, alpha, beta, gamma};
    for (int k = 1; k <= 6; ++k) Pattern_Block.Saved_Cell(phase, k, n) = p[k - 1];
    const auto& G = cell.GR;
    const float coeff[6] = {G(1, 1),        G(2, 2),        G(3, 3),
                            2.0f * G(2, 3), 2.0f * G(1, 3), 2.0f * G(1, 2)};
    for (int k = 0; k < 6; ++k) Phase_Pattern_Params.Phase_Param_Values(phase, 6 + k, n) = coeff[k];
}

// The reciprocal metric of the phase in pattern n in its quadratic-form layout (A, B, C on the
// diagonal, F, E, D above it), from slots 6 .. 11.
inline quarnel::Mat3 Metric_Of(int phase, int n) {
    const auto v = [&](int s) {
        return engine::Phase_Pattern_Params.Phase_Param_Values(phase, s, n);
    };
    quarnel::Mat3 G{};
    G(1, 1) = v(6), G(2, 2) = v(7), G(3, 3) = v(8);
    G(2, 3) = v(9), G(1, 3) = v(10), G(1, 2) = v(11);
    return G;
}

// 1/d^2 of the real indices in that metric.
inline float Inverse_D2(const quarnel::Mat3& G, const quarnel::Vec3& h) {
    return G(1, 1) * h(1) * h(1) + G(2, 2) * h(2) * h(2) + G(3, 3) * h(3) * h(3) +
           G(2, 3) * h(2) * h(3) + G(1, 3) * h(1) * h(3) + G(1, 2) * h(1) * h(2);
}

}  // namespace cycle_test
