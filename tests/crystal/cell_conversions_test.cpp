#include "crystal/cell_conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <iterator>
#include <numbers>
#include <string>

#include "cell_test_support.h"

using namespace quarnel;
using cell_test::Make_Cell;
using cell_test::Params;

namespace {

const Params Triclinic{5.1, 6.3, 7.7, 77, 103, 112};

float Dot(const Vec3& u, const Vec3& v) {
    return u(1) * v(1) + u(2) * v(2) + u(3) * v(3);
}

void Expect_Vec(const Vec3& v, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(v(1), x, tol);
    EXPECT_NEAR(v(2), y, tol);
    EXPECT_NEAR(v(3), z, tol);
}

Vec3 Apply(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

}  // namespace

TEST(Calc_Cartesian_Vector, CubicCellModes) {
    const Cell_Type cell = Make_Cell({10, 10, 10, 90, 90, 90});
    const Vec3 x{{1, 0, 0}};
    Expect_Vec(Calc_Cartesian_Vector("D", x, cell), 10, 0, 0, 1e-5f);
    Expect_Vec(Calc_Cartesian_Vector("r", x, cell), 0.1f, 0, 0);
    Expect_Vec(Calc_Cartesian_Vector("BL", x, cell), 0.1f, 0, 0);
    Expect_Vec(Calc_Cartesian_Vector("bld  ", x, cell), 10, 0, 0, 1e-5f);
    for (const char* mode : {"D", "R", "BL", "BLD"})
        Expect_Vec(Calc_Cartesian_Unit_Vector(mode, x, cell), 1, 0, 0);
    // Mixed case and leading blanks name no mode.
    Expect_Vec(Calc_Cartesian_Vector("Bl", x, cell), 0, 0, 0);
    Expect_Vec(Calc_Cartesian_Vector(" D", x, cell), 0, 0, 0);
    Expect_Vec(Calc_Cartesian_Unit_Vector("D", Vec3{}, cell), 0, 0, 0);
}

TEST(Calc_Cartesian_Vector, DirectAndReciprocalVectorsKeepTheirScalarProducts) {
    // t . s = u h + v k + w l for t = [u v w] and s = (h k l), and |s| = 1/d, in either frame.
    for (const char* letter : {"C", "A"}) {
        const Cell_Type cell = Make_Cell(Triclinic, letter);
        const Vec3 uvw{{1, -2, 3}}, hkl{{2, 1, -1}};
        const float dot = 1 * 2 + -2 * 1 + 3 * -1;
        EXPECT_NEAR(
            Dot(Calc_Cartesian_Vector("D", uvw, cell), Calc_Cartesian_Vector("R", hkl, cell)), dot,
            1e-5);
        EXPECT_NEAR(
            Dot(Calc_Cartesian_Vector("BLD", uvw, cell), Calc_Cartesian_Vector("BL", hkl, cell)),
            dot, 1e-5);
        double s2 = 0.0;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) s2 += hkl(i) * double(cell.GR(i, j)) * hkl(j);
        const Vec3 s = Calc_Cartesian_Vector("BL", hkl, cell);
        EXPECT_NEAR(std::sqrt(Dot(s, s)), std::sqrt(s2), 1e-6);
    }
}

TEST(Displacement_Conversions, RoundTripsAndIsotropicIdentities) {
    const Cell_Type cell = Make_Cell(Triclinic);
    const Vec6 u{{0.011f, 0.023f, 0.017f, 0.002f, -0.003f, 0.004f}};
    const Vec6 b = Convert_U_To_B(u);
    const Vec6 u_back = Convert_B_To_U(b);
    const Vec6 beta = Convert_U_To_Beta(u, cell);
    const Vec6 u_beta = Convert_Beta_To_U(beta, cell);
    const Vec6 b_beta = Convert_Beta_To_B(Convert_B_To_Beta(b, cell), cell);
    const Vec6 beta_b = Convert_B_To_Beta(b, cell);
    const double eight_pi2 = 8 * std::numbers::pi * std::numbers::pi;
    for (int k = 1; k <= 6; ++k) {
        EXPECT_NEAR(b(k), u(k) * eight_pi2, 1e-6);
        EXPECT_NEAR(u_back(k), u(k), 1e-8);
        EXPECT_NEAR(u_beta(k), u(k), 1e-8);
        EXPECT_NEAR(b_beta(k), b(k), 1e-6);
        EXPECT_NEAR(beta_b(k), beta(k), 1e-8);
    }

    // An isotropic U in these axes: U_ij = Uiso cos(angle between a*_i and a*_j). Its Beta is
    // that of B = 8 pi^2 Uiso, and its equivalent isotropic U is Uiso.
    const float uiso = 0.025f;
    const float ca = std::cos(cell.Rec_Angles(1) * cell_test::Rad);
    const float cb = std::cos(cell.Rec_Angles(2) * cell_test::Rad);
    const float cg = std::cos(cell.Rec_Angles(3) * cell_test::Rad);
    const Vec6 u_iso{{uiso, uiso, uiso, uiso * cg, uiso * cb, uiso * ca}};
    const Vec6 beta_iso = Convert_U_To_Beta(u_iso, cell);
    const Vec6 beta_biso = Calc_Beta_From_Biso(float(uiso * eight_pi2), cell);
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(beta_iso(k), beta_biso(k), 1e-7);
    EXPECT_NEAR(Calc_Ueq(cell, u_iso), uiso, 1e-6);
}

TEST(Displacement_Conversions, CubicValues) {
    const Cell_Type cell = Make_Cell({10, 10, 10, 90, 90, 90});
    const Vec6 b = Convert_U_To_B({{0.01f, 0.01f, 0.01f, 0, 0, 0}});
    EXPECT_NEAR(b(1), 0.7895683f, 1e-7);
    const Vec6 beta = Calc_Beta_From_Biso(4.0f, cell);
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(beta(k), k <= 3 ? 0.01f : 0.0f, 1e-8);
    EXPECT_NEAR(Calc_Ueq(cell, {{0.02f, 0.02f, 0.02f, 0, 0, 0}}), 0.02f, 1e-8);
}

namespace {

// U_eq as one third of the trace of the Cartesian tensor A N U N A^T, with A the direct axes
// as columns (a along x, b in the xy plane) and N the reciprocal lengths, all in double
// precision from the cell parameters alone.
double Reference_Ueq(const Params& p, const double u[6]) {
    const double ca = std::cos(p.alpha * cell_test::Rad), cb = std::cos(p.beta * cell_test::Rad),
                 cg = std::cos(p.gamma * cell_test::Rad), sg = std::sin(p.gamma * cell_test::Rad);
    const double cy = p.c * (ca - cb * cg) / sg;
    const double A[3][3] = {{p.a, p.b * cg, p.c * cb},
                            {0.0, p.b * sg, cy},
                            {0.0, 0.0, std::sqrt(p.c * p.c * (1 - cb * cb) - cy * cy)}};
    // |a*_i| is the length of row i of A^-1: the cofactors of column i over the determinant.
    const double det = cell_test::Det3(A);
    double n[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        double r2 = 0.0;
        for (int m = 0; m < 3; ++m) {
            const int m1 = (m + 1) % 3, m2 = (m + 2) % 3;
            const double cof = A[m1][j] * A[m2][k] - A[m1][k] * A[m2][j];
            r2 += cof * cof;
        }
        n[i] = std::sqrt(r2) / std::fabs(det);
    }
    const double U[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
    double trace = 0.0;
    for (int x = 0; x < 3; ++x)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) trace += A[x][i] * n[i] * U[i][j] * n[j] * A[x][j];
    return trace / 3.0;
}

}  // namespace

// The monoclinic value by hand: with s = sin(beta), the weights of U11, U22, U33, U13 are
// 1/(3 s^2), 1/3, 1/(3 s^2) and 2 cos(beta)/(3 s^2) (U12 and U23 have none), so U_eq =
// 0.35585 x 0.012 + 0.33333 x 0.015 + 0.35585 x 0.020 - 0.17901 x 0.004 = 0.015671 and its
// uncertainty the root of the weighted squares, 0.000867. The hexagonal one: (1/3)(4/3 U11 +
// 4/3 U22 + U33 - 4/3 U12) = 0.010444, where the mean of the diagonal gives 0.01000.
TEST(Calc_Ueq, TraceOfTheCartesianTensorWithItsUncertainty) {
    struct Case {
        Params cell;
        double u[6], s[6];
        double ueq, sigma;  // 0 for the triclinic cell, whose values come from the reference
    };
    const Case cases[] = {
        {{7.1234, 9.8765, 5.4321, 90, 104.567, 90},
         {0.012, 0.015, 0.020, 0.002, 0.004, -0.001},
         {0.001, 0.001, 0.002, 0.0005, 0.0005, 0.0005},
         0.015671,
         0.000867},
        {{9.371724, 9.371724, 6.885867, 90, 90, 120},
         {0.01, 0.01, 0.01, 0.004, 0, 0},
         {0.0003, 0.0003, 0.0004, 0.0002, 0, 0},
         0.0104444,
         0},
        {Triclinic,
         {0.012, 0.015, 0.020, 0.002, -0.003, 0.004},
         {0.0010, 0.0012, 0.0015, 0.0005, 0.0006, 0.0007},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.alpha + c.cell.beta + c.cell.gamma);
        const Cell_Type cell = Make_Cell(c.cell);
        Vec6 u, s;
        for (int k = 1; k <= 6; ++k) {
            u(k) = float(c.u[k - 1]);
            s(k) = float(c.s[k - 1]);
        }
        // The uncertainty of a sum weighted by the derivatives, each component taken alone.
        const double ueq = Reference_Ueq(c.cell, c.u);
        double variance = 0.0;
        for (int k = 0; k < 6; ++k) {
            double bumped[6];
            std::copy(std::begin(c.u), std::end(c.u), bumped);
            bumped[k] += 1.0;
            const double weight = Reference_Ueq(c.cell, bumped) - ueq;
            variance += weight * weight * c.s[k] * c.s[k];
        }
        float sigma = -1.0f;
        EXPECT_NEAR(Calc_Ueq(cell, u, s, sigma), ueq, 2e-7);
        EXPECT_NEAR(sigma, std::sqrt(variance), 2e-8);
        EXPECT_NEAR(Calc_Ueq(cell, u), ueq, 2e-7);
        if (c.ueq > 0) {
            EXPECT_NEAR(ueq, c.ueq, 1e-6);
        }
        if (c.sigma > 0) {
            EXPECT_NEAR(std::sqrt(variance), c.sigma, 1e-6);
        }
    }
}

// Values and uncertainties convert by the same factors: beta_ij = 2 pi^2 a*_i a*_j U_ij and
// B = 8 pi^2 U, here with a* = 1/4, b* = 1/5, c* = 1/8 of an orthorhombic cell.
TEST(Convert_Aniso, UncertaintiesGoWithTheirValues) {
    const Cell_Type cell = Make_Cell({4, 5, 8, 90, 90, 90});
    const double two_pi2 = 2 * std::numbers::pi * std::numbers::pi;
    const double rec[6] = {1.0 / 16, 1.0 / 25, 1.0 / 64, 1.0 / 20, 1.0 / 32, 1.0 / 40};
    const Vec6 u{{0.011f, 0.023f, 0.017f, 0.002f, -0.003f, 0.004f}};
    const Vec6 su{{0.0011f, 0.0007f, 0.0019f, 0.0002f, 0.0003f, 0.0004f}};
    struct Case {
        const char* from;
        const char* to;
        double factor;  // the form `to` over the form `from`, times rec for "beta"
        bool beta_from, beta_to;
    };
    const double eight_pi2 = 4 * two_pi2;
    const Case cases[] = {{"u_ij", "beta", two_pi2, false, true},
                          {"u_ij", "b_ij", eight_pi2, false, false},
                          {"b_ij", "beta", two_pi2 / eight_pi2, false, true},
                          {"beta", "u_ij", 1 / two_pi2, true, false},
                          {"beta  ", "b_ij", eight_pi2 / two_pi2, true, false},
                          {"u_ij", "u_ij", 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        Vec6 values = u, sigmas = su;
        ASSERT_TRUE(Convert_Aniso(c.from, c.to, values, sigmas, cell));
        for (int k = 1; k <= 6; ++k) {
            double f = c.factor;
            if (c.beta_to) f *= rec[k - 1];
            if (c.beta_from) f /= rec[k - 1];
            EXPECT_NEAR(values(k), u(k) * f, 1e-6 * std::fabs(u(k) * f) + 1e-12);
            EXPECT_NEAR(sigmas(k), su(k) * f, 1e-6 * std::fabs(su(k) * f) + 1e-12);
        }
    }
    Vec6 values = u, sigmas = su;
    EXPECT_FALSE(Convert_Aniso("none", "beta", values, sigmas, cell));
    EXPECT_EQ(values, u);
    EXPECT_EQ(sigmas, su);
}

TEST(Calc_Axis_Rotation_Matrix, RightHandedRotations) {
    const Mat3 rz = Calc_Axis_Rotation_Matrix({{0, 0, 1}}, 90.0f);
    Expect_Vec(Apply(rz, {{1, 0, 0}}), 0, 1, 0);
    const Mat3 r0 = Calc_Axis_Rotation_Matrix({}, 90.0f);
    EXPECT_EQ(r0, rz);

    // A general rotation is orthogonal, keeps its axis and turns by the angle.
    const Vec3 axis{{1, 2, -2}};
    const Mat3 r = Calc_Axis_Rotation_Matrix(axis, 37.0f);
    cell_test::Expect_Identity_Product(cell_test::Transposed(r), r, 1e-6);
    Expect_Vec(Apply(r, axis), 1, 2, -2, 1e-5f);
    const double trace = double(r(1, 1)) + r(2, 2) + r(3, 3);
    EXPECT_NEAR(std::acos((trace - 1) / 2) / cell_test::Rad, 37.0, 1e-3);

    // Crystal axis c of a hexagonal cell: a turned by 120 degrees is b.
    const Cell_Type hex = Make_Cell({3.2, 3.2, 5.2, 90, 90, 120});
    const Mat3 r120 = Calc_Axis_Rotation_Matrix({{0, 0, 1}}, 120.0f, hex);
    const Vec3 a = Calc_Cartesian_Vector("D", {{1, 0, 0}}, hex);
    const Vec3 b = Calc_Cartesian_Vector("D", {{0, 1, 0}}, hex);
    const Vec3 turned = Apply(r120, a);
    Expect_Vec(turned, b(1), b(2), b(3), 1e-5f);
}

TEST(Calc_Zone_Axis_Basis, ShortestVectorsOfTheZone) {
    const Cell_Type cubic = Make_Cell({5, 5, 5, 90, 90, 90});
    Zone_Axis_Record za;
    bool found = false;
    Calc_Zone_Axis_Basis(1.0f, {{0, 0, 1}}, cubic, za, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(za.Leading, 0);
    EXPECT_EQ(za.Zone_Axis, (IVec3{{0, 0, 1}}));
    EXPECT_EQ(za.First_Vector, (IVec3{{1, 0, 0}}));
    EXPECT_EQ(za.Second_Vector, (IVec3{{0, 1, 0}}));

    // Zone [1 1 0] of the cubic cell: (0 0 1) and (1 -1 0) up to sign, both in the zone. The
    // largest component is negative in [-1 -1 0], which gives the same zone.
    for (const IVec3 axis : {IVec3{{1, 1, 0}}, IVec3{{-1, -1, 0}}}) {
        Calc_Zone_Axis_Basis(1.0f, axis, cubic, za, found);
        EXPECT_TRUE(found);
        EXPECT_EQ(za.Zone_Axis, axis);
        EXPECT_EQ(za.First_Vector, (IVec3{{0, 0, 1}}));
        const IVec3& s = za.Second_Vector;
        EXPECT_EQ(std::abs(s(1)) + std::abs(s(2)) + std::abs(s(3)), 2);
        EXPECT_EQ(s(1) + s(2), 0);
        EXPECT_EQ(s(3), 0);
    }

    // Direct space: lattice vectors in the plane (0 0 1) of a hexagonal cell, a and b.
    const Cell_Type hex = Make_Cell({3.2, 3.2, 5.2, 90, 90, 120});
    Calc_Zone_Axis_Basis(4.0f, {{0, 0, 1}}, hex, za, found, "R");
    EXPECT_TRUE(found);
    for (const IVec3& t : {za.First_Vector, za.Second_Vector}) {
        EXPECT_EQ(t(3), 0);
        const float len2 = Dot(Calc_Cartesian_Vector("D", {{float(t(1)), float(t(2)), 0}}, hex),
                               Calc_Cartesian_Vector("D", {{float(t(1)), float(t(2)), 0}}, hex));
        EXPECT_NEAR(len2, 3.2f * 3.2f, 1e-4);
    }
}

// An axis of indices as large as an int holds is the zone of its direction: [N 0 0] is the zone
// of [1 0 0], [N N 0] that of [1 1 0]; the largest negative int, which has no negative of its
// own, gives no zone.
TEST(Calc_Zone_Axis_Basis, AxesOfTheLargestIndicesAreTheZonesOfTheirDirections) {
    const Cell_Type cubic = Make_Cell({5, 5, 5, 90, 90, 90});
    constexpr int big = std::numeric_limits<int>::max();
    Zone_Axis_Record za;
    bool found = false;
    Calc_Zone_Axis_Basis(1.0f, {{big, 0, 0}}, cubic, za, found);
    ASSERT_TRUE(found);
    for (const IVec3& t : {za.First_Vector, za.Second_Vector}) {
        EXPECT_EQ(t(1), 0);
        EXPECT_EQ(std::abs(t(2)) + std::abs(t(3)), 1);
    }
    Calc_Zone_Axis_Basis(1.0f, {{big, big, 0}}, cubic, za, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(za.First_Vector, (IVec3{{0, 0, 1}}));
    EXPECT_EQ(za.Second_Vector(1) + za.Second_Vector(2), 0);
    EXPECT_EQ(std::abs(za.Second_Vector(1)), 1);
    Calc_Zone_Axis_Basis(1.0f, {{std::numeric_limits<int>::min(), 1, 0}}, cubic, za, found);
    EXPECT_FALSE(found);
}

TEST(Calc_Zone_Axis_Basis, RefusesAZeroAxisAndANonPositiveLimit) {
    const Cell_Type cubic = Make_Cell({5, 5, 5, 90, 90, 90});
    Zone_Axis_Record za;
    bool found = true;
    Calc_Zone_Axis_Basis(1.0f, {{0, 0, 0}}, cubic, za, found);
    EXPECT_FALSE(found);
    found = true;
    Calc_Zone_Axis_Basis(0.0f, {{0, 0, 1}}, cubic, za, found);
    EXPECT_FALSE(found);
    found = true;
    Calc_Zone_Axis_Basis(-2.0f, {{0, 0, 1}}, cubic, za, found, "R");
    EXPECT_FALSE(found);
}
