// The normalised peak shapes of every profile code against their closed forms and identities:
// unit area, the Pearson VII values that equal codes 2 and 3, the logarithmic derivative against
// differences, the split and triple pseudo-Voigt, the numerical profile, and the stops.

#include "engine/sums/profile_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/profiles/profile_kernels.h"
#include "engine/support/cycle_test_job.h"

namespace {

using namespace engine;

class Profile_Functions : public cycle_test::Cycle_Job {
  protected:
    void SetUp() override {
        Cycle_Job::SetUp();
        Current_Peak = {};
        Current_Peak.Refl_Phase = 1;
        Current_Peak.H = 0.2f;
    }
    // Omega at Delta (x from the width of the side Delta lies in).
    float At(int code, float delta, float ref = 0.0f) {
        Engine_Current_Peak& c = Current_Peak;
        c.Delta = delta;
        const float h = code == 11 && delta > 0.0f ? c.H_Right : c.H;
        return Calc_Profile_Function(1, code, (delta / h) * (delta / h), ref);
    }
    double Area(int code, double half_range) {
        double sum = 0.0;
        const int n = 40000;
        const double d = 2.0 * half_range / n;
        for (int i = 0; i < n; ++i) sum += At(code, float(-half_range + (i + 0.5) * d)) * d;
        return sum;
    }
    void Pearson_VII(float m) {
        Shape_Work.Shape_Cur(1, 1) = m;
        Get_PearsonVII_Norm(1);
    }
};

TEST_F(Profile_Functions, PeakValuesAndLogDerivativesOfTheClosedForms) {
    EXPECT_NEAR(At(0, 0.0f), 0.93943727f / 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(Current_Peak.DLog, 2.7725887f);
    EXPECT_NEAR(At(1, 0.0f), 0.63661975f / 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(Current_Peak.DLog, 4.0f);
    // DLog is -d ln(H Omega)/dx, x = (Delta/H)^2, by a difference in x.
    Shape_Work.Shape_Cur(1, 1) = 0.35f;
    for (int code : {0, 1, 2, 3, 5}) {
        for (float u : {0.2f, 0.7f, 1.6f}) {
            const float delta = u * 0.2f, x = u * u, h = 1e-3f;
            const float f = At(code, delta);
            const float L = Current_Peak.DLog;
            const float up = Calc_Profile_Function(1, code, x + h, 0.0f);
            const float down = Calc_Profile_Function(1, code, x - h, 0.0f);
            EXPECT_NEAR(L, -(std::log(up) - std::log(down)) / (2.0 * h), 2e-3 * std::fabs(L) + 1e-4)
                << "code " << code << " u " << u;
            EXPECT_GT(f, 0.0f);
        }
    }
}

TEST_F(Profile_Functions, EveryShapeHasUnitArea) {
    Shape_Work.Shape_Cur(1, 1) = 0.4f;
    EXPECT_NEAR(Area(0, 2.0), 1.0, 1e-4);
    EXPECT_NEAR(Area(5, 400.0), 1.0, 2e-3);  // the Lorentzian tail beyond 1000 widths
    EXPECT_NEAR(Area(2, 50.0), 1.0, 1e-3);
    EXPECT_NEAR(Area(3, 400.0), 1.0, 2e-3);
    Pearson_VII(2.7f);
    EXPECT_NEAR(Area(6, 50.0), 1.0, 1e-3);
    // The split pseudo-Voigt: two halves of their own widths and mixings.
    Current_Peak.H_Right = 0.35f;
    Shape_Work.Shape_Right(1, 1) = 0.1f;
    Shape_Work.Shape_Cur(1, 1) = 0.6f;
    EXPECT_NEAR(Area(11, 400.0), 1.0, 2e-3);
}

TEST_F(Profile_Functions, PearsonVIIOfExponentTwoAndThreeHalvesIsCodesTwoAndThree) {
    for (float u : {0.0f, 0.4f, 1.3f}) {
        const float d = u * 0.2f;
        Pearson_VII(2.0f);
        const float v6 = At(6, d), L6 = Current_Peak.DLog;
        EXPECT_NEAR(v6, At(2, d), 2e-6 * v6) << u;
        EXPECT_NEAR(L6, Current_Peak.DLog, 2e-6);
        Pearson_VII(1.5f);
        const float w6 = At(6, d), M6 = Current_Peak.DLog;
        EXPECT_NEAR(w6, At(3, d), 2e-6 * w6) << u;
        EXPECT_NEAR(M6, Current_Peak.DLog, 2e-6);
    }
}

TEST_F(Profile_Functions, PearsonVIITablesAndNormalisation) {
    const auto& R = PVII_Ratio_Table();
    EXPECT_FLOAT_EQ(R[0], 0.156535f);
    EXPECT_FLOAT_EQ(R[20], 0.564190f);
    EXPECT_FLOAT_EQ(R[51], 0.949484f);
    // The published derivative table against R (psi(m) - psi(m - 1/2)), which the normalisation
    // takes: at m = 0.6 and 1.6 the nodes, and at m = 1.6 one step of the recurrence from 0.6.
    const auto& dR = PVII_Ratio_Deriv_Table();
    for (int k : {0, 25, 50}) {
        const float m = 0.6f + 0.02f * k;
        Pearson_VII(m);
        const auto& w = Shape_Work;
        const double dlnR = w.PVII_DlnC(1, 1) + w.PVII_K1(1, 1) / (m * m);
        EXPECT_NEAR(dlnR * R[k], dR[k], 1.5e-4) << "m " << m;
        EXPECT_NEAR(w.PVII_C(1, 1) * 1.7724538f / (2.0f * w.PVII_W(1, 1)), R[k], 2e-6);
    }
    // d ln C / dm against a difference of ln C.
    for (float m : {0.7f, 1.61f, 3.65f, 12.0f}) {
        const float h = 2e-3f;
        Pearson_VII(m + h);
        const double up = std::log(Shape_Work.PVII_C(1, 1));
        Pearson_VII(m - h);
        const double down = std::log(Shape_Work.PVII_C(1, 1));
        Pearson_VII(m);
        EXPECT_NEAR(Shape_Work.PVII_DlnC(1, 1), (up - down) / (2.0 * h), 2e-3) << m;
    }
}

TEST_F(Profile_Functions, SplitAndTriplePseudoVoigt) {
    // Code 11: Delta = 0 takes the low-angle mixing; the area uses both halves on either side.
    Current_Peak.H_Right = 0.3f;
    Shape_Work.Shape_Cur(1, 1) = 0.8f;
    Shape_Work.Shape_Right(1, 1) = 0.2f;
    const float N =
        ((1.0126586f * 0.8f + 2.128934f) * 0.2f + (1.0126586f * 0.2f + 2.128934f) * 0.3f) / 4.0f;
    EXPECT_NEAR(At(11, 0.0f), 1.0f / N, 1e-5);
    const float xr = (0.1f / 0.3f) * (0.1f / 0.3f);
    EXPECT_NEAR(At(11, 0.1f), (0.2f / (1.0f + 4.0f * xr) + 0.8f * std::exp(-2.7725887f * xr)) / N,
                1e-5);
    // Code 4 with no side peaks is code 5.
    Shape_Work.Shape_Cur(1, 1) = 0.3f;
    Current_Peak.W1 = Current_Peak.W2 = 0.0f;
    Current_Peak.Sep = 0.05f;
    for (float d : {0.0f, 0.07f, -0.3f}) {
        const float a = At(4, d), la = Current_Peak.DLog;
        EXPECT_NEAR(a, At(5, d), 1e-6f * a);
        EXPECT_NEAR(la, Current_Peak.DLog, 1e-5f);
    }
    // Its derivatives by eta, W1, W2 and Sep against differences of the unnormalised shape.
    Current_Peak.W1 = 0.15f, Current_Peak.W2 = 0.1f, Current_Peak.Delta = 0.06f;
    const auto F = [&] { return 0.2 * At(4, Current_Peak.Delta); };
    struct Case {
        int mode;
        float* value;
    } cases[] = {{1, &Shape_Work.Shape_Cur(1, 1)},
                 {2, &Current_Peak.W1},
                 {3, &Current_Peak.W2},
                 {4, &Current_Peak.Sep}};
    for (const Case& c : cases) {
        const float v0 = *c.value, h = 1e-3f;
        *c.value = v0 + h;
        const double up = F();
        *c.value = v0 - h;
        const double down = F();
        *c.value = v0;
        float d = 0.0f;
        Calc_Triple_PV_Deriv(1, c.mode, d);
        EXPECT_NEAR(d, (up - down) / (2.0 * h), 2e-3 * std::fabs(d) + 1e-4) << "mode " << c.mode;
    }
    float untouched = 7.0f;
    Calc_Triple_PV_Deriv(1, 5, untouched);
    EXPECT_EQ(untouched, 7.0f);
}

TEST_F(Profile_Functions, NumericalProfileInterpolatesItsTable) {
    auto& rc = Run_Controls;
    rc.Shape_Points = 3;
    rc.Shape_Count = 2;
    rc.Shape_Abscissa(1) = -1.0f, rc.Shape_Abscissa(2) = 0.0f, rc.Shape_Abscissa(3) = 1.0f;
    rc.Shape_Values(1) = 10.0f, rc.Shape_Values(2) = 20.0f;
    const float Y[3][2] = {{0.0f, 0.2f}, {1.0f, 0.8f}, {0.0f, 0.2f}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) rc.Shape_Table_1(i, j) = Y[i - 1][j - 1];
    // ref 15 halfway between the columns, u = -0.5: F = (0.1 + 0.9) / 2.
    EXPECT_NEAR(At(8, -0.1f, 15.0f), 0.5f / 0.2f, 1e-5);
    EXPECT_NEAR(Current_Peak.DLog, -0.8f / (2.0f * -0.5f * 0.5f), 1e-4);
    // u exactly at the last abscissa gives nothing.
    EXPECT_EQ(At(8, 0.2f, 15.0f), 0.0f);
    EXPECT_EQ(Current_Peak.DLog, 0.0f);
}

TEST_F(Profile_Functions, UnknownCodesAndSmallExponentsStopTheRun) {
    try {
        Pearson_VII(0.59f);
        ADD_FAILURE();
    } catch (const Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " Pearson VII M-value unacceptable!");
    }
    const auto lines = Listing();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3].rfind(
                  " => Unacceptable M value in calculating Pearson VII function", 0),
              0u);
    EXPECT_EQ(lines.back(), " =>  Pearson VII M-value unacceptable!");
    for (int code : {-1, 14}) {
        try {
            At(code, 0.0f);
            ADD_FAILURE() << code;
        } catch (const Run_Stop& stop) {
            EXPECT_STREQ(stop.what(), " Illegal profile function request");
        }
    }
}

}  // namespace
