// Per-pattern agreement factors against sums formed by hand over a small pattern with points
// outside the Bragg range and an excluded region.

#include "engine/intensities/reliability_factors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

class Reliability : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::Close_All_Units();
        Deallocate_Refinement_Arrays();
        Dimensions = {1, 100, 50, 10, 10};
        Allocate_Refinement_Arrays();
        Reset_Job_Defaults();
        auto& pb = Pattern_Block;
        pb.NPTS(1) = 6;
        pb.Constant_Step(1) = 1;
        pb.Thmin(1) = 10.0f;
        pb.Step(1) = 1.0f;
        pb.Nex(1) = 1;
        pb.Excl_Low(1, 1) = 14.6f;  // point 6 (15 degrees)
        pb.Excl_High(1, 1) = 15.4f;
        pb.Nba(1) = 7;
        pb.Nba_Sign(1) = -1;
        const float y[6] = {110, 150, 300, 180, 95, 400}, yc[6] = {0, 45, 210, 70, 0, 10};
        const int kr[6] = {0, 1 + 50 * 1, 1 + 50 * 2, 2 + 50 * 2, 0, 50};
        for (int i = 1; i <= 6; ++i) {
            auto& pa = Point_Arrays;
            pa.TXV(i, 1) = 9.0f + i;
            pa.Y(i, 1) = y[i - 1];
            pa.YC(i, 1) = yc[i - 1];
            pa.BK(i, 1) = 100.0f;
            pa.VAR(i, 1) = y[i - 1];
            pa.KR(i, 1) = kr[i - 1];
        }
        pb.Contributing_Points(1) = 5;
        pb.Bragg_Points(1) = 3;
        Run_Controls.NCY = 5;
        Run_Controls.Num_Refined_Params = 2;
    }
    void TearDown() override { Deallocate_Refinement_Arrays(); }
};

TEST_F(Reliability, SumsOverAllAndBraggPointsFollowTheirFormulas) {
    Calc_Reliability_Factors(1, 1, 0);
    Calc_Expected_RFactors(1);
    // By hand, points 1 to 5 (6 is excluded); Bragg points 2, 3, 4.
    const double yo[5] = {110, 150, 300, 180, 95}, yc[5] = {100, 145, 310, 170, 100};
    double ydif = 0, res = 0, sumy = 0, wy2 = 0, ynet = 0, wynet2 = 0, dw = 0, dev = 0, inv = 0;
    double bydif = 0, bres = 0, bsumy = 0, bwy2 = 0, bynet = 0, bwynet2 = 0, bdw = 0, bdev = 0,
           binv = 0;
    for (int i = 0; i < 5; ++i) {
        const double r = yo[i] - yc[i], w = 1.0 / yo[i];
        const double D = yo[i] * std::log(yo[i] / yc[i]) - r;
        ydif += std::fabs(r), res += w * r * r, sumy += yo[i], wy2 += w * yo[i] * yo[i];
        ynet += yo[i] - 100, wynet2 += w * (yo[i] - 100) * (yo[i] - 100);
        dev += D, inv += 1.0 / yc[i];
        const double d = r / std::sqrt(yo[i]);
        const double dp = i > 0 ? (yo[i - 1] - yc[i - 1]) / std::sqrt(yo[i - 1]) : 0.0;
        if (i > 0) dw += (d - dp) * (d - dp);
        if (i >= 1 && i <= 3) {
            bydif += std::fabs(r), bres += w * r * r, bsumy += yo[i], bwy2 += w * yo[i] * yo[i];
            bynet += yo[i] - 100, bwynet2 += w * (yo[i] - 100) * (yo[i] - 100);
            bdev += D, binv += 1.0 / yc[i];
            // The Bragg set's runs are over its own points.
            if (i > 1) bdw += (d - dp) * (d - dp);
        }
    }
    const auto& f = Pattern_Reliability[1];
    EXPECT_NEAR(f.All.Rp, 100.0 * ydif / sumy, 1.0e-4);
    EXPECT_NEAR(f.All.Rwp, 100.0 * std::sqrt(res / wy2), 1.0e-4);
    EXPECT_NEAR(f.All.Rp_Conv, 100.0 * ydif / ynet, 1.0e-4);
    EXPECT_NEAR(f.All.Rwp_Conv, 100.0 * std::sqrt(res / wynet2), 1.0e-4);
    EXPECT_NEAR(f.All.DW, dw / res, 1.0e-5);
    EXPECT_NEAR(f.All.Deviance, 2.0 * dev, 1.0e-4);
    EXPECT_NEAR(f.All.InvYcal_Sixth, inv / 6.0, 1.0e-7);
    EXPECT_NEAR(f.Bragg.Rp, 100.0 * bydif / bsumy, 1.0e-4);
    EXPECT_NEAR(f.Bragg.Rwp, 100.0 * std::sqrt(bres / bwy2), 1.0e-4);
    EXPECT_NEAR(f.Bragg.Rp_Conv, 100.0 * bydif / bynet, 1.0e-4);
    EXPECT_NEAR(f.Bragg.Rwp_Conv, 100.0 * std::sqrt(bres / bwynet2), 1.0e-4);
    EXPECT_NEAR(f.Bragg.DW, bdw / bres, 1.0e-5);
    EXPECT_NEAR(f.Bragg.Deviance, 2.0 * bdev, 1.0e-4);
    EXPECT_NEAR(f.Bragg.InvYcal_Sixth, binv / 6.0, 1.0e-7);
    // Expected factors with P = 2 parameters on one pattern: Dof = N - P, 3 of the 5 points of
    // the all set and 1 of the 3 of the Bragg set.
    EXPECT_EQ(f.All.Dof, 3.0f);
    EXPECT_EQ(f.Bragg.Dof, 1.0f);
    EXPECT_NEAR(f.All.Rexp, 100.0 * std::sqrt(3.0 / wy2), 1.0e-4);
    EXPECT_NEAR(f.All.Chi2, res / 3.0, 1.0e-4);
    EXPECT_NEAR(f.Bragg.Rexp, 100.0 * std::sqrt(1.0 / bwy2), 1.0e-4);
    EXPECT_NEAR(f.Bragg.Chi2, bres / 1.0, 1.0e-3);
    EXPECT_FLOAT_EQ(Pattern_Block.Pattern_Chi2(1), f.All.Chi2);
    // The deviance over its expectation, the expected Durbin-Watson value and the distance of
    // chi-square from 1 in standard deviations, each set with its own N and Dof.
    EXPECT_NEAR(f.All.Dev_Star, 2.0 * dev / (inv / 6.0 + 3.0), 1.0e-5);
    EXPECT_NEAR(f.Bragg.Dev_Star, 2.0 * bdev / (binv / 6.0 + 1.0), 1.0e-5);
    EXPECT_NEAR(f.All.DW_Exp, 2.0 * (4.0 / 3.0 - 3.0902 / std::sqrt(7.0)), 1.0e-5);
    EXPECT_NEAR(f.Bragg.DW_Exp, 2.0 * (2.0 / 1.0 - 3.0902 / std::sqrt(5.0)), 1.0e-5);
    EXPECT_NEAR(f.All.N_Sigma_GoF, (res / 3.0 - 1.0) * std::sqrt(1.5), 1.0e-4);
    EXPECT_NEAR(f.Bragg.N_Sigma_GoF, (bres - 1.0) * std::sqrt(0.5), 1.0e-3);
}

// An excluded region whose upper limit lies far beyond the pattern (the largest integer, as a
// control file may give it) excludes up to the pattern's end: the same sums as a limit just
// past the last point, where an index of the limit would overflow.
TEST_F(Reliability, ALimitFarBeyondThePatternIsItsEnd) {
    for (const int constant_step : {1, 0}) {
        SCOPED_TRACE(constant_step);
        Pattern_Block.Constant_Step(1) = constant_step;
        Pattern_Block.Excl_High(1, 1) = 15.4f;
        Calc_Reliability_Factors(1, 1, 0);
        const Point_Set_Factors near_end = Pattern_Reliability[1].All;
        for (const float far : {2147483647.0f, 1.0e30f}) {
            Pattern_Block.Excl_High(1, 1) = far;
            Calc_Reliability_Factors(1, 1, 0);
            const Point_Set_Factors& f = Pattern_Reliability[1].All;
            EXPECT_EQ(f.SumYobs, near_end.SumYobs) << far;
            EXPECT_EQ(f.SumYdif, near_end.SumYdif) << far;
            EXPECT_EQ(f.Residual, near_end.Residual) << far;
        }
        // By hand, by the constant step: points 1 to 5.
        if (constant_step == 1) {
            EXPECT_FLOAT_EQ(near_end.SumYobs, 110 + 150 + 300 + 180 + 95);
        }
    }
}

TEST_F(Reliability, ScorOfTheFinalPassFollowsTheRunsOfResiduals) {
    Run_Controls.NCY = 1;
    rt::Open_Unit(7, "/dev/null", {rt::File_Status::Unknown, rt::File_Action::Write});
    rt::Open_Unit(8, "/dev/null", {rt::File_Status::Unknown, rt::File_Action::Write});
    Calc_Reliability_Factors(1, 1, 0);
    rt::Close_All_Units();
    // Bragg points 2, 3, 4 with residuals 5, -10, 10 (point 1 never enters, point 5 and 6
    // are outside): point 2 opens with r_prev 0, points 3 and 4 change sign.
    const double r[3] = {5, -10, 10}, v[3] = {150, 300, 180};
    double A = 0, S = 0, rp = 0, vp = 1;
    for (int k = 0; k < 3; ++k) {
        A += S * S;
        S = std::fabs(rp) / std::sqrt(vp);
        rp = r[k], vp = v[k];
    }
    const double bres = 25.0 / 150 + 100.0 / 300 + 100.0 / 180;
    EXPECT_NEAR(Pattern_Reliability[1].Scor, std::sqrt((A + S * S) / bres), 1.0e-5);
}

}  // namespace
