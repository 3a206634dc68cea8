/*
 * Tests cubic splines, their slopes and a smoothing filter on tabulated curves. A setup call turns
 * nodes and end conditions into second derivatives, which evaluation and slope calls then need
 * together with the same nodes. Known cubics and straight lines supply exact values to compare
 * with, and the smoothing tests use a spike, a constant and a ramp. Tables that do not fit are
 * reported through the global Math_Error flag, so it is cleared before such calls.
 */
#include "numerics/math_splines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numerics/array.h"
#include "numerics/math_core.h"

using quarnel::Array;

namespace {

// f(x) = 1 - 2x + 0.5x^2 + 0.25x^3 and its derivatives.
double Cubic(double x) {
    return 1.0 - 2.0 * x + 0.5 * x * x + 0.25 * x * x * x;
}
double Cubic_Slope(double x) {
    return -2.0 + x + 0.75 * x * x;
}
double Cubic_Curvature(double x) {
    return 1.0 + 1.5 * x;
}

// Irregular, strictly ascending abscissae in [-2, 3].
Array<float, 1> Abscissae() {
    // The interval widths run from 0.1 to 1.3, so a formula that assumes equal spacing would fail.
    return Array<float, 1>{-2.0f, -1.3f, -0.2f, 0.4f, 0.5f, 1.7f, 3.0f};
}

}  // namespace

TEST(Setup_Cubic_Spline, EndSlopesOfACubicReproduceItExactly) {
    const Array<float, 1> x = Abscissae();
    const int n = x.size();
    Array<float, 1> y(n), y2(n);
    for (int i = 1; i <= n; ++i) y(i) = static_cast<float>(Cubic(x(i)));
    // With the true slopes at both ends the interpolating spline is unique, and the cubic itself
    // meets its conditions, so any difference is rounding.
    quarnel::Setup_Cubic_Spline(x, y, n, static_cast<float>(Cubic_Slope(x(1))),
                                static_cast<float>(Cubic_Slope(x(n))), y2);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(y2(i), Cubic_Curvature(x(i)), 2.0e-4) << i;
    // Inside the table and beyond it (the end intervals carry the same cubic).
    for (float u = -2.5f; u <= 3.5f; u += 0.0625f) {
        float v = 0.0f;
        quarnel::Eval_Cubic_Spline(x, y, y2, n, u, v);
        EXPECT_NEAR(v, Cubic(u), 2.0e-5 * (1.0 + std::abs(Cubic(u)))) << u;
    }
    // The centred difference of a cubic over a step h is f' + f''' h^2 / 24, with f''' = 1.5.
    Array<float, 1> slopes(n);
    quarnel::Calc_Spline_Slopes(x, y, n, y2, slopes);
    for (int i = 1; i <= n; ++i) {
        // The last node has no interval to its right and takes the width of the one to its left.
        const double h = i < n ? x(i + 1) - x(i) : x(n) - x(n - 1);
        EXPECT_NEAR(slopes(i), Cubic_Slope(x(i)) + 1.5 * h * h / 24.0, 1.0e-4) << i;
    }
}

TEST(Setup_Cubic_Spline, StraightLines) {
    const Array<float, 1> x = Abscissae();
    const int n = x.size();
    Array<float, 1> y(n), y2(n), y2_chord(n), slopes(n);
    for (int i = 1; i <= n; ++i) y(i) = 0.75f - 1.5f * x(i);
    quarnel::Setup_Cubic_Spline(x, y, n, -1.5f, -1.5f, y2);
    quarnel::Setup_Cubic_Spline_Chord(x, y, n, y2_chord);
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(y2(i), 0.0f, 1.0e-5f);
        EXPECT_NEAR(y2_chord(i), 0.0f, 1.0e-5f);
    }
    // -3 and 4 lie outside the table and check that the line is continued beyond it.
    for (float u : {-3.0f, -1.0f, 0.45f, 2.9f, 4.0f}) {
        float v = 0.0f;
        quarnel::Eval_Cubic_Spline(x, y, y2_chord, n, u, v);
        EXPECT_NEAR(v, 0.75f - 1.5f * u, 1.0e-5f);
    }
    quarnel::Calc_Spline_Slopes(x, y, n, y2_chord, slopes);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(slopes(i), -1.5f, 1.0e-4f);
}

TEST(Setup_Cubic_Spline, NaturalEndsAndNodes) {
    // Points (0, 0), (1, 1), (2, 0), natural: y2(2) (1/6 + 1/6) 2 = -2, so y2(2) = -3.
    const Array<float, 1> x{0, 1, 2}, y{0, 1, 0};
    Array<float, 1> y2(3);
    // End slopes this large are not used as slopes but select natural ends, with zero second
    // derivative at both.
    quarnel::Setup_Cubic_Spline(x, y, 3, 2.0e30f, 2.0e30f, y2);
    EXPECT_EQ(y2(1), 0.0f);
    EXPECT_EQ(y2(3), 0.0f);
    EXPECT_NEAR(y2(2), -3.0f, 1.0e-6f);

    // Every spline passes through its nodes.
    std::mt19937 gen(5u);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    const Array<float, 1> xs = Abscissae();
    const int n = xs.size();
    Array<float, 1> ys(n), y2s(n);
    for (int i = 1; i <= n; ++i) ys(i) = u(gen);
    // The three variants are natural ends, given end slopes and the chord setup, which takes no
    // slopes. The end condition may change the curve between nodes but not at them.
    for (int variant = 0; variant < 3; ++variant) {
        if (variant == 0) quarnel::Setup_Cubic_Spline(xs, ys, n, 2.0e30f, 2.0e30f, y2s);
        if (variant == 1) quarnel::Setup_Cubic_Spline(xs, ys, n, 3.0f, -7.0f, y2s);
        if (variant == 2) quarnel::Setup_Cubic_Spline_Chord(xs, ys, n, y2s);
        for (int i = 1; i <= n; ++i) {
            float v = 0.0f;
            quarnel::Eval_Cubic_Spline(xs, ys, y2s, n, xs(i), v);
            EXPECT_NEAR(v, ys(i), 1.0e-5f * (1.0f + std::abs(ys(i))));
        }
    }
}

TEST(Setup_Cubic_Spline, TablesThatCannotCarryASplineAreReported) {
    // The repeated abscissa 1 makes an interval of zero width, by which the setup would have to
    // divide.
    const Array<float, 1> x{0, 1, 1, 2}, y{1, 2, 3, 4};
    Array<float, 1> y2(4);
    y2.fill(9.0f);
    quarnel::Clear_Math_Error();
    quarnel::Setup_Cubic_Spline_Chord(x, y, 4, y2);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(y2(1), 9.0f);

    quarnel::Clear_Math_Error();
    quarnel::Setup_Cubic_Spline(x, y, 1, 0.0f, 0.0f, y2);
    EXPECT_TRUE(quarnel::Math_Error);

    quarnel::Clear_Math_Error();
    float v = -1.0f;
    // A single node gives no interval to evaluate in, so v must keep its -1.
    quarnel::Eval_Cubic_Spline(x, y, y2, 1, 0.5f, v);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(v, -1.0f);

    quarnel::Clear_Math_Error();
    Array<float, 1> slopes(2);
    // The table has three nodes but slopes has room for two.
    quarnel::Calc_Spline_Slopes(Array<float, 1>{0, 1, 2}, y, 3, y2, slopes);
    EXPECT_TRUE(quarnel::Math_Error);
}

TEST(Smooth_Curve, WeightsOfTheSevenPointFilter) {
    const int n = 15;
    Array<float, 1> spike(n);
    // The weights 10, 5 and 1 on either side add up to 32, so a spike of 32 yields whole numbers
    // that compare exactly. The centre has no weight of its own and drops to 0.
    spike(8) = 32.0f;
    quarnel::Smooth_Curve(spike, n, 1);
    const float expected[n] = {0, 0, 0, 0, 1, 5, 10, 0, 10, 5, 1, 0, 0, 0, 0};
    for (int i = 1; i <= n; ++i) EXPECT_EQ(spike(i), expected[i - 1]) << i;

    Array<float, 1> flat(n);
    flat.fill(2.5f);
    // Because each divisor matches its weights, a constant curve survives any number of passes,
    // ends included.
    quarnel::Smooth_Curve(flat, n, 4);
    for (float v : flat) EXPECT_NEAR(v, 2.5f, 1.0e-6f);

    // At the ends each divisor is the sum of the weights in use: a ramp at point 1 gives
    // (10*2 + 5*3 + 4)/16 and at point 2 (10*(1 + 3) + 5*4 + 5)/26.
    Array<float, 1> ramp(8);
    for (int i = 1; i <= 8; ++i) ramp(i) = static_cast<float>(i);
    quarnel::Smooth_Curve(ramp, 8, 1);
    EXPECT_FLOAT_EQ(ramp(1), 39.0f / 16.0f);
    EXPECT_FLOAT_EQ(ramp(2), 65.0f / 26.0f);
    // The last point mirrors the first and uses only its left neighbours: 105/16.
    EXPECT_FLOAT_EQ(ramp(8), (10.0f * 7 + 5.0f * 6 + 5) / 16.0f);
}

TEST(Smooth_Curve, OutputVectorLeavesTheCurve) {
    std::mt19937 gen(9u);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    const int n = 40;
    Array<float, 1> y(n);
    for (int i = 1; i <= n; ++i) y(i) = u(gen);
    const Array<float, 1> original = y;
    Array<float, 1> out(n), in_place = y;
    quarnel::Smooth_Curve(y, n, 2, &out);
    quarnel::Smooth_Curve(in_place, n, 2);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(y(i), original(i));
        EXPECT_EQ(out(i), in_place(i));
    }
    quarnel::Smooth_Curve(y, n, 0, &out);
    // Zero passes leave the output alone: out still holds the earlier smoothed value, not a copy
    // of y.
    EXPECT_EQ(out(1), in_place(1));

    quarnel::Clear_Math_Error();
    Array<float, 1> short_curve(5);
    // Five points are fewer than the seven the filter spans, which is reported as an error.
    quarnel::Smooth_Curve(short_curve, 5, 1);
    EXPECT_TRUE(quarnel::Math_Error);
}
