/*
 * Draws from the continuous generators and compares the results with known theory. The
 * distribution tests seed the one shared uniform stream, wrap a generator in a lambda and hand it
 * to a moment check, or to a count of draws inside (-1, 1) where moments do not settle. The exact
 * tests reseed with the same pair and compare values or the next uniform, which shows how many
 * draws were used. Failures are read from the shared Random_Error and Random_Error_Text, so those
 * checks must come straight after the call they judge.
 */
#include "numerics/random_core.h"

#include <gtest/gtest.h>

#include "support/sample_moments.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace quarnel;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Restarts the shared uniform stream at a fixed pair. Draws after it repeat from run to run, and
// two calls made after the same pair see the same uniforms.
void seed(int a, int b) {
    runtime::Put_Uniform_Seed({a, b});
}

// Fraction of draws in (-1, 1) against its exact value.
void expect_fraction_inside_one(const std::function<double()>& draw, double want,
                                const std::string& what) {
    const int n = 200000;
    int inside = 0;
    for (int i = 0; i < n; ++i) inside += std::abs(draw()) < 1.0;
    // The tolerance is five binomial standard errors: for want = 0.5, 5 * sqrt(0.25 / 200000) is
    // about 0.0056.
    EXPECT_NEAR(inside / double(n), want, 5.0 * std::sqrt(want * (1 - want) / n)) << what;
}

}  // namespace

TEST(UniformGenerator, ValuesSeedsAndMoments) {
    seed(0, 0);
    // The extremes start at the opposite ends of the range, so the first draw replaces both.
    double lo = 1.0, hi = 0.0;
    for (int i = 0; i < 1000000; ++i) {
        const float u = runtime::Uniform_Random();
        lo = std::min<double>(lo, u);
        hi = std::max<double>(hi, u);
    }
    // Both ends are excluded. A uniform of exactly 0 would make the -log(u) used for gamma shape 1
    // infinite.
    EXPECT_GT(lo, 0.0);
    EXPECT_LT(hi, 1.0);
    seed(1, 2);
    test_support::Expect_Moments([] { return runtime::Uniform_Random(); }, 0.5, 1.0 / 12.0, 200000, "uniform");

    // A seed that was got, put back, repeats the sequence; the seed is the state.
    seed(7, 8);
    // One draw is taken first, so the state read back has moved on from the pair that was put.
    runtime::Uniform_Random();
    runtime::Uniform_Seed s{};
    runtime::Get_Uniform_Seed(s);
    // Declarators of one declaration are initialized from left to right, so a is the earlier draw
    // and b the later one.
    const float a = runtime::Uniform_Random(), b = runtime::Uniform_Random();
    runtime::Put_Uniform_Seed(s);
    EXPECT_EQ(runtime::Uniform_Random(), a);
    EXPECT_EQ(runtime::Uniform_Random(), b);
    seed(7, 9);
    EXPECT_NE(runtime::Uniform_Random(), a);
}

TEST(RandomCore, NormalDeviates) {
    seed(11, 12);
    test_support::Expect_Moments(
        [] {
            // Starting from 0 means that a method which wrote nothing would show a variance of 0
            // instead of 1.
            float x = 0;
            Normal_Deviate(2, x);
            return x;
        },
        0.0, 1.0, 200000, "Box-Muller");
    test_support::Expect_Moments(
        [] {
            float x = 0;
            Normal_Deviate(3, x);
            return x;
        },
        0.0, 1.0, 200000, "ratio of uniforms");
    test_support::Expect_Moments([] { return Standard_Normal_Deviate(); }, 0.0, 1.0, 200000, "Leva");
    // Any other method leaves the output as it was, without drawing.
    runtime::Uniform_Seed s{};
    runtime::Get_Uniform_Seed(s);
    float x = 42.0f;
    Normal_Deviate(1, x);
    EXPECT_EQ(x, 42.0f);
    runtime::Uniform_Seed t{};
    runtime::Get_Uniform_Seed(t);
    EXPECT_EQ(s, t);
}

TEST(RandomCore, ExponentialGammaAndChiSquare) {
    seed(21, 22);
    test_support::Expect_Moments([] { return Exponential_Deviate(); }, 1.0, 1.0, 200000, "exponential");
    // Shape 1 is refused by both the large-shape and the small-shape routine, as the error table
    // below shows, so Gamma_Deviate has to serve it by a way of its own. The other shapes lie on
    // both sides of it.
    for (float s : {0.3f, 0.9f, 1.0f, 1.7f, 6.5f, 80.0f}) {
        bool first = true;
        test_support::Expect_Moments(
            [&] {
                // The flag is captured by reference and is true for the first draw of a shape
                // only. It must be true again when the shape changes, because a call with false
                // keeps working with the old set-up.
                float x = 0;
                Gamma_Deviate(s, first, x);
                first = false;
                return x;
            },
            s, s, 100000, "gamma " + std::to_string(s));
    }
    // Here the set-up is rebuilt for each draw; the distribution must not depend on whether it is
    // kept.
    test_support::Expect_Moments(
        [] {
            float x = 0;
            Gamma_Deviate_Large_Shape(3.0f, true, x);
            return x;
        },
        3.0, 3.0, 100000, "Best");
    test_support::Expect_Moments(
        [] {
            float x = 0;
            Gamma_Deviate_Small_Shape(0.5f, true, x);
            return x;
        },
        0.5, 0.5, 100000, "small shape");
    test_support::Expect_Moments(
        [] {
            float x = 0;
            Chi_Square_Deviate(5, true, x);
            return x;
        },
        5.0, 10.0, 100000, "chi-square 5");

    // Shape 1 consumes one uniform and returns -ln U; chi-square with 2 degrees is twice that.
    seed(5, 6);
    const float u1 = runtime::Uniform_Random(), u2 = runtime::Uniform_Random();
    seed(5, 6);
    float g = 0;
    Gamma_Deviate(1.0f, true, g);
    // Exact equality works because std::log of a float is computed in single precision here too; a
    // double logarithm could differ in the last digits.
    EXPECT_EQ(g, -std::log(u1));
    EXPECT_EQ(runtime::Uniform_Random(), u2);
    seed(5, 6);
    float c = 0;
    Chi_Square_Deviate(2, true, c);
    EXPECT_EQ(c, -2.0f * std::log(u1));

    // A shape so small that the first uniform never passes the lower cut-off: exactly 0.
    float z = -1.0f;
    // z starts at -1, a value no gamma deviate can take, so the first 0 must have been written by
    // the call.
    for (int i = 0; i < 1000; ++i) {
        Gamma_Deviate_Small_Shape(1.0e-30f, i == 0, z);
        ASSERT_EQ(z, 0.0f);
    }
    EXPECT_FALSE(Random_Error);
}

TEST(RandomCore, KeptSetUpIsUsedWhenFirstIsFalse) {
    // With first = false the kept set-up is used even when the parameter changes.
    seed(31, 32);
    float x = 0;
    Gamma_Deviate_Large_Shape(9.0f, true, x);
    // The lambda passes shape 2, yet mean and variance must come out near 9, the shape of the call
    // above.
    test_support::Expect_Moments(
        [] {
            float y = 0;
            Gamma_Deviate_Large_Shape(2.0f, false, y);
            return y;
        },
        9.0, 9.0, 50000, "kept gamma set-up");
}

TEST(RandomCore, BetaDeviates) {
    seed(41, 42);
    struct Case {
        float a, b;
    };
    for (const Case& c : {Case{2.0f, 5.0f}, {0.5f, 0.7f}, {3.0f, 0.4f}, {1.0f, 1.0f}, {8, 8}}) {
        // Mean is a / s and variance a b / (s^2 (s + 1)). For a = 2 and b = 5, s is 7, the mean
        // 0.286 and the variance 10 / 392 = 0.0255.
        const double s = c.a + c.b;
        bool first = true;
        test_support::Expect_Moments(
            [&] {
                float x = 0;
                Beta_Deviate(c.a, c.b, first, x);
                first = false;
                return x;
            },
            c.a / s, c.a * c.b / (s * s * (s + 1)), 100000,
            "beta " + std::to_string(c.a) + " " + std::to_string(c.b));
    }
    // With a < b the deviate is 1 minus the one of the swapped shapes.
    for (int i = 0; i < 20; ++i) {
        seed(100 + i, 3);
        float x = 0, y = 0;
        Beta_Deviate(2.0f, 5.0f, true, x);
        seed(100 + i, 3);
        Beta_Deviate(5.0f, 2.0f, true, y);
        EXPECT_EQ(x, 1.0f - y);
    }
}

TEST(RandomCore, StudentCauchyAndWeibull) {
    seed(51, 52);
    // Degrees of freedom 12, 30, 12: the set-up follows every change.
    for (int m : {12, 30, 12}) {
        test_support::Expect_Moments(
            [&] {
                float x = 0;
                // There is no first flag here, so the routine has to notice a new m by itself. The
                // variance m / (m - 2) is 1.2 for 12 and about 1.071 for 30, and going back to 12
                // also catches a set-up left over from 30.
                Student_T_Deviate(m, x);
                return x;
            },
            0.0, m / (m - 2.0), 200000, "t " + std::to_string(m));
    }
    // P(|t| < 1): 1/2 for one degree of freedom, 1/sqrt(3) for two, and for three
    // 1/2 + (1/pi) (sqrt(3)/4 + pi/6) - 1/2 times 2.
    const double t3 = 2.0 * (std::sqrt(3.0) / 4.0 + Pi / 6.0) / Pi;
    // These cases cannot use the moment check: with one or two degrees of freedom the variance is
    // not finite, and with three the fourth moment is not, so a sample variance settles too
    // slowly. The exact fraction for three is about 0.609. The lambda copies m by an init-capture
    // because capturing a structured binding directly is not allowed before C++20.
    for (auto [m, want] : {std::pair{1, 0.5}, {2, 1.0 / std::sqrt(3.0)}, {3, t3}})
        expect_fraction_inside_one(
            [m = m] {
                float x = 0;
                Student_T_Deviate(m, x);
                return x;
            },
            want, "t " + std::to_string(m));
    expect_fraction_inside_one([] { return Cauchy_Deviate(); }, 0.5, "Cauchy");
    for (float a : {0.8f, 2.0f, 5.0f}) {
        // The k-th moment of a Weibull deviate with unit scale is Gamma(1 + k / a). For a = 2 that
        // gives g1 = 0.886 and g2 = 1, so the variance is 1 - 0.785 = 0.215.
        const double g1 = std::tgamma(1 + 1 / a), g2 = std::tgamma(1 + 2 / a);
        test_support::Expect_Moments([&] { return Weibull_Deviate(a); }, g1, g2 - g1 * g1, 100000,
                       "Weibull " + std::to_string(a));
    }
}

TEST(RandomCore, VonMisesDeviates) {
    float r = 0;
    Integrate_Exp_Kcos(0.0f, 0.5f, r, 2.0);
    // exp(2 cos x) over [0, 0.5] by a fine midpoint rule.
    double want = 0.0;
    for (int i = 0; i < 100000; ++i) want += std::exp(2.0 * std::cos(0.5 * (i + 0.5) / 100000));
    EXPECT_NEAR(r, want * 0.5 / 100000, 1e-6 * want);

    seed(61, 62);
    // The accepted range starts at 0, where the angle is uniform, and ends below 10, which the
    // error table shows refused; 9.7 tests close to that end.
    for (float k : {0.0f, 0.3f, 0.5f, 2.0f, 6.0f, 9.7f}) {
        bool first = true;
        // The expected cosine is I1(k) / I0(k), and its square follows from cos^2 x = (1 + cos 2x)
        // / 2 with I2(k) / I0(k) for the mean of cos 2x. For k = 0 the uniform angle gives 0 and
        // 1/2.
        const double mean_cos =
            k == 0 ? 0.0 : std::cyl_bessel_i(1.0, k) / std::cyl_bessel_i(0.0, k);
        const double mean_cos2 =
            k == 0 ? 0.5 : 0.5 * (1 + std::cyl_bessel_i(2.0, k) / std::cyl_bessel_i(0.0, k));
        double lo = 0.0, hi = 0.0;
        test_support::Expect_Moments(
            [&] {
                float x = 0;
                random_von_Mises(k, first, x);
                first = false;
                lo = std::min<double>(lo, x);
                hi = std::max<double>(hi, x);
                return std::cos(x);
            },
            mean_cos, mean_cos2 - mean_cos * mean_cos, 100000, "von Mises " + std::to_string(k));
        // The limits are compared in double precision. The float nearest to pi is slightly larger
        // than pi, so an angle rounded up to it would fail here.
        EXPECT_GT(lo, -Pi);
        EXPECT_LT(hi, Pi);
        EXPECT_FALSE(Random_Error);
        first = true;
        // The cosine is the same for x and -x, so a generator that used one side only would pass
        // the run above. The sine must average 0, and its variance expression reduces to 1 -
        // mean_cos2.
        test_support::Expect_Moments(
            [&] {
                float x = 0;
                random_von_Mises(k, first, x);
                first = false;
                return std::sin(x);
            },
            0.0, 0.5 - 0.5 * (mean_cos2 * 2 - 1), 100000, "von Mises sine " + std::to_string(k));
    }
}

TEST(RandomCore, InverseGaussianDeviates) {
    seed(71, 72);
    struct Case {
        float h, b;
    };
    for (const Case& c : {Case{0.5f, 2.0f}, {2.0f, 1.0f}, {0.0f, 3.0f}, {10.0f, 0.001f}}) {
        // k0, k1 and k2 are Bessel functions of orders h, h + 1 and h + 2, and their ratios to k0
        // are the first two moments. For h = 0.5 and b = 2 these are 1.5 and 3.25, so the variance
        // is 3.25 - 2.25 = 1.
        const double k0 = std::cyl_bessel_k(c.h, c.b), k1 = std::cyl_bessel_k(c.h + 1.0, c.b),
                     k2 = std::cyl_bessel_k(c.h + 2.0, c.b);
        bool first = true;
        test_support::Expect_Moments(
            [&] {
                float x = 0;
                Inverse_Gaussian_Deviate(c.h, c.b, first, x);
                first = false;
                return x;
            },
            k1 / k0, k2 / k0 - (k1 / k0) * (k1 / k0), 100000,
            "GIG " + std::to_string(c.h) + " " + std::to_string(c.b));
        EXPECT_FALSE(Random_Error);
    }
}

TEST(RandomCore, MultivariateNormalDeviates) {
    seed(81, 82);
    // Covariance [[4, 1, 0.5], [1, 2, -0.3], [0.5, -0.3, 1]] packed by columns of the upper
    // triangle: (1,1), (1,2), (2,2), (1,3), (2,3), (3,3).
    const Array<float, 1> mean{1.0f, -2.0f, 0.5f};
    const Array<float, 1> cov{4.0f, 1.0f, 2.0f, 0.5f, -0.3f, 1.0f};
    const double c[3][3] = {{4, 1, 0.5}, {1, 2, -0.3}, {0.5, -0.3, 1}};
    // Both arrays start empty and get their elements from the call. factor must outlive the loop,
    // since it carries the factorization made at s == 0 to the later draws.
    Array<float, 1> factor, x;
    int ier = -1;
    const int n = 200000;
    std::vector<std::array<double, 3>> v(n);
    for (int s = 0; s < n; ++s) {
        Multivariate_Normal_Deviate(3, mean, cov, factor, s == 0, x, ier);
        ASSERT_EQ(ier, 0);
        for (int i = 0; i < 3; ++i) v[s][i] = x(i + 1);
    }
    for (int i = 0; i < 3; ++i) {
        double m = 0;
        for (const auto& p : v) m += p[i];
        EXPECT_NEAR(m / n, mean(i + 1), 5 * std::sqrt(c[i][i] / n));
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            // Deviations are taken from the true mean, not the sample mean, so dividing by n gives
            // an unbiased estimate.
            for (const auto& p : v) s += (p[i] - mean(i + 1)) * (p[j] - mean(j + 1));
            // A sample covariance has variance (c_ii c_jj + c_ij^2) / n. For the first diagonal
            // entry that is 32 / 200000, so se is about 0.0126 and the tolerance about 0.063.
            const double se = std::sqrt((c[i][i] * c[j][j] + c[i][j] * c[i][j]) / n);
            EXPECT_NEAR(s / n, c[i][j], 5 * se) << i << j;
        }
    }
    // n = 1: mean 2 and variance 4 give 2 + 2 y, y the standard normal deviate.
    seed(3, 4);
    const float y = Standard_Normal_Deviate();
    // The same pair is put back so that the call below works from the same normal deviate as y.
    seed(3, 4);
    Array<float, 1> f1, x1(1);
    Multivariate_Normal_Deviate(1, Array<float, 1>{2.0f}, Array<float, 1>{4.0f}, f1, true, x1, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_FLOAT_EQ(x1(1), 2.0f + 2.0f * y);
    // Not positive definite: ier = 1, x unchanged, no error state.
    x1(1) = 9.0f;
    Multivariate_Normal_Deviate(1, Array<float, 1>{2.0f}, Array<float, 1>{-1.0f}, f1, true, x1,
                                ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(x1(1), 9.0f);
    Array<float, 1> x2{7.0f, 7.0f}, f2;
    // The matrix is [[1, 2], [2, 1]]. Its first pivot is 1 and its second 1 - 2 * 2 = -3, so the
    // failure shows only after the first column has been accepted.
    Multivariate_Normal_Deviate(2, Array<float, 1>{0, 0}, Array<float, 1>{1, 2, 1}, f2, true, x2,
                                ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(x2(1), 7.0f);
    EXPECT_FALSE(Random_Error);
}

TEST(RandomCore, InvalidParametersSetTheErrorAndKeepTheOutput) {
    struct Case {
        std::function<void(float&)> call;
        std::string message;
    };
    // NaN must be caught although each ordered comparison with it is false. The value 1.0e-39f is
    // positive but below the smallest normal float, about 1.18e-38, and is refused as too small,
    // while the 1.0e-30f used earlier is accepted.
    const std::vector<Case> cases = {
        {[](float& x) { Gamma_Deviate(0.0f, true, x); }, "Shape Parameter Value Must Be Positive"},
        {[](float& x) { Gamma_Deviate(NAN, true, x); }, "Shape Parameter Value Must Be Positive"},
        {[](float& x) { Gamma_Deviate(INFINITY, true, x); }, "Impermissible Shape Parameter Value"},
        {[](float& x) { Chi_Square_Deviate(0, true, x); },
         "Shape Parameter Value Must Be Positive"},
        {[](float& x) { Gamma_Deviate_Large_Shape(1.0f, true, x); },
         "Impermissible Shape Parameter Value"},
        {[](float& x) { Gamma_Deviate_Small_Shape(1.0f, true, x); },
         "Shape Parameter Value Outside Permitted Range"},
        {[](float& x) { Gamma_Deviate_Small_Shape(-0.5f, true, x); },
         "Shape Parameter Value Outside Permitted Range"},
        {[](float& x) { Gamma_Deviate_Small_Shape(1.0e-39f, true, x); },
         "Shape Parameter Value Too Small"},
        {[](float& x) { Gamma_Deviate(1.0e-39f, true, x); }, "Shape Parameter Value Too Small"},
        {[](float& x) { Beta_Deviate(0.0f, 1.0f, true, x); },
         "Impermissible Shape Parameter Value(s)"},
        {[](float& x) { Beta_Deviate(1.0f, -2.0f, true, x); },
         "Impermissible Shape Parameter Value(s)"},
        {[](float& x) { Student_T_Deviate(0, x); }, "Impermissible Degrees Of Freedom"},
        {[](float& x) { random_von_Mises(10.0f, true, x); },
         "Error in argument k for random_von_Mises"},
        {[](float& x) { random_von_Mises(-1.0f, true, x); },
         "Error in argument k for random_von_Mises"},
        {[](float& x) { Inverse_Gaussian_Deviate(-0.1f, 1.0f, true, x); },
         "Impermissible Distribution Parameter Values"},
        {[](float& x) { Inverse_Gaussian_Deviate(1.0f, 0.0f, true, x); },
         "Impermissible Distribution Parameter Values"},
        {[](float& x) { Inverse_Gaussian_Deviate(1.0e20f, 1.0f, true, x); },
         "The Ratio H:B Is Too Small"},
        {[](float& x) { Inverse_Gaussian_Deviate(0.0f, 1.0e-39f, true, x); },
         "The Value Of B Is Too Small"},
        {[](float& x) { Inverse_Gaussian_Deviate(1.0e12f, 1.0e-3f, true, x); },
         "The Value Of H Is Too Large"},
    };
    for (const Case& c : cases) {
        // The marker 123 must survive: a failed call reports through the error state and leaves x
        // alone.
        float x = 123.0f;
        c.call(x);
        EXPECT_TRUE(Random_Error) << c.message;
        EXPECT_EQ(Random_Error_Text, c.message);
        EXPECT_EQ(x, 123.0f) << c.message;
    }
    // The next routine that can fail clears the state at entry.
    float x = 0;
    Gamma_Deviate(2.0f, true, x);
    EXPECT_FALSE(Random_Error);
    EXPECT_TRUE(Random_Error_Text.empty());
    // A failed set-up is not kept: first = false then makes a set-up of its own.
    random_von_Mises(12.0f, true, x);
    EXPECT_TRUE(Random_Error);
    random_von_Mises(1.0f, false, x);
    EXPECT_FALSE(Random_Error);
    EXPECT_LT(std::abs(x), Pi);

    Array<float, 1> f, out{5.0f};
    int ier = 77;
    Multivariate_Normal_Deviate(0, Array<float, 1>{1.0f}, Array<float, 1>{1.0f}, f, true, out, ier);
    EXPECT_TRUE(Random_Error);
    EXPECT_EQ(Random_Error_Text, "Size Of Vector Is Non Positive");
    EXPECT_EQ(ier, 77);
    EXPECT_EQ(out(1), 5.0f);
    // A covariance shorter than the size gives an error instead of reading past it.
    Multivariate_Normal_Deviate(3, Array<float, 1>{1, 2, 3}, Array<float, 1>{1, 0, 1}, f, true, out,
                                ier);
    // Size 3 needs 3 * 4 / 2 = 6 packed entries and the call passed 3. As with size 0, ier stays
    // at 77, so a caller must look at Random_Error as well as at ier.
    EXPECT_TRUE(Random_Error);
    EXPECT_EQ(ier, 77);
    // The error state is shared, so without this the failure above would stay set after the test
    // ends.
    Clear_Random_Error();
    EXPECT_FALSE(Random_Error);
}
