/*
 * Runs Get_Job_Description on short arrays of keyword lines and checks the job record it fills:
 * title, phases, patterns, commands and the limits derived for each pattern. Limits in
 * sin(theta)/lambda, Q and d describe one span, linked by d = 0.5 / stl and Q = 4 pi stl, so the
 * low end of one is the high end of d.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "formats/formats_job.h"
#include "formats_test_support.h"
#include "numerics/findfmt.h"

using namespace quarnel;
using formats_test::Lines_Of;

namespace {

constexpr double Pi = 3.14159265358979;

TEST(Job_Description, Defaults_Without_Job_Lines) {
    Job_Description job;
    Get_Job_Description(Lines_Of({"cell 5 5 5 90 90 90"}), 1, 1, job);
    EXPECT_EQ(job.Title, " General Job: Quarnel");
    ASSERT_EQ(job.Num_Phases, 1);
    ASSERT_EQ(job.Num_Patterns, 1);
    EXPECT_EQ(job.Num_Cmd, 0);
    EXPECT_EQ(job.Phas_Nam(1), job.Title);
    EXPECT_EQ(job.Pat_Type(1), "XRAY_2THE");
    EXPECT_FLOAT_EQ(job.Lambda(1)(2), 1.5405f);
    // The default 2theta limit of 120 degrees gives theta = 60, hence Pi / 3.
    const double stl = std::sin(Pi / 3) / 1.5405;  // 0.56217
    EXPECT_NEAR(job.Range_Stl(1)(2), stl, 1e-5);
    EXPECT_NEAR(job.Range_Q(1)(2), 4 * Pi * stl, 1e-4);
    EXPECT_NEAR(job.Range_D(1)(1), 0.5 / stl, 1e-5);
    // The 2theta range starts at zero, where the sine vanishes and d has no upper bound.
    EXPECT_TRUE(std::isinf(job.Range_D(1)(2)));
    EXPECT_FLOAT_EQ(job.Range_2theta(1)(2), 120.0f);
}

TEST(Job_Description, Pattern_Kinds_Phases_And_Commands) {
    const auto lines =
        Lines_Of({"title a job in lower case", "PHASE_1 First Phase", "Phase_2 second",
                  "phase_3 third", "PATT_1 NEUT_TOF 5000 0 1000 20000 0",
                  "PATT_2 XRAY_2THE 1.5406 1.5444 0.5 10 150", "CMDL_1 Run It Now"});
    Job_Description job;
    Get_Job_Description(lines, 1, lines.size(), job);
    // The title comes back in capitals, while phase names and commands keep their case.
    EXPECT_EQ(job.Title, "A JOB IN LOWER CASE");
    ASSERT_EQ(job.Num_Phases, 3);
    ASSERT_EQ(job.Num_Patterns, 2);
    EXPECT_EQ(job.Phas_Nam(1), "First Phase");
    EXPECT_EQ(job.Phas_Nam(3), "third");
    ASSERT_EQ(job.Num_Cmd, 1);
    EXPECT_EQ(job.Cmd(1), "Run It Now");
    EXPECT_EQ(job.Pat_Type(1), "NEUT_TOF");
    EXPECT_FLOAT_EQ(job.Dtt1(1), 5000.0f);
    // Without a quadratic term d = tof / dtt1: 1000 / 5000 = 0.2 and 20000 / 5000 = 4; stl then
    // runs from 0.5 / 4 to 0.5 / 0.2.
    EXPECT_NEAR(job.Range_D(1)(1), 0.2, 1e-6);
    EXPECT_NEAR(job.Range_D(1)(2), 4.0, 1e-6);
    EXPECT_NEAR(job.Range_Stl(1)(1), 0.125, 1e-6);
    EXPECT_NEAR(job.Range_Stl(1)(2), 2.5, 1e-5);
    EXPECT_NEAR(job.Range_Stl(2)(1), std::sin(5 * Pi / 180) / 1.5406, 1e-6);
    // The upper limit takes the second wavelength, the lower one the first.
    EXPECT_NEAR(job.Range_Stl(2)(2), std::sin(75 * Pi / 180) / 1.5444, 1e-6);
    EXPECT_FLOAT_EQ(job.Ratio(2), 0.5f);
    EXPECT_NEAR(job.Range_D(2)(2), 0.5 * 1.5406 / std::sin(5 * Pi / 180), 1e-3);
}

TEST(Job_Description, Edge_Ranges_And_Unreadable_Pattern) {
    Job_Description job;
    Get_Job_Description(Lines_Of({"PATT_1 NEUT_TOF 5000 0 30000 1000 0"}), 1, 1, job);
    // An upper limit below the lower one is replaced by twice the lower, 2 * 30000.
    EXPECT_FLOAT_EQ(job.Range_Tof(1)(2), 60000.0f);
    // With a quadratic term: tof = dtt1 d + dtt2 d^2 at d = 2 gives 10000 + 40 = 10040.
    Get_Job_Description(Lines_Of({"PATT_1 NEUT_TOF 5000 10 10040 20000 0"}), 1, 1, job);
    EXPECT_NEAR(job.Range_D(1)(1), 2.0, 1e-4);
    Get_Job_Description(Lines_Of({"PATT_1 XRAY_ENER 0 0 0 0 0"}), 1, 1, job);
    EXPECT_FLOAT_EQ(job.Dtt1(1), 12.4f);
    EXPECT_FLOAT_EQ(job.Range_Energy(1)(1), 0.0f);
    EXPECT_FLOAT_EQ(job.Range_Energy(1)(2), 0.0f);
    // Zero energies stay zero in Range_Energy, yet the d limits are finite: 12.4 / 2 and 12.4 *
    // 100.
    EXPECT_NEAR(job.Range_D(1)(1), 6.2, 1e-5);
    EXPECT_NEAR(job.Range_D(1)(2), 1240.0, 1e-2);
    Get_Job_Description(Lines_Of({"PATT_1 ELECTRONS 1 2 3 4 5"}), 1, 1, job);
    EXPECT_EQ(job.Pat_Type(1), "ELECTRONS");
    // An unknown pattern type keeps its name but gets zero limits, with nothing left from the
    // previous call on the same job.
    EXPECT_FLOAT_EQ(job.Range_Stl(1)(2), 0.0f);

    Get_Job_Description(Lines_Of({"PHASE_1 a", "PATT_1 XRAY_2THE 1.54 x 0 10 20", "CMDL go"}), 1, 3,
                        job);
    // The x among the numbers is reported through FindFMT_Error_Code; the command is counted, but
    // its text and the phase name stay empty.
    EXPECT_NE(FindFMT_Error_Code, 0);
    EXPECT_EQ(job.Num_Cmd, 1);
    EXPECT_EQ(job.Cmd(1), "");
    EXPECT_EQ(job.Phas_Nam(1), "");
}

}  // namespace
