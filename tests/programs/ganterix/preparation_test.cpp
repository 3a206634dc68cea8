/*
 * Checks how measured lines are made ready for indexing: conversion of 2-theta to d and Q, the
 * plan for the zero shift, the setting aside of related first lines, and the reading of a job
 * file. All of it works on the global ganterix::job, whose line arrays count from 1. The tests on
 * prepared lines fill that job through Prepare_Lines, while the reading test resets the job itself
 * and lets the reader fill it from a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ganterix_test_support.h"
#include "numerics/fixed_text.h"

namespace {

constexpr double rad = 3.14159265358979323846 / 180;

// Fills the job with 2-theta lines as the reader leaves them (error 0.03 degrees each) and
// converts them.
void Prepare_Lines(const std::vector<double>& two_theta, double wave = 1.540598) {
    ganterix::Reset_Run_State();
    auto& job = ganterix::job;
    job.data_kind = 2;
    job.wavelength = static_cast<float>(wave);
    job.half_wavelength = job.wavelength / 2;
    job.n_read = job.n_search = job.n_lines = static_cast<int>(two_theta.size());
    // Element 0 of the input goes to index 1. The array d_obs holds angles only until
    // Convert_Observations replaces them by spacings; the angle is then found in tt_obs.
    for (std::size_t i = 0; i < two_theta.size(); ++i) {
        job.d_obs[i + 1] = static_cast<float>(two_theta[i]);
        job.d_err[i + 1] = 0.03f;
    }
    job.eps = 0.03f;
    job.err_max = 0.045f;
    ganterix::Convert_Observations();
}

// Bragg's law solved for the angle in degrees: d = 8 gives 2 asin(0.0963), about 11.05. A d below
// half the wavelength has no angle, and asin returns NaN.
double Two_Theta(double d, double wave = 1.540598) {
    return 2 * std::asin(wave / 2 / d) / rad;
}

TEST(Observations, ConversionOfTwoTheta) {
    Prepare_Lines({20.0, 30.0, 40.0, 50.0, 60.0});
    const auto& job = ganterix::job;
    const double d = 1.540598 / 2 / std::sin(10 * rad);
    EXPECT_NEAR(job.d_obs[1], d, 1e-5 * d);
    EXPECT_NEAR(job.q_obs[1], 1 / (d * d), 1e-6);
    // The error of 0.03 belongs to 2-theta, so theta has 0.015. Differentiating Bragg's law gives
    // d * dtheta / tan(theta), here about 0.0066 for d = 4.436; Q = 1/d^2 then gives 2 * d_err /
    // d^3.
    EXPECT_NEAR(job.d_err[1], d * (0.015 * rad) / std::tan(10 * rad), 1e-7);
    EXPECT_NEAR(job.q_err[1], 2 * job.d_err[1] / (d * d * d), 1e-8);
    EXPECT_FLOAT_EQ(job.tt_obs[1], 20.0f);
}

// Orders of one reflection measured 0.05 degrees too high: every pair gives the correction
// -0.05, and one pass applies it.
TEST(Zero_Passes, OrdersOfOneReflectionGiveTheShift) {
    // The spacings are 8/n for n = 1 to 5, so each line is an order of the first.
    Prepare_Lines({Two_Theta(8.0) + 0.05, Two_Theta(4.0) + 0.05, Two_Theta(8.0 / 3) + 0.05,
                   Two_Theta(2.0) + 0.05, Two_Theta(1.6) + 0.05});
    ganterix::job.zero_mode = 1;
    const ganterix::Zero_Plan plan = ganterix::Plan_Zero_Passes();
    EXPECT_EQ(plan.n_passes, 1);
    EXPECT_FALSE(plan.zero_failed);
    EXPECT_NEAR(plan.shift1, -0.05, 0.002);
}

TEST(Zero_Passes, NoPairGivesNoShift) {
    Prepare_Lines({21.3, 25.1, 28.7, 33.9, 35.2});
    ganterix::job.zero_mode = -1;
    const ganterix::Zero_Plan plan = ganterix::Plan_Zero_Passes();
    EXPECT_EQ(plan.n_passes, 1);
    EXPECT_TRUE(plan.zero_failed);
    EXPECT_EQ(plan.shift1, 0.0f);
}

// A second line that is an order of the first is set aside behind the lines of the search.
TEST(Line_Checks, OrdersOfTheFirstLineAreSetAside) {
    struct Case {
        double d1, d2;
        int flag;
    };
    // 10/5 is a whole number, so the second line is an order of the first and the flag is set. 9/6
    // is 1.5: both are orders of 18, the second line is still set aside, but the flag stays 0.
    for (const Case c : {Case{10.0, 5.0, 1}, Case{9.0, 6.0, 0}}) {
        Prepare_Lines({Two_Theta(c.d1), Two_Theta(c.d2), Two_Theta(4.1), Two_Theta(3.7),
                       Two_Theta(3.3), Two_Theta(2.9)});
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(ganterix::Check_First_Lines());
        ::testing::internal::GetCapturedStdout();
        const auto& job = ganterix::job;
        EXPECT_EQ(job.n_search, 5) << c.d2;
        EXPECT_EQ(job.n_lines, 6);
        EXPECT_NEAR(job.d_obs[2], 4.1, 1e-4) << c.d2;
        EXPECT_NEAR(job.d_obs[6], c.d2, 1e-4) << c.d2;
        EXPECT_EQ(job.first_line_flag, c.flag) << c.d2;
    }
}

using Reading = ganterix_test::Job_Directory;

TEST_F(Reading, HeaderLinesValuesAndOrder) {
    Write("bench.dat",
          "# from the workbench\n# second comment\n! DATA FILE: x.dat\n! INSTRM: 3\n"
          "! WAVE: 1.54056 1.54439 0.5\ntitle line\n6 2 1 0 0 0 0 0 ! N,ITYPE\n"
          "0 0 0 0 0 0 0\n0 0 0 0\n0.03 10.0 2\n"
          "30.0 100 5\n20.0 200 6\n\n25.0 300\n 7\n20.0 1 1\n35.0 5 5\n40.0 6 6\n");
    std::FILE* file = std::fopen("bench.dat", "rb");
    ASSERT_NE(file, nullptr);
    ganterix::Reset_Run_State();
    ganterix::job.input_name = "bench.dat";
    ganterix::Read_Indexing_Input(file);
    std::fclose(file);
    const auto& job = ganterix::job;
    EXPECT_EQ(job.instrument, 3);
    EXPECT_FLOAT_EQ(job.lambda1, 1.54056f);
    EXPECT_FLOAT_EQ(job.lambda2, 1.54439f);
    EXPECT_FLOAT_EQ(job.ratio, 0.5f);
    EXPECT_EQ(std::string(quarnel::Trimmed(job.title)), "title line");
    // The zero in the wavelength record selects this default; the WAVE header fills only lambda1,
    // lambda2 and ratio.
    EXPECT_FLOAT_EQ(job.wavelength, 1.540598f);
    EXPECT_FLOAT_EQ(job.a_max, 25);
    EXPECT_FLOAT_EQ(job.v_max_input, 2500);
    EXPECT_FLOAT_EQ(job.beta_max, 125);
    EXPECT_EQ(job.extra_columns, 2);
    EXPECT_EQ(job.raw_count, 6);
    EXPECT_EQ(job.n_read, 5);  // the second 20.0 is a duplicate
    const float sorted[] = {20.0f, 25.0f, 30.0f, 35.0f, 40.0f};
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(job.d_obs[i], sorted[i - 1]) << i;
    // The raw arrays keep the order of the file and its duplicates. Record 3 runs over a line end,
    // "25.0 300" and then "7", and still fills both extra columns.
    EXPECT_FLOAT_EQ(job.raw_position[1], 30.0f);
    EXPECT_FLOAT_EQ(job.column3[3], 300.0f);
    EXPECT_FLOAT_EQ(job.column4[3], 7.0f);
    EXPECT_FLOAT_EQ(job.err_max, 0.045f);
}

}  // namespace
