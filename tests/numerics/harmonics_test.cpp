/*
 * Checks real, density-normalised and cubic spherical harmonics, spherical Bessel functions and
 * Slater-Bessel integrals against references worked out here: closed forms, quadrature and
 * std::sph_bessel. One Gauss-Legendre routine feeds both the sphere rule, which tests norms and
 * orthogonality, and the radial integral used for the higher Bessel orders. The harmonics take
 * single precision vectors, so their tolerances lie near 1e-6, while the double precision Bessel
 * values are held to about 1e-14. A failing cubic group lookup reports through the shared
 * Harmonics_Error flag and text, which the test clears before it goes on to a valid symbol.
 */
#include "numerics/harmonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "numerics/runtime_units.h"
#include "support/scratch_files.h"

using namespace quarnel;

namespace {

constexpr double Pi = 3.14159265358979323846;

Vec3 vec(float x, float y, float z) {
    return Vec3{{x, y, z}};
}

// Gauss-Legendre rule on [-1, 1] (Newton on P_n), for the sphere quadratures below.
void gauss(int n, std::vector<double>& x, std::vector<double>& w) {
    x.assign(n, 0.0);
    w.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        // The starting guess is close enough for Newton to reach the i-th root counted down from
        // 1: for n = 12 and i = 0 it is cos(0.1885) = 0.982, and the root is 0.9816.
        double z = std::cos(Pi * (i + 0.75) / (n + 0.5)), dp = 1.0;
        // There is no convergence test: the steps settle long before 100 passes, and the rest
        // leave z at the root to within rounding.
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = z;
            // The three-term recurrence leaves P_n in p1 and P_(n-1) in p0, the pair the
            // derivative below needs. For n = 2 the single pass gives (3 z^2 - 1) / 2; for n = 1
            // it is skipped and p1 = z already holds P_1.
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            // The division is sound because the roots of P_n lie strictly inside (-1, 1), so z * z
            // - 1 does not vanish there.
            dp = n * (z * p1 - p0) / (z * z - 1);
            z -= p1 / dp;
        }
        x[i] = z;
        // The weights add up to 2, the length of the interval. With n = 1 the root is 0 and dp is
        // 1, which gives the single weight 2.
        w[i] = 2 / ((1 - z * z) * dp * dp);
    }
}

// Points and weights of a product rule over the sphere, exact for polynomials of degree < 2n.
struct Sphere_Rule {
    std::vector<Vec3> u;
    std::vector<double> w;
    // The Gauss nodes serve as cos(theta), one ring of 2n equally spaced phi values for each node.
    // That makes 2 n^2 points, 288 for n = 12.
    explicit Sphere_Rule(int n) {
        std::vector<double> x, gw;
        gauss(n, x, gw);
        const int nphi = 2 * n;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < nphi; ++k) {
                // Equal steps in phi sum cos(m phi) and sin(m phi) to zero for 0 < m < 2n, which
                // is what makes the rule exact in phi.
                const double phi = 2 * Pi * (k + 0.5) / nphi, s = std::sqrt(1 - x[i] * x[i]);
                u.push_back(vec(static_cast<float>(s * std::cos(phi)),
                                static_cast<float>(s * std::sin(phi)), static_cast<float>(x[i])));
                // Each ring shares its Gauss weight equally over 2 pi, so the weights add up to 2
                // * 2 pi = 4 pi, the area of the unit sphere.
                w.push_back(gw[i] * 2 * Pi / nphi);
            }
    }
};

// Matrix times column vector with indices from 1. The sums are built up in r, so they rely on a
// default Vec3 starting at zero.
Vec3 apply(const Mat3& g, const Vec3& u) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r(i) += g(i, j) * u(j);
    return r;
}

}  // namespace

TEST(Harmonics, AssociatedLegendreClosedForms) {
    for (float x : {-1.0f, -0.7f, -0.2f, 0.0f, 0.35f, 0.9f, 1.0f}) {
        const double s = std::sqrt(1.0 - double(x) * x);
        EXPECT_NEAR(Assoc_Legendre(0, 0, x), 1.0, 1e-6);
        EXPECT_NEAR(Assoc_Legendre(1, 0, x), x, 1e-6);
        // The sign (-1)^m is part of the function: odd m gives -s here and -15 s^3 for m = 3,
        // while m = 2 stays positive. The signs of the real harmonics tested below follow the same
        // pattern.
        EXPECT_NEAR(Assoc_Legendre(1, 1, x), -s, 1e-6);
        EXPECT_NEAR(Assoc_Legendre(2, 0, x), 0.5 * (3 * x * x - 1), 1e-6);
        EXPECT_NEAR(Assoc_Legendre(2, 1, x), -3 * x * s, 1e-6);
        EXPECT_NEAR(Assoc_Legendre(2, 2, x), 3 * s * s, 1e-6);
        EXPECT_NEAR(Assoc_Legendre(3, 3, x), -15 * s * s * s, 1e-5);
        EXPECT_NEAR(Assoc_Legendre(4, 0, x), (35 * std::pow(x, 4) - 30 * x * x + 3) / 8, 1e-6);
        EXPECT_NEAR(Assoc_Legendre(4, 2, x), 7.5 * (7 * x * x - 1) * s * s, 1e-5);
    }
    // Arguments outside the domain give exactly 0 rather than an error: m above l, m below 0, and
    // |x| above 1.
    EXPECT_EQ(Assoc_Legendre(2, 3, 0.5f), 0.0f);
    EXPECT_EQ(Assoc_Legendre(2, -1, 0.5f), 0.0f);
    EXPECT_EQ(Assoc_Legendre(2, 1, 1.5f), 0.0f);
}

TEST(Harmonics, RealHarmonicsAgainstCartesianForms) {
    const double c20 = std::sqrt(5 / (16 * Pi)), c21 = std::sqrt(15 / (4 * Pi)),
                 c22 = std::sqrt(15 / (16 * Pi)), c32 = std::sqrt(105 / (4 * Pi));
    std::mt19937 gen(3);
    std::normal_distribution<float> nd;
    for (int t = 0; t < 20; ++t) {
        // The vector is passed with whatever length was drawn, while the reference divides by r
        // first, so this also checks that the function normalises. The fixed seed repeats the same
        // 20 vectors in each run.
        Vec3 u = vec(nd(gen), nd(gen), nd(gen));
        const double r = std::sqrt(u(1) * u(1) + u(2) * u(2) + u(3) * u(3));
        const double x = u(1) / r, y = u(2) / r, z = u(3) / r;
        EXPECT_NEAR(Calc_Real_Harmonic(1, 0, 1, u), std::sqrt(3 / (4 * Pi)) * z, 2e-6);
        EXPECT_NEAR(Calc_Real_Harmonic(1, 1, 1, u), -std::sqrt(3 / (4 * Pi)) * x, 2e-6);
        EXPECT_NEAR(Calc_Real_Harmonic(1, 1, -1, u), -std::sqrt(3 / (4 * Pi)) * y, 2e-6);
        EXPECT_NEAR(Calc_Real_Harmonic(2, 0, 1, u), c20 * (3 * z * z - 1), 2e-6);
        EXPECT_NEAR(Calc_Real_Harmonic(2, 1, 1, u), -c21 * x * z, 2e-6);
        // Parity 0 selects the sine harmonic just as -1 does; 1 selects the cosine one.
        EXPECT_NEAR(Calc_Real_Harmonic(2, 1, 0, u), -c21 * y * z, 2e-6);
        EXPECT_NEAR(Calc_Real_Harmonic(2, 2, 1, u), c22 * (x * x - y * y), 2e-6);
        EXPECT_NEAR(Calc_Real_Harmonic(2, 2, -1, u), c22 * 2 * x * y, 2e-6);
        EXPECT_NEAR(Calc_Real_Harmonic(3, 2, -1, u), c32 * x * y * z, 2e-6);
    }
    // The quoted values and the l = m = 0 shortcut, which ignores the vector and the parity.
    EXPECT_NEAR(Calc_Real_Harmonic(1, 1, 1, vec(1, 0, 0)), -0.4886025f, 1e-7);
    EXPECT_NEAR(Calc_Real_Harmonic(1, 0, 1, vec(0, 0, 1)), 0.4886025f, 1e-7);
    EXPECT_EQ(Calc_Real_Harmonic(0, 0, -1, vec(0, 0, 0)), 0.28209478f);
    EXPECT_EQ(Calc_Real_Harmonic(0, 0, 1, vec(3, 1, 2)), 0.28209478f);
}

TEST(Harmonics, DirectionHandling) {
    // A vector of length 2 gives the unit-vector values; a tiny vector gives 0.
    const Vec3 u = vec(0.6f, -0.48f, 0.64f);
    // Twice u, whose squared length is 0.36 + 0.2304 + 0.4096 = 1.
    const Vec3 u2 = vec(1.2f, -0.96f, 1.28f);
    for (int l = 1; l <= 6; ++l)
        for (int m = 0; m <= l; ++m)
            for (int p : {1, -1}) {
                EXPECT_NEAR(Calc_Real_Harmonic(l, m, p, u2), Calc_Real_Harmonic(l, m, p, u), 2e-6);
                // The squared length is 5e-6, too short to define a direction, and the result must
                // be exactly 0 for these orders. Only l = m = 0 keeps its constant value for a
                // null vector.
                EXPECT_EQ(Calc_Real_Harmonic(l, m, p, vec(1e-3f, 2e-3f, 0)), 0.0f);
            }
    // A squared length within 2.0e-5 of 1 is used as it is: y(1,0) is then proportional to z,
    // here 0.800006 rather than the rescaled 0.800002.
    EXPECT_NEAR(Calc_Real_Harmonic(1, 0, 1, vec(0.6f, 0, 0.800006f)) / 0.48860252f, 0.800006, 1e-6);
    // Along the axis such a vector may have z above 1; it still points along +z.
    EXPECT_NEAR(Calc_Real_Harmonic(1, 0, 1, vec(0, 0, 1.000008f)), 0.48860252f, 1e-7);
    EXPECT_NEAR(Calc_Real_Harmonic(2, 0, 1, vec(0, 0, -1.000008f)), 0.63078313f, 1e-7);
    // On the polar axis phi is 0: every sine harmonic and every m > 0 cosine harmonic vanish.
    for (float sz : {1.0f, -1.0f})
        for (int l = 1; l <= 8; ++l) {
            // P_l(1) = 1 and P_l(-1) = (-1)^l, so only the norm and a sign remain. For l = 3 along
            // -z this is -sqrt(7 / (4 pi)) = -0.7464.
            EXPECT_NEAR(Calc_Real_Harmonic(l, 0, 1, vec(0, 0, sz)),
                        std::pow(sz, l) * std::sqrt((2 * l + 1) / (4 * Pi)), 2e-6);
            for (int m = 1; m <= l; ++m) {
                EXPECT_EQ(Calc_Real_Harmonic(l, m, 1, vec(0, 0, sz)), 0.0f);
                EXPECT_EQ(Calc_Real_Harmonic(l, m, -1, vec(0, 0, sz)), 0.0f);
            }
        }
    EXPECT_EQ(Calc_Real_Harmonic(3, 4, 1, u), 0.0f);
    EXPECT_EQ(Calc_Real_Harmonic(3, -1, 1, u), 0.0f);
}

TEST(Harmonics, OrthonormalOverTheSphere) {
    struct F {
        int l, m, p;
    };
    std::vector<F> fs;
    for (int l = 0; l <= 8; ++l) {
        // For m = 0 only the cosine function is listed, as the sine one is zero and could not have
        // norm 1. Orders 0 to 8 then give 81 functions.
        fs.push_back({l, 0, 1});
        for (int m = 1; m <= l; ++m) fs.push_back({l, m, 1}), fs.push_back({l, m, -1});
    }
    // Products of two functions reach degree 16, below the limit of 24 for n = 12, so the
    // quadrature adds no error of its own and the tolerance covers rounding alone.
    const Sphere_Rule rule(12);
    std::vector<std::vector<double>> v(fs.size());
    for (std::size_t a = 0; a < fs.size(); ++a)
        for (const Vec3& u : rule.u)
            v[a].push_back(Calc_Real_Harmonic(fs[a].l, fs[a].m, fs[a].p, u));
    // Starting b at a covers each pair once, since the integral is symmetric, and includes the
    // norms on the diagonal.
    for (std::size_t a = 0; a < fs.size(); ++a)
        for (std::size_t b = a; b < fs.size(); ++b) {
            double s = 0.0;
            for (std::size_t i = 0; i < rule.w.size(); ++i) s += rule.w[i] * v[a][i] * v[b][i];
            EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 2e-6)
                << fs[a].l << fs[a].m << fs[a].p << " " << fs[b].l << fs[b].m << fs[b].p;
        }
}

TEST(Harmonics, AnglesMatchDirections) {
    for (double theta : {0.0, 17.0, 63.5, 90.0, 121.0, 180.0})
        for (double phi : {0.0, 40.0, 135.0, 250.0, -75.0}) {
            const double t = theta * Pi / 180, f = phi * Pi / 180;
            const Vec3 u =
                vec(static_cast<float>(std::sin(t) * std::cos(f)),
                    static_cast<float>(std::sin(t) * std::sin(f)), static_cast<float>(std::cos(t)));
            for (int l = 1; l <= 10; ++l)
                for (int m = 0; m <= l; ++m)
                    for (int p : {1, 0}) {
                        // The angle form takes degrees, whereas the direction above is built from
                        // radians. Negative phi is covered, and so are both poles, where phi has
                        // no effect on the direction.
                        const float a =
                            Calc_Real_Harmonic_Angles(l, m, p, float(theta), float(phi));
                        EXPECT_NEAR(a, Calc_Real_Harmonic(l, m, p, u), 2e-5 * (1 + std::abs(a)))
                            << l << m << p << " " << theta << " " << phi;
                    }
            for (int l = 0; l <= 10; ++l)
                EXPECT_NEAR(Calc_Cubic_Harmonic_Angles(l, 1, float(theta), float(phi)),
                            Calc_Cubic_Harmonic(l, 1, u), 4e-5);
        }
    // No shortcut for l = m = 0: the sine harmonic is 0, the cosine one sqrt(1 / (4 pi)).
    EXPECT_EQ(Calc_Real_Harmonic_Angles(0, 0, -1, 30.0f, 60.0f), 0.0f);
    EXPECT_FLOAT_EQ(Calc_Real_Harmonic_Angles(0, 0, 1, 30.0f, 60.0f), 0.28209481f);
    // Order 12 is beyond the angle form, although the vector form still gives a normalised
    // function there.
    EXPECT_EQ(Calc_Cubic_Harmonic_Angles(12, 1, 30.0f, 60.0f), 0.0f);
}

TEST(Harmonics, DensityNormalisation) {
    // The table is indexed by l, m and then 1 for the cosine or 2 for the sine function. Entries
    // without a function, such as the sine for m = 0 or m above l, hold 0.
    const Array<float, 3>& d = Density_Norm_Table();
    struct Entry {
        int l, m, b;
        float value;
    };
    for (const Entry& e : {Entry{0, 0, 1, 0.28209481f},
                           {1, 0, 1, 0.65147001f},
                           {2, 0, 1, 0.65552908f},
                           {2, 2, 1, 0.68646848f},
                           {2, 2, 2, 0.68646848f},
                           {4, 4, 1, 0.74899834f},
                           {10, 10, 1, 0.88188988f},
                           {10, 10, 2, 0.88188988f}})
        EXPECT_NEAR(d(e.l, e.m, e.b), e.value, 2e-5 * e.value) << e.l << e.m << e.b;
    // |y(1,0)| integrates to sqrt(3 pi), so D(1,0,1) = 2 / sqrt(3 pi).
    EXPECT_NEAR(d(1, 0, 1), 2 / std::sqrt(3 * Pi), 1e-7);
    EXPECT_EQ(d(3, 0, 2), 0.0f);
    EXPECT_EQ(d(3, 5, 1), 0.0f);

    const Vec3 u = vec(0.3f, 0.4f, 0.5f);
    // For l = 0 the product is 0.28209481 squared, or 1 / (4 pi), which integrates to 1 over the
    // sphere and not to 2 as the higher orders do.
    EXPECT_NEAR(Calc_Density_Harmonic(0, 0, 1, u), 0.07957747f, 1e-8);
    // The table ends at l = 10, so order 11 gives 0, as do m above l and a negative l.
    EXPECT_EQ(Calc_Density_Harmonic(11, 0, 1, u), 0.0f);
    EXPECT_EQ(Calc_Density_Harmonic(3, 4, 1, u), 0.0f);
    EXPECT_EQ(Calc_Density_Harmonic(-1, 0, 1, u), 0.0f);

    // The scaled functions themselves: |D y| integrates to 2 over the sphere (midpoint rule).
    const int nt = 500, nf = 1000;
    for (auto [l, m, p] : {std::tuple{3, 1, 1}, {4, 4, -1}, {7, 2, 1}}) {
        double s = 0.0;
        for (int i = 0; i < nt; ++i) {
            const double t = Pi * (i + 0.5) / nt;
            for (int k = 0; k < nf; ++k) {
                const double f = 2 * Pi * (k + 0.5) / nf;
                const Vec3 v = vec(static_cast<float>(std::sin(t) * std::cos(f)),
                                   static_cast<float>(std::sin(t) * std::sin(f)),
                                   static_cast<float>(std::cos(t)));
                // sin(t) is the area element of the sphere; the constant steps in theta and phi
                // are multiplied in once after the loops.
                s += std::abs(Calc_Density_Harmonic(l, m, p, v)) * std::sin(t);
            }
        }
        EXPECT_NEAR(s * (Pi / nt) * (2 * Pi / nf), 2.0, 2e-3) << l << m << p;
    }
}

TEST(Harmonics, CubicHarmonicValuesAndNormalisation) {
    // On the z axis only the m = 0 part contributes: sqrt(7/12) * sqrt(9 / (4 pi)) = 0.7638 *
    // 0.8463 = 0.64636.
    EXPECT_NEAR(Calc_Cubic_Harmonic(4, 1, vec(0, 0, 1)), 0.6463603f, 1e-6);
    EXPECT_NEAR(Calc_Cubic_Harmonic(4, 2, vec(0, 0, 1)), 0.6463603f, 1e-6);
    for (const Vec3& axis : {vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 1)})
        EXPECT_NEAR(Calc_Cubic_Harmonic(3, 1, axis), 0.0f, 1e-6);
    // For l = 0 neither the index j nor the vector matters.
    EXPECT_NEAR(Calc_Cubic_Harmonic(0, 7, vec(1, 2, 3)), 0.28209478f, 1e-8);
    // Orders without a cubic harmonic, orders above 20 and negative orders all give exactly 0.
    for (int l : {1, 2, 5, 11, 13, 15, 17, 19, 21, -2})
        EXPECT_EQ(Calc_Cubic_Harmonic(l, 1, vec(0.2f, 0.3f, 0.9f)), 0.0f) << l;

    // Each cubic harmonic is a unit combination of orthonormal harmonics.
    const Sphere_Rule rule(24);
    for (int l : {0, 3, 4, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20})
        for (int j : {1, 2}) {
            double s = 0.0;
            for (std::size_t i = 0; i < rule.w.size(); ++i) {
                const double k = Calc_Cubic_Harmonic(l, j, rule.u[i]);
                s += rule.w[i] * k * k;
            }
            EXPECT_NEAR(s, 1.0, 2e-5) << l << " " << j;
        }
}

TEST(Harmonics, AllowedCubicHarmonicsAreTheInvariantOnes) {
    // These are generators: a function unchanged by each of them is unchanged by the whole group.
    // As applied below, this one takes (x, y, z) to (z, x, y).
    const Mat3 three = Mat3::from_rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});
    const Mat3 two = Mat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
    const Mat3 inv = Mat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
    const Mat3 four = Mat3::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    const Mat3 minus4 = Mat3::from_rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}});
    // The trailing blanks in the last symbol are deliberate input: the lookup must still accept
    // it.
    const std::vector<std::pair<std::string, std::vector<Mat3>>> groups = {
        {"23", {three, two}},
        {"m3", {three, two, inv}},
        {"432", {three, two, four}},
        {"-43m", {three, two, minus4}},
        {"m3m  ", {three, two, four, inv}},
    };
    const int t_pairs[11][2] = {{0, 1}, {3, 1}, {4, 1}, {6, 1},  {6, 2}, {7, 1},
                                {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}};
    const std::vector<Vec3> probes = {vec(0.3f, 0.5f, 0.81f), vec(-0.7f, 0.1f, 0.2f),
                                      vec(0.05f, -0.9f, 0.4f)};
    for (const auto& [symbol, gens] : groups) {
        Mat<int, 2, 11> pairs;
        int count = -1;
        pikout_lj_cubic(symbol, pairs, count);
        ASSERT_FALSE(Harmonics_Error) << symbol;
        for (const auto& tp : t_pairs) {
            // Invariance is worked out from the functions alone and then compared with the list in
            // both directions. For (3,1), proportional to xyz, the fourfold axis gives (-y)(x)z =
            // -xyz, so 432 must not list it, while the generator of -43m gives y(-x)(-z) = xyz, so
            // that group must.
            bool invariant = true;
            for (const Mat3& g : gens)
                for (const Vec3& u : probes)
                    if (std::abs(Calc_Cubic_Harmonic(tp[0], tp[1], apply(g, u)) -
                                 Calc_Cubic_Harmonic(tp[0], tp[1], u)) > 1e-5)
                        invariant = false;
            bool listed = false;
            for (int k = 1; k <= count; ++k)
                if (pairs(1, k) == tp[0] && pairs(2, k) == tp[1]) listed = true;
            EXPECT_EQ(listed, invariant) << symbol << " (" << tp[0] << "," << tp[1] << ")";
        }
    }
}

TEST(Harmonics, UnknownCubicGroupAndListing) {
    Mat<int, 2, 11> pairs;
    // The values 42 and 17 are markers: a refused symbol must leave both outputs as they were.
    pairs(1, 1) = 42;
    int count = 17;
    // Symbols must match in case and spelling; neither "Oh" alone nor "m-3m" is taken for m3m.
    for (const char* bad : {"M3M", "Oh", "", "m-3m"}) {
        pikout_lj_cubic(bad, pairs, count);
        EXPECT_TRUE(Harmonics_Error) << bad;
        EXPECT_EQ(Harmonics_Error_Text,
                  " Wrong cubic point group passed to subroutine: pikout_lj_cubic");
        EXPECT_EQ(count, 17);
        EXPECT_EQ(pairs(1, 1), 42);
    }
    Clear_Harmonics_Error();
    EXPECT_FALSE(Harmonics_Error);
    EXPECT_TRUE(Harmonics_Error_Text.empty());

    const std::string path = test_support::Scratch_Path("harmonics_pikout_test.txt").string();
    const int unit = 41;
    ASSERT_EQ(runtime::Open_Unit(unit, path, {runtime::File_Status::Replace}), runtime::IO_OK);
    // With a unit given, the allowed pairs are also written out as text. The unit is rewound below
    // so that the listing can be read back through it.
    pikout_lj_cubic("m3m", pairs, count, unit);
    EXPECT_FALSE(Harmonics_Error);
    EXPECT_EQ(count, 5);
    runtime::Rewind_Unit(unit);
    std::string line;
    std::vector<std::string> lines;
    while (runtime::Read_Line(unit, line) == runtime::IO_OK) lines.push_back(line);
    runtime::Close_Unit(unit, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " => Allowed cubic harmonics for point group < Oh, m3m >");
    EXPECT_EQ(lines[1], " => Five coefficients");
    // Each number takes three columns, so order 10 keeps the pairs aligned.
    EXPECT_EQ(lines[2], "  (  0  1)  (  4  1)  (  6  1)  (  8  1)  ( 10  1)");
}

TEST(SphericalBessel, AgainstStandardValues) {
    for (double x : {5.0, -5.0, 0.3, 12.5, 40.0}) {
        const int n = 10;
        // The arrays start without any storage; the function must allocate them itself, counting
        // from order 0.
        Array<double, 1> sj, dj;
        int last = -1;
        Spherical_Bessel_J(n, x, last, sj, dj);
        ASSERT_EQ(last, n);
        ASSERT_EQ(sj.lbound(), 0);
        for (int k = 0; k <= n; ++k) {
            // j_k(-x) = (-1)^k j_k(x); j_k' = (k / x) j_k - j_(k+1).
            const double a = std::abs(x), sign = (x < 0 && k % 2 == 1) ? -1.0 : 1.0;
            const double want = sign * std::sph_bessel(k, a);
            // Differentiation swaps the parity, so for negative x the even orders change sign
            // here: at x = -5 and k = 0, sign is 1 and dsign is -1. The reference is evaluated at
            // |x| because std::sph_bessel does not take negative arguments.
            const double dsign = (x < 0 && k % 2 == 0) ? -1.0 : 1.0;
            const double dwant =
                dsign * (k / a * std::sph_bessel(k, a) - std::sph_bessel(k + 1, a));
            // The absolute part of the tolerance decides for tiny values: j_10(0.3) is about
            // 4e-16, far below 1e-14.
            EXPECT_NEAR(sj(k), want, 1e-14 + 1e-12 * std::abs(want)) << x << " " << k;
            EXPECT_NEAR(dj(k), dwant, 1e-14 + 1e-11 * std::abs(dwant)) << x << " " << k;
        }
    }
    // Closed forms at x = 1, without recurrence.
    Array<double, 1> sj, dj;
    int last = -1;
    Spherical_Bessel_J(1, 1.0, last, sj, dj);
    EXPECT_EQ(last, 1);
    EXPECT_NEAR(sj(0), std::sin(1.0), 1e-15);
    EXPECT_NEAR(sj(1), std::sin(1.0) - std::cos(1.0), 1e-15);
    EXPECT_NEAR(dj(0), std::cos(1.0) - std::sin(1.0), 1e-15);
    // From j_1' = j_0 - 2 j_1 / x at x = 1: 0.84147098 - 2 * 0.30116868 = 0.23913362.
    EXPECT_NEAR(dj(1), 0.23913362, 1e-8);
}

TEST(SphericalBessel, TinyArgumentsAndLimitedOrders) {
    Array<double, 1> sj(std::array<Bounds, 1>{Bounds{0, 3}}), dj = sj;
    sj.fill(9.0);
    dj.fill(9.0);
    int last = -1;
    Spherical_Bessel_J(0, 1.0e-31, last, sj, dj);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(sj(0), 1.0);
    EXPECT_EQ(dj(0), 0.0);
    // Near zero j_1(x) behaves as x / 3, hence the slope 1/3. It is set even though only order 0
    // was asked for.
    EXPECT_EQ(dj(1), 1.0 / 3.0);
    Spherical_Bessel_J(3, -1.0e-30, last, sj, dj);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(sj(0), 1.0);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(sj(k), 0.0);
    EXPECT_EQ(dj(1), 1.0 / 3.0);

    // x = 0.5 and n = 150: the order for 10^-200 is 92, and the orders above are untouched.
    EXPECT_EQ(Bessel_Start_Order(0.5, 200), 92);
    Array<double, 1> big(std::array<Bounds, 1>{Bounds{0, 150}}), dbig = big;
    // The marker -7 shows which orders were written. Callers must read no further than last, here
    // 92 and not the 150 requested.
    big.fill(-7.0);
    dbig.fill(-7.0);
    Spherical_Bessel_J(150, 0.5, last, big, dbig);
    EXPECT_EQ(last, 92);
    for (int k = 93; k <= 150; ++k) {
        EXPECT_EQ(big(k), -7.0);
        EXPECT_EQ(dbig(k), -7.0);
    }
    // The tolerance is purely relative, because j_60(0.5) is near 1e-119 and any absolute
    // allowance would accept a zero.
    for (int k = 0; k <= 60; ++k) {
        const double want = std::sph_bessel(k, 0.5);
        EXPECT_NEAR(big(k), want, 1e-10 * std::abs(want)) << k;
    }
    // Arrays without room are reallocated from order 0.
    Array<double, 1> small(2), dsmall(2);
    Spherical_Bessel_J(6, 2.0, last, small, dsmall);
    EXPECT_EQ(small.lbound(), 0);
    EXPECT_EQ(small.ubound(), 6);
    EXPECT_NEAR(small(6), std::sph_bessel(6, 2.0), 1e-15);
}

namespace {
// Integral of r^(n+2) exp(-z r) j_l(k r) by composite Gauss-Legendre quadrature.
double radial_quadrature(int n, int l, double z, double k) {
    std::vector<double> x, w;
    gauss(12, x, w);
    // The infinite range is cut where exp(-z r) has fallen to exp(-(n + 60)), which leaves a
    // negligible tail. Splitting it into 300 panels keeps the oscillation of j_l slow within each
    // one: for z = 0.8, k = 3 and n = 9 a panel is 0.29 long, under one radian of k r.
    const double top = (n + 60.0) / z;
    const int panels = 300;
    double s = 0.0;
    for (int p = 0; p < panels; ++p) {
        const double a = top * p / panels, b = top * (p + 1) / panels;
        for (int i = 0; i < 12; ++i) {
            // Maps a node from [-1, 1] onto the panel; the half width 0.5 * (b - a) returns as a
            // factor on the weight.
            const double r = 0.5 * (a + b) + 0.5 * (b - a) * x[i];
            s += 0.5 * (b - a) * w[i] * std::pow(r, n + 2) * std::exp(-z * r) *
                 std::sph_bessel(l, k * r);
        }
    }
    return s;
}
}  // namespace

TEST(SlaterBessel, ClosedFormsAndQuadrature) {
    using cd = std::complex<double>;
    for (auto [z, k] : {std::pair{2.0f, 1.5f}, {0.8f, 3.0f}, {5.0f, 0.2f}}) {
        const double s = double(k) * k + double(z) * z;
        EXPECT_NEAR(Slater_Bessel_Integral(-1, 0, z, k), 1 / s, 1e-6 / s);
        EXPECT_NEAR(Slater_Bessel_Integral(0, 0, z, k), 2 * z / (s * s), 1e-6 * 2 * z / (s * s));
        // l = 0: (1/k) Im[(n+1)! / (z - i k)^(n+2)]; l = 1: the sine and cosine parts of j_1.
        for (int n = -1; n <= 7; ++n) {
            // At n = -1 the first factorial is tgamma(0), which is infinite; it is used only in
            // the l = 1 branch, guarded by n >= 0.
            const double fact = std::tgamma(n + 1.0), fact1 = std::tgamma(n + 2.0);  // n!, (n+1)!
            const cd w(z, -k);
            // The integral of r^(n+1) exp(-(z - i k) r) is (n+1)! / (z - i k)^(n+2), and its
            // imaginary part is the sine integral of j_0. For n = 0 this reduces to 2 z / s^2, the
            // value checked above.
            const double want0 = std::imag(fact1 / std::pow(w, n + 2)) / k;
            EXPECT_NEAR(Slater_Bessel_Integral(n, 0, z, k), want0, 2e-5 * std::abs(want0) + 1e-9)
                << n;
            if (n >= 0) {
                const double want1 = std::imag(fact / std::pow(w, n + 1)) / (double(k) * k) -
                                     std::real(fact1 / std::pow(w, n + 2)) / k;
                EXPECT_NEAR(Slater_Bessel_Integral(n, 1, z, k), want1,
                            2e-5 * std::abs(want1) + 1e-9)
                    << n;
            }
        }
        for (int l = 2; l <= 5; ++l)
            for (int n = l - 1; n <= l + 4; ++n) {
                const double want = radial_quadrature(n, l, z, k);
                EXPECT_NEAR(Slater_Bessel_Integral(n, l, z, k), want, 5e-5 * std::abs(want) + 1e-9)
                    << n << " " << l;
            }
    }
    EXPECT_EQ(Slater_Bessel_Integral(3, 5, 2.0f, 1.0f), 0.0f);
    EXPECT_EQ(Slater_Bessel_Integral(-2, 0, 2.0f, 1.0f), 0.0f);
    EXPECT_EQ(Slater_Bessel_Integral(3, -1, 2.0f, 1.0f), 0.0f);
}
