#include "numerics/vector_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "numerics/vector_path.h"

using namespace quarnel::lanes;

namespace {

// Arguments from lo to hi in small irregular steps, so that every lane of a block holds another.
std::vector<float> Arguments(float lo, float hi, int n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = lo + (hi - lo) * static_cast<float>((i * 7919) % n) / n;
    return x;
}

// Runs f on x in lanes of F, a block at a time, and writes the lanes out.
template <class F, class Fn>
std::vector<float> In_Lanes(const std::vector<float>& x, Fn f) {
    constexpr int L = Lanes<F>::Count;
    std::vector<float> out(x.size());
    for (std::size_t i = 0; i + L <= x.size(); i += L)
        store_lanes(&out[i], f(load_lanes<F>(&x[i])));
    return out;
}

template <class Fn>
void Expect_Lanes_Like_Scalar(const std::vector<float>& x, Fn f) {
    std::vector<float> scalar(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) scalar[i] = f(x[i]);
    const auto same = [&](const std::vector<float>& v, int width) {
        EXPECT_EQ(std::memcmp(v.data(), scalar.data(), v.size() * sizeof(float)), 0)
            << width << " lanes";
    };
    same(In_Lanes<Float4>(x, f), 4);
    same(In_Lanes<Float8>(x, f), 8);
    same(In_Lanes<Float16>(x, f), 16);
}

}  // namespace

// exp(-q) and 2^-y against the library's double-precision functions: to a relative 2.1e-7 in base
// 2, and in base e within the rounding of q log2 e and of the constant on top (7.5e-8 of |q|
// relative); 0 beyond the cut and from q = 86.6 on, and held finite far below 0.
TEST(Vector_Lanes, ExponentialsAgreeWithTheDoublePrecisionFunctions) {
    double worst2 = 0.0, worst = 0.0;
    for (float y : Arguments(0.0f, 125.0f, 20000)) {
        const double r = exp2_minus(y, 125.0f) / std::exp2(-static_cast<double>(y)) - 1.0;
        worst2 = std::max(worst2, std::abs(r));
    }
    EXPECT_LT(worst2, 2.1e-7);
    for (float q : Arguments(-87.0f, 86.0f, 20000)) {
        const double r = exp_minus(q) / std::exp(-static_cast<double>(q)) - 1.0;
        worst = std::max(worst, std::abs(r) / (2.1e-7 + 7.5e-8 * std::abs(q)));
    }
    EXPECT_LT(worst, 1.0);
    EXPECT_EQ(exp2_minus(30.5f, 30.0f), 0.0f);
    EXPECT_NEAR(exp2_minus(30.0f, 30.0f), std::exp2(-30.0), 2.0e-7 * std::exp2(-30.0));
    EXPECT_EQ(exp_minus(86.7f), 0.0f);
    EXPECT_EQ(exp_minus(std::numeric_limits<float>::infinity()), 0.0f);
    const float far_below = exp_minus(-1000.0f);
    EXPECT_TRUE(std::isfinite(far_below));
    EXPECT_GT(far_below, 1.0e38f);
}

TEST(Vector_Lanes, SineAndCosineOfCyclesAgreeWithTheDoublePrecisionFunctions) {
    double worst = 0.0;
    for (float t : Arguments(-40.0f, 40.0f, 40000)) {
        float s, c;
        sin_cos_cycles(t, s, c);
        const double a = 2.0 * std::numbers::pi * static_cast<double>(t);
        worst = std::max({worst, std::abs(s - std::sin(a)), std::abs(c - std::cos(a))});
    }
    EXPECT_LT(worst, 2.5e-7);
}

// A phase of many turns has the sine and cosine of its fraction of a turn (that of the double
// value, from the remainder of its division by 1): below 2^20 cycles, where the series reaches
// the phase directly, bit for bit; far beyond, where a quadrant of 4 t would overflow an integer,
// within the series' accuracy; a phase that is no number gives no number.
TEST(Vector_Lanes, SineAndCosineOfAPhaseOfManyTurnsAreThoseOfItsFraction) {
    for (float t : Arguments(-1.0e6f, 1.0e6f, 4096)) {
        const float fraction = static_cast<float>(std::fmod(static_cast<double>(t), 1.0));
        float s, c, sf, cf;
        sin_cos_cycles(t, s, c);
        sin_cos_cycles(fraction, sf, cf);
        EXPECT_EQ(s, sf) << t;
        EXPECT_EQ(c, cf) << t;
    }
    const float big = std::numeric_limits<float>::max();
    for (const float t :
         {4194304.5f, -4194304.5f, 6291456.25f, -6291456.75f, 8388607.5f, 8388608.0f, 1.6777217e7f,
          5.4e8f, -5.4e8f, 2147483648.0f, 7.0e13f, -3.0e14f, 1.0e30f, big, -big}) {
        const double a = 2.0 * std::numbers::pi * std::fmod(static_cast<double>(t), 1.0);
        float s, c;
        sin_cos_cycles(t, s, c);
        EXPECT_NEAR(s, std::sin(a), 2.5e-7) << t;
        EXPECT_NEAR(c, std::cos(a), 2.5e-7) << t;
    }
    for (const float t : {std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::nanf("")}) {
        float s, c;
        sin_cos_cycles(t, s, c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << t;
    }
}

// The scalar form and every lane of the four-, eight- and sixteen-lane forms agree bit for bit.
TEST(Vector_Lanes, EveryWidthGivesTheScalarResultsBitForBit) {
    const std::vector<float> q = Arguments(-20.0f, 100.0f, 4096);
    Expect_Lanes_Like_Scalar(q, [](auto x) { return exp_minus(x); });
    Expect_Lanes_Like_Scalar(q, [](auto x) { return exp2_minus(x, 60.0f); });
    const std::vector<float> t = Arguments(-5.0f, 5.0f, 4096);
    Expect_Lanes_Like_Scalar(t, [](auto x) {
        decltype(x) s, c;
        sin_cos_cycles(x, s, c);
        return s - 3.0f * c;
    });
    // Phases of many turns too, up to the largest single precision holds.
    std::vector<float> turns;
    for (float x : Arguments(-1.0f, 1.0f, 4096)) turns.push_back(x * x * x * 3.0e38f);
    Expect_Lanes_Like_Scalar(turns, [](auto x) {
        decltype(x) s, c;
        sin_cos_cycles(x, s, c);
        return s - 3.0f * c;
    });
}

TEST(Vector_Lanes, MasksSelectAndCutLaneByLane) {
    for (int n = 0; n <= 16; ++n) {
        const Int16 below = lanes_below<Float16>(n);
        for (int j = 0; j < 16; ++j) EXPECT_EQ(below[j], j < n ? -1 : 0) << n << " " << j;
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const Float8 x = {2.0f, -1.0f, 0.0f, -0.0f, inf, nan, 1.0e-40f, 3.0f};
    const Int8 positive = positive_lanes(x);
    const int expect[8] = {-1, 0, 0, 0, -1, 0, -1, -1};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(positive[j], expect[j]) << j;
    const Float8 picked = select(positive, x, splat(7.0f));
    const float want[8] = {2.0f, 7.0f, 7.0f, 7.0f, inf, 7.0f, 1.0e-40f, 3.0f};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(picked[j], want[j]) << j;
    const Int8 within =
        lanes_at_most(Float8{0.0f, 1.0f, 2.0f, 2.5f, 3.0f, 9.0f, inf, 2.0f}, splat(2.5f));
    for (int j = 0; j < 8; ++j) EXPECT_EQ(within[j], j < 4 || j == 7 ? -1 : 0) << j;
}

// The variant of the path in use is that of the narrower of the processor's widest path and
// the limit.
TEST(Vector_Path, TheLimitNarrowsTheVariantInUse) {
    using quarnel::detail::Vector_Path;
    namespace d = quarnel::detail;
    const int widest = static_cast<int>(d::Widest_Vector_Path());
    for (int limit = 0; limit <= 2; ++limit) {
        d::Vector_Path_Limit = static_cast<Vector_Path>(limit);
        EXPECT_EQ(static_cast<int>(d::Vector_Path_In_Use()), std::min(widest, limit));
        EXPECT_EQ(d::Variant_In_Use(0, 1, 2), std::min(widest, limit));
    }
    d::Vector_Path_Limit = Vector_Path::Avx512;
}
