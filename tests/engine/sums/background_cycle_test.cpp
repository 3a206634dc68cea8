// The background of a cycle: every model against its formula written out here, the derivatives
// of every model against central differences of the background the cycle computes (or of the
// scaled file background), the interpolation's end point and leading points, clipping, and the
// edge cases of each model.

#include "engine/sums/background_cycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/support/cycle_test_job.h"
#include "engine/sums/background_derivs.h"
#include "engine/sums/point_background.h"

namespace {

using namespace engine;

constexpr double Pi = 3.14159265358979;

float& bck(int k) {
    return Global_Params.Global_Param_Values(14 + k, 1);
}

class Background : public cycle_test::Cycle_Job {
  protected:
    // A constant-step pattern of `points` points from `first` in steps of `step`.
    void Pattern(int points, float first, float step, int uni = 0) {
        auto& pb = Pattern_Block;
        pb.Uni(1) = uni;
        pb.NPTS(1) = points;
        pb.Thmin(1) = first;
        pb.Step(1) = step;
        pb.Thmax(1) = first + step * static_cast<float>(points - 1);
        pb.Constant_Step(1) = 1;
        pb.Job(1) = 0;
        pb.Lambda(1, 1) = 1.54056f;
        pb.Dtt1_Total(1) = 6000.0f;
        Run_Controls.YMAX(1) = 1.0e6f;
        for (int i = 1; i <= points; ++i)
            Point_Arrays.TXV(i, 1) = first + step * static_cast<float>(i - 1);
    }
    void Model(int nba, int sign) {
        Pattern_Block.Nba(1) = nba;
        Pattern_Block.Nba_Sign(1) = sign;
        Set_Background_Flags(1);
    }
    // Background parameters Bck_0 .. Bck_(count - 1) refined as parameters 1 .. count.
    void Refine(int count) {
        for (int k = 0; k < count; ++k) {
            Global_Params.Global_Param_Numbers(14 + k, 1) = k + 1;
            Global_Params.Global_Param_Codes(14 + k, 1) = 1.0f;
        }
        Run_Controls.Num_Refined_Params = count;
    }
    float BK(int i) { return Point_Arrays.BK(i, 1); }

    // The derivatives at every point of the list against central differences of the
    // background that `value` gives, for the first `count` background parameters.
    template <class V>
    void expect_derivatives(const std::string& what, int count, const std::vector<int>& points,
                            V value) {
        Refine(count);
        for (int i : points) {
            value(i);
            for (int k = 1; k <= count; ++k) Parameter_Arrays.DERIV(k) = 0.0f;
            Add_Background_Derivatives(i, 1, Point_Arrays.TXV(i, 1), count);
            for (int k = 0; k < count; ++k) {
                const float x = bck(k);
                // Most background terms are linear in their coefficients; a step of 2 % keeps
                // the single-precision rounding of the background well below the tolerance.
                const float h = std::max(std::fabs(x) * 2.0e-2f, 1.0e-3f);
                bck(k) = x + h;
                const double up = value(i);
                bck(k) = x - h;
                const double down = value(i);
                bck(k) = x;
                const double numeric = (up - down) / (2.0 * h);
                const double analytic = Parameter_Arrays.DERIV(k + 1);
                EXPECT_NEAR(analytic, numeric, 2e-3 * std::max(1.0, std::fabs(numeric)))
                    << what << ": point " << i << ", Bck_" << k;
            }
        }
    }
    float Cycle_Value(int i) {
        Calc_Cycle_Background(1);
        return BK(i);
    }
};

TEST_F(Background, FlagsOfEachModel) {
    Pattern(10, 10.0f, 1.0f);
    struct Case {
        int nba, sign;
        bool all, file, interpolated;
    };
    const Case cases[] = {{0, 1, true, false, false},  {1, 1, false, true, false},
                          {1, -1, true, false, false}, {2, -1, false, false, false},
                          {3, -1, true, false, false}, {4, -1, true, false, false},
                          {5, -1, true, false, false}, {2, 1, true, false, true},
                          {12, 1, true, false, true},  {8, -1, false, false, false}};
    for (const Case& c : cases) {
        Model(c.nba, c.sign);
        EXPECT_EQ(Pattern_Block.Profile_All_Points(1), c.all) << c.nba << " " << c.sign;
        EXPECT_EQ(Pattern_Block.Bkg_From_File(1), c.file) << c.nba << " " << c.sign;
        EXPECT_EQ(Pattern_Block.Bkg_Interpolated(1), c.interpolated) << c.nba << " " << c.sign;
    }
}

TEST_F(Background, AnalyticModelsAgainstTheirFormulas) {
    Pattern(50, 10.0f, 2.0f);
    for (int k = 0; k < 24; ++k) bck(k) = 10.0f / (1.0f + k) * (k % 2 ? -0.5f : 1.0f);
    bck(0) = 300.0f;
    const int i = 17;
    const double x = Point_Arrays.TXV(i, 1);
    // Polynomial: Bck_k t^k to k = 8, with t = x/Bkpos - 1, and Bck_9/x + Bck_10/x^2 +
    // Bck_11/x^3.
    Model(0, 1);
    Pattern_Block.Bkpos(1) = 40.0f;
    double expected = 0.0;
    for (int k = 0; k <= 8; ++k) expected += bck(k) * std::pow(x / 40.0 - 1.0, k);
    expected += bck(9) / x + bck(10) / (x * x) + bck(11) / (x * x * x);
    Calc_Cycle_Background(1);
    EXPECT_NEAR(BK(i), expected, 1e-4 * std::fabs(expected));
    // Chebyshev polynomials: Bck_k T_k(u) with u from [Thmin, Thmax] onto [-1, 1].
    Model(5, -1);
    const double u = (x - 59.0) / 49.0;
    expected = 0.0;
    for (int k = 0; k <= 23; ++k) expected += bck(k) * std::cos(k * std::acos(u));
    Calc_Cycle_Background(1);
    EXPECT_NEAR(BK(i), expected, 1e-4 * std::fabs(expected));
    // Cosine series, angles in degrees; for time of flight the angle is scaled by 180/Thmax.
    Model(4, -1);
    for (int uni : {0, 1}) {
        Pattern_Block.Uni(1) = uni;
        const double w = uni == 1 ? 180.0 / 108.0 : 1.0;
        expected = bck(0);
        for (int j = 1; j <= 17; ++j) expected += bck(j) * std::cos(j * w * x * Pi / 180.0);
        Calc_Cycle_Background(1);
        EXPECT_NEAR(BK(i), expected, 1e-4 * std::fabs(expected)) << "Uni " << uni;
    }
    // Debye-like terms on the polynomial: Bck_(12+k) sin(Q r)/(Q r), r = Bck_(18+k), with Q by
    // the kind of data.
    Model(1, -1);
    for (int k = 0; k < 6; ++k) bck(18 + k) = 1.5f + 0.7f * k;
    for (int uni : {0, 1, 2}) {
        Pattern_Block.Uni(1) = uni;
        const double Q = uni == 0   ? 4.0 * Pi * std::sin(x * Pi / 360.0) / 1.54056
                         : uni == 1 ? 2.0 * Pi * 6000.0 / x
                                    : 2.0 * Pi * x / 6000.0;
        expected = 0.0;
        for (int k = 0; k <= 8; ++k) expected += bck(k) * std::pow(x / 40.0 - 1.0, k);
        expected += bck(9) / x + bck(10) / (x * x) + bck(11) / (x * x * x);
        for (int k = 0; k < 6; ++k) {
            const double qr = Q * bck(18 + k);
            expected += bck(12 + k) * std::sin(qr) / qr;
        }
        Calc_Cycle_Background(1);
        EXPECT_NEAR(BK(i), expected, 1e-4 * std::fabs(expected)) << "Uni " << uni;
    }
}

TEST_F(Background, DerivativesOfEveryModelAgreeWithCentralDifferences) {
    struct Case {
        const char* name;
        int nba, sign, uni, count;
    };
    const Case cases[] = {
        {"polynomial", 0, 1, 0, 12},
        {"polynomial, time of flight", 3, -1, 1, 12},
        {"polynomial, energy", 0, 1, 2, 12},
        {"Chebyshev", 5, -1, 0, 24},
        {"cosine", 4, -1, 0, 18},
        {"cosine, time of flight", 4, -1, 1, 18},
        {"Debye", 1, -1, 0, 24},
        {"Debye, time of flight", 1, -1, 1, 24},
        {"Debye, energy", 1, -1, 2, 24},
    };
    for (const Case& c : cases) {
        Reset_Job_Defaults();
        Pattern(60, c.uni == 0 ? 10.0f : 1000.0f, c.uni == 0 ? 1.5f : 150.0f, c.uni);
        Pattern_Block.Bkpos(1) = c.uni == 0 ? 50.0f : 5000.0f;
        Model(c.nba, c.sign);
        for (int k = 0; k < 24; ++k) bck(k) = 2.0f / (1.0f + k) * (k % 2 ? -0.5f : 1.0f);
        bck(0) = 5.0f;
        // Distances that keep Q r within a few radians over the pattern.
        const float r_scale = c.uni == 0 ? 1.0f : c.uni == 1 ? 0.2f : 0.3f;
        for (int k = 0; k < 6; ++k) bck(18 + k) = (0.1f + 0.05f * k) * r_scale;
        expect_derivatives(c.name, c.count, {1, 7, 30, 60}, [&](int i) { return Cycle_Value(i); });
    }
}

// The point loop holds the background's plan: only the refined terms are formed, each taking
// its own number (two terms may share one), and a later hold sees the values and numbers of its
// own cycle. DERIV against the difference quotient of the cycle's background, at points in
// increasing order under each hold.
TEST_F(Background, AHoldFormsTheRefinedTermsOfItsOwnCycle) {
    struct Case {
        const char* name;
        int nba, sign;
        std::vector<int> terms;  // Bck_k refined, numbered 1, 2, ... with the last two sharing
    };
    const Case cases[] = {
        {"polynomial", 0, 1, {3, 10, 0, 6}},
        {"Chebyshev", 5, -1, {2, 17, 9}},
        {"cosine", 4, -1, {5, 1, 13}},
        {"Debye", 1, -1, {20, 2, 14, 11, 15}},
    };
    for (const Case& c : cases) {
        Reset_Job_Defaults();
        Pattern(60, 10.0f, 1.5f);
        Pattern_Block.Bkpos(1) = 50.0f;
        Model(c.nba, c.sign);
        for (int k = 0; k < 24; ++k) bck(k) = 2.0f / (1.0f + k) * (k % 2 ? -0.5f : 1.0f);
        for (int k = 0; k < 6; ++k) bck(18 + k) = 0.1f + 0.05f * k;
        const int count = static_cast<int>(c.terms.size()) - 1;
        for (int t = 0; t <= count; ++t) {
            const int slot = 14 + c.terms[static_cast<std::size_t>(t)];
            Global_Params.Global_Param_Numbers(slot, 1) = std::min(t + 1, count);
            Global_Params.Global_Param_Codes(slot, 1) = 1.0f;
        }
        Run_Controls.Num_Refined_Params = count;
        for (const float r_scale : {1.0f, 1.6f}) {
            SCOPED_TRACE(std::string(c.name) + ", distances by " + std::to_string(r_scale));
            for (int k = 0; k < 6; ++k) bck(18 + k) = (0.1f + 0.05f * k) * r_scale;
            const Background_Derivatives_Hold hold;
            for (int i : {1, 7, 30, 60}) {
                for (int n = 1; n <= count; ++n) Parameter_Arrays.DERIV(n) = 0.0f;
                Add_Background_Derivatives(i, 1, Point_Arrays.TXV(i, 1), count);
                std::vector<double> numeric(static_cast<std::size_t>(count) + 1, 0.0);
                for (int t = 0; t <= count; ++t) {
                    float& v = bck(c.terms[static_cast<std::size_t>(t)]);
                    const float x = v, h = std::max(std::fabs(x) * 2.0e-2f, 1.0e-3f);
                    v = x + h;
                    const double up = Cycle_Value(i);
                    v = x - h;
                    const double down = Cycle_Value(i);
                    v = x;
                    numeric[static_cast<std::size_t>(std::min(t + 1, count))] +=
                        (up - down) / (2.0 * h);
                }
                for (int n = 1; n <= count; ++n) {
                    const double d = numeric[static_cast<std::size_t>(n)];
                    EXPECT_NEAR(Parameter_Arrays.DERIV(n), d, 2e-3 * std::max(1.0, std::fabs(d)))
                        << "point " << i << ", parameter " << n;
                }
            }
        }
    }
}

TEST_F(Background, InterpolatedBackgroundAndItsDerivatives) {
    Pattern(41, 10.0f, 0.5f);
    Model(4, 1);
    const float pos[4] = {11.2f, 14.0f, 14.00005f, 24.0f};
    const float height[4] = {100.0f, 140.0f, 90.0f, 60.0f};
    for (int k = 0; k < 4; ++k) Pattern_Block.Bkg_Pos(k + 1, 1) = pos[k], bck(k) = height[k];
    Calc_Cycle_Background(1);
    // The last point lies before Thmax = 30: an end point at Thmax takes its height.
    EXPECT_FLOAT_EQ(Pattern_Block.Bkg_Pos(5, 1), 30.0f);
    EXPECT_EQ(Bkg_Interpolation_Count(1), 5);
    // Points up to the first background point (c = int((11.2 - 10)/0.5 + 1.5) = 3) start
    // with its height; the interpolation takes over from point c.
    EXPECT_FLOAT_EQ(BK(1), 100.0f);
    EXPECT_FLOAT_EQ(BK(2), 100.0f);
    EXPECT_NEAR(BK(3), 100.0f + 40.0f / 2.8f * (11.0f - 11.2f), 1e-3f);
    EXPECT_NEAR(BK(9), 100.0f + 40.0f / 2.8f * (14.0f - 11.2f), 1e-3f);
    // Between the two coincident points the height of the lower one holds; then the line to
    // the last point and the flat end.
    EXPECT_NEAR(BK(20), 90.0f + (60.0f - 90.0f) * (19.5f - 14.00005f) / 9.99995f, 1e-3f);
    EXPECT_NEAR(BK(35), 60.0f, 1e-4f);
    EXPECT_NEAR(BK(41), 60.0f, 1e-4f);
    expect_derivatives("interpolated", 4, {1, 2, 3, 4, 9, 10, 20, 29, 30, 35, 41},
                       [&](int i) { return Cycle_Value(i); });
}

TEST_F(Background, EndPointOfAFullTableKeepsTheFirstProfileCoefficientApart) {
    Pattern(400, 1.0f, 0.5f);
    Model(IBACP, 1);
    for (int k = 1; k <= IBACP; ++k) {
        Pattern_Block.Bkg_Pos(k, 1) = 1.0f + 0.5f * static_cast<float>(k - 1);
        bck(k - 1) = 100.0f + static_cast<float>(k);
    }
    bck(IBACP) = -5.0f;  // Bck_277: the coefficient of the first user-given profile
    Global_Params.Global_Param_Numbers(14 + IBACP, 1) = 1;
    Global_Params.Global_Param_Codes(14 + IBACP, 1) = 1.0f;
    Run_Controls.Num_Refined_Params = 1;
    Calc_Cycle_Background(1);
    EXPECT_EQ(bck(IBACP), -5.0f);
    EXPECT_NEAR(BK(390), 100.0f + static_cast<float>(IBACP), 1e-3f);
    for (int i : {300, 390, 400}) {
        Parameter_Arrays.DERIV(1) = 0.0f;
        Add_Background_Derivatives(i, 1, Point_Arrays.TXV(i, 1), 1);
        EXPECT_EQ(Parameter_Arrays.DERIV(1), 0.0f) << i;
    }
}

TEST_F(Background, FileBackgroundScaledAndShifted) {
    Pattern(30, 10.0f, 1.0f);
    Model(1, 1);
    for (int i = 1; i <= 30; ++i) Point_Arrays.BK(i, 1) = 5.0f + 0.3f * i - 0.005f * i * i;
    // Scale 1 and no shift: the file's value itself.
    bck(0) = 1.0f;
    for (int i : {1, 12, 30}) EXPECT_FLOAT_EQ(Get_Point_Background(i, 1), BK(i));
    bck(0) = 1.7f, bck(1) = 1.2f, bck(2) = 0.01f, bck(3) = 0.3f;
    // x' = 1.01 x + 0.3 at point 5 (x = 14): u = 1 + (14.44 - 10) = 5.44.
    const float u = 5.44f;
    const float raw = BK(5) + (BK(6) - BK(5)) * (u - 5.0f);
    EXPECT_NEAR(Get_Point_Background(5, 1), raw * 1.7f + 1.2f, 1e-4f);
    expect_derivatives("file", 4, {1, 5, 17, 29, 30},
                       [&](int i) { return Get_Point_Background(i, 1); });
    // Variable steps take the fractional index from the point's own abscissa.
    Pattern_Block.Constant_Step(1) = 0;
    expect_derivatives("file, variable steps", 4, {2, 5, 17, 30},
                       [&](int i) { return Get_Point_Background(i, 1); });
}

TEST_F(Background, UserProfilesAddTheirCoefficients) {
    Pattern(20, 10.0f, 1.0f);
    Model(0, 1);
    Pattern_Block.MORE(1) = 2;
    Pattern_Block.Bkg_Profile_Count(1) = 2;
    Point_Arrays.Bkg_Profiles.allocate({Dimensions.MaxPOINT, Max_Bkg_Profiles, 1});
    for (int i = 1; i <= 20; ++i) {
        Point_Arrays.Bkg_Profiles(i, 1, 1) = 10.0f + i;
        Point_Arrays.Bkg_Profiles(i, 2, 1) = 100.0f - 2.0f * i;
    }
    bck(0) = 5.0f, bck(277) = 2.0f, bck(278) = 0.5f;
    Calc_Cycle_Background(1);
    EXPECT_NEAR(BK(4), 5.0f + 2.0f * 14.0f + 0.5f * 92.0f, 1e-4f);
    for (int k = 0; k < 2; ++k) {
        Global_Params.Global_Param_Numbers(291 + k, 1) = k + 1;
        Global_Params.Global_Param_Codes(291 + k, 1) = 1.0f;
    }
    Run_Controls.Num_Refined_Params = 2;
    for (int k = 1; k <= 2; ++k) Parameter_Arrays.DERIV(k) = 0.0f;
    Add_Background_Derivatives(4, 1, Point_Arrays.TXV(4, 1), 2);
    EXPECT_FLOAT_EQ(Parameter_Arrays.DERIV(1), 14.0f);
    EXPECT_FLOAT_EQ(Parameter_Arrays.DERIV(2), 92.0f);
    Point_Arrays.Bkg_Profiles.release();
}

TEST_F(Background, EdgeCases) {
    Pattern(20, 0.0f, 1.0f);
    Model(0, 1);
    Pattern_Block.Bkpos(1) = 40.0f;
    bck(0) = 10.0f, bck(9) = 0.5f;
    // x = 0 is taken as 0.1, in the value and in its derivatives.
    Calc_Cycle_Background(1);
    EXPECT_NEAR(BK(1), 10.0f + 0.5f / 0.1f, 1e-4f);
    expect_derivatives("polynomial at 0", 12, {1}, [&](int i) { return Cycle_Value(i); });
    // Chebyshev beyond the range: u = -1 or +1.
    Model(5, -1);
    bck(1) = 3.0f, bck(9) = 0.0f;
    Pattern_Block.Thmin(1) = 5.0f;
    Pattern_Block.Thmax(1) = 15.0f;
    Calc_Cycle_Background(1);
    EXPECT_NEAR(BK(1), 10.0f - 3.0f, 1e-5f);
    EXPECT_NEAR(BK(20), 10.0f + 3.0f, 1e-5f);
    // Debye-like terms add nothing where Q is 0.
    Model(1, -1);
    bck(1) = 0.0f, bck(12) = 100.0f, bck(18) = 2.0f;
    Calc_Cycle_Background(1);
    EXPECT_NEAR(BK(1), 10.0f, 1e-5f);
    EXPECT_GT(BK(2), 10.0f);
    // A simulated pattern keeps a negative background; a refined one clips it, and values above
    // the largest count too.
    Model(0, 1);
    bck(0) = -4.0f, bck(12) = 0.0f;
    Pattern_Block.Job(1) = 2;
    Calc_Cycle_Background(1);
    EXPECT_FLOAT_EQ(BK(5), -4.0f);
    Pattern_Block.Job(1) = -1;
    Calc_Cycle_Background(1);
    EXPECT_FLOAT_EQ(BK(5), 0.0f);
    bck(0) = 2.0e6f;
    Calc_Cycle_Background(1);
    EXPECT_FLOAT_EQ(BK(5), 0.0f);
    // A degenerate range or a missing origin gives a defined background.
    Pattern_Block.Thmax(1) = Pattern_Block.Thmin(1);
    Pattern_Block.Bkpos(1) = 0.0f;
    bck(0) = 7.0f, bck(1) = 1.0f;
    for (int m : {0, 5}) {
        Model(m, m ? -1 : 1);
        Calc_Cycle_Background(1);
        for (int i = 1; i <= 20; ++i) EXPECT_TRUE(std::isfinite(BK(i))) << m << " " << i;
    }
}

}  // namespace
