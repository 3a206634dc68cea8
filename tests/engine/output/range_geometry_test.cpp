// The range and point helpers of the end-of-run writers, as one table of cases each, checked by
// rebuilding the Cartesian vector from the components or by hand-worked values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/output/range_geometry.h"

namespace {

using namespace engine;
using quarnel::Mat3;
using quarnel::Vec3;

constexpr double Deg = 3.14159265358979323846 / 180.0;

TEST(Range_Geometry, ValueInRangeIncludesBothEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, low, high;
        bool expected;
    } cases[] = {{1, 1, 2, true},  {2, 1, 2, true},   {1.5f, 1, 2, true}, {0.999f, 1, 2, false},
                 {2.001f, 1, 2, false}, {1.5f, 2, 1, false}, {2, 2, 1, false}, {nan, 0, 1, false},
                 {0.5f, nan, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Value_In_Range(c.x, c.low, c.high), c.expected) << c.x << " " << c.low << " " << c.high;
}

TEST(Range_Geometry, SphericalComponentsRebuildTheCartesianVector) {
    struct Case {
        float m, phi, theta, gamma;
    } cases[] = {{2, 30, 60, 90}, {1.5f, 45, 90, 120}, {3, 0, 0, 120}, {1, 200, 135, 75}};
    for (const auto& c : cases) {
        Vec3 out{};
        Spherical_to_Cryst_Gamma(c.m, c.phi, c.theta, c.gamma, out);
        const double s = c.m * std::sin(c.theta * Deg);
        const double cart[3] = {s * std::cos(c.phi * Deg), s * std::sin(c.phi * Deg),
                                c.m * std::cos(c.theta * Deg)};
        // out(1) a + out(2) b + out(3) c with unit a = x, b at gamma from x in the plane, c = z.
        const double rebuilt[3] = {out(1) + out(2) * std::cos(c.gamma * Deg),
                                   out(2) * std::sin(c.gamma * Deg), out(3)};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rebuilt[i], cart[i], 1e-5) << c.gamma << " " << i;
    }
    Vec3 out{};
    Spherical_to_Cryst_Gamma(2.5f, 77, 0, 120, out);
    EXPECT_NEAR(out(1), 0, 1e-6);
    EXPECT_NEAR(out(2), 0, 1e-6);
    EXPECT_NEAR(out(3), 2.5, 1e-6);

    // A matrix and factors: row i of M, times f(i).
    Mat3 M{};
    M(1, 1) = 1, M(1, 2) = 2, M(2, 2) = -1, M(3, 1) = 0.5f, M(3, 3) = 3;
    const Vec3 f{{2, 3, 0.5f}};
    Spherical_to_Cryst(2, 90, 90, M, f, out);  // Cartesian (0, 2, 0)
    EXPECT_NEAR(out(1), 2 * 4, 1e-5);
    EXPECT_NEAR(out(2), 3 * -2, 1e-5);
    EXPECT_NEAR(out(3), 0, 1e-5);
    Spherical_to_Cryst(1, 0, 0, M, f, out);  // Cartesian (0, 0, 1)
    EXPECT_NEAR(out(3), 0.5 * 3, 1e-6);
    EXPECT_NEAR(out(1), 0, 1e-6);
}

TEST(Range_Geometry, PointTransforms) {
    Mat3 R{};
    R(1, 2) = -1, R(2, 1) = 1, R(3, 3) = 1;  // fourfold about z: (x, y, z) -> (-y, x, z)
    const Vec3 x{{0.1f, 0.2f, 0.3f}}, t{{0.5f, 0, 0.25f}};
    struct Case {
        int k;
        Vec3 expected;
    } cases[] = {{0, Vec3{{-0.2f, 0.1f, 0.3f}}},
                 {1, Vec3{{0.3f, 0.1f, 0.55f}}},
                 {-1, Vec3{{-0.7f, 0.1f, 0.05f}}}};
    for (const auto& c : cases) {
        Vec3 out{};
        Apply_Symmetry_Op(R, x, out, t, c.k);
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(out(i), c.expected(i), 1e-6) << c.k;
    }

    // The difference as a row vector times M: (d1, d2, d3) M.
    Mat3 M{};
    M(1, 1) = 1, M(1, 2) = 2, M(2, 3) = 3, M(3, 1) = -1;
    const Vec3 a{{1, 1, 1}};
    Vec3 b{{2, 3, 5}};  // d = (1, 2, 4)
    Transform_Difference(M, a, b);
    EXPECT_NEAR(b(1), 1 * 1 + 4 * -1, 1e-6);
    EXPECT_NEAR(b(2), 1 * 2, 1e-6);
    EXPECT_NEAR(b(3), 2 * 3, 1e-6);
    Vec3 same = a;
    Transform_Difference(M, a, same);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(same(i), 0.0f);
    Mat3 identity{};
    for (int i = 1; i <= 3; ++i) identity(i, i) = 1;
    Vec3 c{{0.5f, -0.25f, 2}};
    Transform_Difference(identity, a, c);
    EXPECT_NEAR(c(1), -0.5, 1e-6);
    EXPECT_NEAR(c(2), -1.25, 1e-6);
    EXPECT_NEAR(c(3), 1, 1e-6);
}

}  // namespace
