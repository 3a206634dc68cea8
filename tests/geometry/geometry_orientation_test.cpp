// Orientation angles and frames: round trips through the angle builders and the edge cases of
// the angle routines.
#include "geometry/geometry_orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "crystal/cell_conversions.h"
#include "geometry/geometry_core.h"
#include "geometry_test_support.h"
#include "numerics/algebra3d.h"

namespace {

using namespace quarnel;
using namespace geometry_test;

// Multiplying by this turns degrees into radians, dividing turns them back. It is a double, so a
// float angle times Rad is worked out in double precision before any result is narrowed to float.
constexpr double Rad = std::numbers::pi / 180.0;

// Matrix times column vector with the 1-based indices of Mat3 and Vec3: component i is row i of m
// against x. The tests rely on this convention when they turn a vector by a rotation or change
// between fractional and Cartesian components.
Vec3 Times(const Mat3& m, const Vec3& x) {
    Vec3 y;
    for (int i = 1; i <= 3; ++i) y(i) = m(i, 1) * x(1) + m(i, 2) * x(2) + m(i, 3) * x(3);
    return y;
}

void Expect_Near(const Mat3& a, const Mat3& b, double tol, const std::string& where = "") {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << where << " " << i << j;
}

// Columns of unit length at right angles are not enough: diag(1, 1, -1) passes every dot product
// below yet is a reflection. The determinant of +1 rules that out.
void Expect_Proper_Rotation(const Mat3& r) {
    EXPECT_NEAR(Determinant_3x3(r), 1.0, 1e-5);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float dot = 0;
            for (int k = 1; k <= 3; ++k) dot += r(k, i) * r(k, j);
            EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-5);
        }
}

struct Angles {
    float a, b, c;
};

// The angles come back unchanged only while theta lies strictly between 0 and 180, where the three
// are unique. The case with theta 179 sits close to that limit, with a sine of about 0.017, and
// still has to hold 1e-3 degrees.
TEST(Orientation, EulerAnglesRoundTrip) {
    for (const Angles& e : {Angles{30, 40, 50}, Angles{-150, 10, 170}, Angles{95, 135, -60},
                            Angles{-5, 179, 2}, Angles{0, 90, 0}}) {
        const Mat3 m = Calc_Angles_Rotation_Matrix(e.a, e.b, e.c, "D");
        float phi = 0, theta = 0, chi = 0;
        Clear_Geometry_Error();
        Get_PhiTheChi(m, phi, theta, chi, "degrees");
        EXPECT_FALSE(Geometry_Error);
        EXPECT_NEAR(phi, e.a, 1e-3);
        EXPECT_NEAR(theta, e.b, 1e-3);
        EXPECT_NEAR(chi, e.c, 1e-3);
        // The same matrix is read again in radians, once with the unit named and once with it left
        // out, so radians are also the default: a theta of 40 has to return as about 0.698.
        Get_PhiTheChi(m, phi, theta, chi, "rad");
        EXPECT_NEAR(theta, e.b * Rad, 1e-5);
        Get_PhiTheChi(m, phi, theta, chi);
        EXPECT_NEAR(chi, e.c * Rad, 1e-5);
    }
    // Theta 0 and 180: the turn about z alone, |phi + chi| and |phi - chi|, goes into chi.
    struct Axial {
        Angles in;
        float chi;
    };
    // At theta 0 the inputs 30 and 20 give chi = 30 + 20 = 50. At theta 180 the inputs 10 and 50
    // give |10 - 50| = 40, and -90 with 0 gives 90, so the sign of the turn is lost.
    for (const Axial& c : {Axial{{30, 0, 20}, 50}, Axial{{0, 0, 0}, 0}, Axial{{10, 180, 50}, 40},
                           Axial{{-90, 180, 0}, 90}}) {
        // None of the expected results is -1, so an output the routine leaves unwritten fails the
        // checks below.
        float phi = -1, theta = -1, chi = -1;
        Get_PhiTheChi(Calc_Angles_Rotation_Matrix(c.in.a, c.in.b, c.in.c, "D"), phi, theta, chi,
                      "D");
        EXPECT_EQ(phi, 0.0f);
        EXPECT_NEAR(theta, c.in.b, 1e-3);
        EXPECT_NEAR(chi, c.chi, 1e-3);
    }
}

// Omega X Phi of the diffractometer matrices, rows as the routine states them.
Mat3 Diffractometer(float omega, float chi, float phi) {
    // Positive angles put +sin at (1, 2) and -sin at (2, 1) in the omega and phi matrices. With
    // omega and chi 0 and phi 90 the product is therefore {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}.
    const float co = std::cos(omega * Rad), so = std::sin(omega * Rad), cc = std::cos(chi * Rad),
                sc = std::sin(chi * Rad), cp = std::cos(phi * Rad), sp = std::sin(phi * Rad);
    const Mat3 o = Mat3::from_rows({{co, so, 0}, {-so, co, 0}, {0, 0, 1}});
    const Mat3 x = Mat3::from_rows({{cc, 0, sc}, {0, 1, 0}, {-sc, 0, cc}});
    const Mat3 p = Mat3::from_rows({{cp, sp, 0}, {-sp, cp, 0}, {0, 0, 1}});
    Mat3 ox, r;
    // Omega X is formed first and Phi multiplied on its right; matrix products do not commute, so
    // another order would describe another setting.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            ox(i, j) = o(i, 1) * x(1, j) + o(i, 2) * x(2, j) + o(i, 3) * x(3, j);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            r(i, j) = ox(i, 1) * p(1, j) + ox(i, 2) * p(2, j) + ox(i, 3) * p(3, j);
    return r;
}

// Chi stays between 0 and 180 in all three cases. Turning its sign and adding 180 to both omega
// and phi gives the same matrix, so a negative chi could not be expected to come back.
TEST(Orientation, DiffractometerAnglesRoundTrip) {
    for (const Angles& e : {Angles{30, 40, 50}, Angles{-120, 100, 15}, Angles{170, 5, -80}}) {
        float omega = 0, chi = 0, phi = 0;
        Get_OmegaChiPhi(Diffractometer(e.a, e.b, e.c), omega, chi, phi, "D");
        EXPECT_NEAR(omega, e.a, 1e-3);
        EXPECT_NEAR(chi, e.b, 1e-3);
        EXPECT_NEAR(phi, e.c, 1e-3);
    }
}

TEST(Orientation, EdgeCasesOfTheAngleRoutines) {
    struct Case {
        Mat3 m;
        Angles euler, diffractometer;
    };
    // The two quarter turns about z are each other's inverse. The Euler routine has to report chi
    // 90 for both, while the diffractometer routine keeps them apart as phi -90 and 90.
    const Mat3 z90 = Mat3::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    const Mat3 zm90 = Mat3::from_rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
    const Case cases[] = {
        {Mat3::identity(), {0, 0, 0}, {0, 0, 0}},
        {z90, {0, 0, 90}, {0, 0, -90}},
        {zm90, {0, 0, 90}, {0, 0, 90}},
        {Mat3::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), {0, 180, 0}, {0, 180, 180}},
    };
    for (const Case& c : cases) {
        float a = 9, b = 9, d = 9;
        Clear_Geometry_Error();
        Get_PhiTheChi(c.m, a, b, d, "D");
        EXPECT_NEAR(a, c.euler.a, 1e-4);
        EXPECT_NEAR(b, c.euler.b, 1e-4);
        EXPECT_NEAR(d, c.euler.c, 1e-4);
        Get_OmegaChiPhi(c.m, a, b, d, "D");
        EXPECT_NEAR(a, c.diffractometer.a, 1e-4);
        EXPECT_NEAR(b, c.diffractometer.b, 1e-4);
        EXPECT_NEAR(d, c.diffractometer.c, 1e-4);
        EXPECT_FALSE(Geometry_Error);
    }
    // Twice the identity times its transpose is 4 on the diagonal instead of 1, so it fails as an
    // orthogonal matrix although its columns are at right angles.
    Mat3 twice = Mat3::identity();
    for (float& x : twice.m) x *= 2;
    float a = 7, b = 8, d = 9;
    Clear_Geometry_Error();
    Get_PhiTheChi(twice, a, b, d, "D");
    EXPECT_EQ(Geometry_Error_Text,
              " Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
    // The error is not cleared between the two calls, so the second routine has to replace the
    // text left by the first.
    Get_OmegaChiPhi(twice, a, b, d, "D");
    EXPECT_EQ(Geometry_Error_Text,
              " Error in Get_OmegaChiPhi ... the input matrix is not orthogonal!");
    // The outputs still hold 7, 8 and 9 after both failures: a rejected matrix must not touch the
    // caller's angles.
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(d, 9);
}

TEST(Orientation, FrameOfThreePointsRoundTrips) {
    float phi = 1, theta = 1, chi = 1;
    Mat3 f;
    Calc_Frame_Angles({{0, 0, 1}}, {{1, 0, 0}}, {}, Mat3::identity(), phi, theta, chi, &f);
    Expect_Near(f, Mat3::identity(), 1e-6);
    EXPECT_EQ(phi, 0);
    EXPECT_EQ(theta, 0);
    EXPECT_EQ(chi, 0);
    // Fractional points of an oblique cell placed along a known frame F0 around an origin.
    const Cell_Type cell = Make_Cell({5.1, 6.3, 7.2, 78, 95, 104});
    for (const Angles& e : {Angles{30, 40, 50}, Angles{-100, 120, 10}}) {
        const Mat3 f0 = Calc_Angles_Rotation_Matrix(e.a, e.b, e.c, "D");
        const Vec3 o{{1.2f, -0.4f, 2.5f}};
        // A point is given by its x and z in the frame F0, turned by f0, shifted to the origin o
        // and then made fractional. Calc_Frame_Angles gets the opposite matrix, Cr_Orth_cel, to
        // undo the last step. The first point lies on the z axis of the frame; the second has x
        // 0.7 and z 0.4, so its part along z must not tilt the x axis.
        auto point = [&](float x, float z) {
            const Vec3 d = Times(f0, Vec3{{x, 0, z}});
            return Times(cell.Orth_Cr_cel, Vec3{{o(1) + d(1), o(2) + d(2), o(3) + d(3)}});
        };
        Calc_Frame_Angles(point(0, 1.3f), point(0.7f, 0.4f), point(0, 0), cell.Cr_Orth_cel, phi,
                          theta, chi, &f, "D");
        Expect_Near(f, f0, 1e-4);
        EXPECT_NEAR(phi, e.a, 1e-3);
        EXPECT_NEAR(theta, e.b, 1e-3);
        EXPECT_NEAR(chi, e.c, 1e-3);
    }
    // Coincident or collinear points: an error, nothing written.
    for (const auto& [p1, p2] :
         {std::pair{Vec3{{0, 0, 1}}, Vec3{{0, 0, 2}}}, std::pair{Vec3{{0, 0, 1}}, Vec3{}},
          std::pair{Vec3{}, Vec3{{1, 0, 0}}}}) {
        Mat3 g = Mat3::identity();
        // One variable serves as all three angle outputs, so a write to any of them would disturb
        // the 5.
        float x = 5;
        Clear_Geometry_Error();
        Calc_Frame_Angles(p1, p2, {}, Mat3::identity(), x, x, x, &g);
        EXPECT_TRUE(Geometry_Error);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(g, Mat3::identity());
    }
}

TEST(Orientation, AxisAndAngleOfRotations) {
    struct Case {
        Mat3 m;
        float angle;
        Vec3 axis;
    };
    // The axis is not a unit vector. A quarter turn gives length 2, that is 2 sin 90, and points
    // against the rotation axis; a half turn, where that sine vanishes, gives length sqrt(2), and
    // the identity gives zero.
    const Case cases[] = {
        {Mat3::identity(), 0, {}},
        {Mat3::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), 180, {{std::sqrt(2.0f), 0, 0}}},
        {Mat3::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}), 90, {{0, 0, -2}}},
        {Mat3::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}), 180, {{1, 1, 0}}},
    };
    for (const Case& c : cases) {
        Vec3 axis;
        float angle = -1;
        Get_Rotation_Axis_Angle(c.m, axis, angle);
        EXPECT_NEAR(angle, c.angle, 1e-4);
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(axis(i), c.axis(i), 1e-5);
    }
    // Rotations about unit axes built independently: the angle back, the axis along -n.
    for (const auto& [n, a] :
         {std::pair{Vec3{{0.6f, 0, 0.8f}}, 37.0f}, std::pair{Vec3{{-0.48f, 0.6f, 0.64f}}, 151.0f},
          std::pair{Vec3{{0, 1, 0}}, 1.0f}}) {
        const Mat3 r = Calc_Axis_Rotation_Matrix(n, a);
        Vec3 axis;
        float angle = 0;
        Get_Rotation_Axis_Angle(r, axis, angle);
        EXPECT_NEAR(angle, a, 1e-3);
        // The expected length is 2 sin(a): for 37 degrees s is about 1.204, so n = (0.6, 0, 0.8)
        // has to give roughly (-0.722, 0, -0.963).
        const float s = 2 * std::sin(a * Rad);
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(axis(i), -s * n(i), 1e-4);
    }
    // A half turn whose diagonal rounds below -1 still gives a finite axis.
    Mat3 m = Mat3::from_rows({{-1.0000001f, 0, 0}, {0, -1.0f, 0}, {0, 0, 1}});
    Vec3 axis;
    float angle = 0;
    // Here 1 + m(1, 1) is slightly negative, and a square root taken of it directly would be NaN.
    Get_Rotation_Axis_Angle(m, axis, angle);
    for (float x : axis) EXPECT_TRUE(std::isfinite(x));
    EXPECT_NEAR(axis(3), std::sqrt(2.0f), 1e-6);
}

TEST(Orientation, AlignmentIsAProperRotationOntoTheDirection) {
    struct Case {
        Vec3 u, v;
        float angle;
    };
    // An angle of -1 asks the loop to work out the expected value from u and v. Angles of 0 and
    // 180 are stated outright because acos is steep there: an argument 1e-7 below 1 already gives
    // about 0.03 degrees, far over the 1e-3 allowed. The third pair is about 4e-5 degrees apart
    // and has to count as parallel.
    const Case cases[] = {
        {{{1, 0, 0}}, {{0, 1, 0}}, 90},
        {{{1, 0, 0}}, {{3, 0, 0}}, 0},
        {{{1, 1, 0}}, {{1, 1, 1e-6f}}, 0},
        {{{1, 0, 0}}, {{-2, 0, 0}}, 180},
        {{{0.3f, -0.5f, 0.8f}}, {{-0.6f, 1.0f, -1.6f}}, 180},
        {{{0.3f, -0.5f, 0.8f}}, {{0.9f, 0.2f, -0.1f}}, -1},
        {{{0, 0, 2}}, {{0.1f, -0.3f, -0.9f}}, -1},
    };
    for (const Case& c : cases) {
        Mat3 r;
        Vec3 axis{{9, 9, 9}};
        float angle = -5;
        Clear_Geometry_Error();
        Calc_Matrix_Align_Vectors(c.u, c.v, r, &axis, &angle);
        EXPECT_FALSE(Geometry_Error);
        Expect_Proper_Rotation(r);
        const Vec3 ru = Times(r, c.u);
        // A vanishing cross product also holds for opposite vectors, so the dot product must be
        // positive as well. Lengths are not compared, since v may be longer than u.
        const Vec3 cross = Vector_Product_3D(ru, c.v);
        float dot = 0, uv = 0, lu = 0, lv = 0;
        for (int i = 1; i <= 3; ++i) {
            EXPECT_NEAR(cross(i), 0, 1e-5);
            dot += ru(i) * c.v(i);
            uv += c.u(i) * c.v(i);
            lu += c.u(i) * c.u(i);
            lv += c.v(i) * c.v(i);
        }
        EXPECT_GT(dot, 0);
        const float expected = c.angle >= 0 ? c.angle : std::acos(uv / std::sqrt(lu * lv)) / Rad;
        EXPECT_NEAR(angle, expected, 1e-3);
        if (c.angle == 0) {
            EXPECT_EQ(axis, Vec3{});
        }
    }
    Mat3 r;
    Vec3 axis;
    float angle = 0;
    // Turning x onto y has to give +z, the right-handed direction of u x v, with unit length. This
    // sign is the reverse of the one Get_Rotation_Axis_Angle reports.
    Calc_Matrix_Align_Vectors({{1, 0, 0}}, {{0, 1, 0}}, r, &axis, &angle);
    EXPECT_EQ(axis, (Vec3{{0, 0, 1}}));
    // A zero vector: an error and the identity, never NaN.
    Clear_Geometry_Error();
    // r still holds the quarter turn of the call before, so the identity expected below has to be
    // written by the failing call itself.
    Calc_Matrix_Align_Vectors({}, {{0, 1, 0}}, r, &axis, &angle);
    EXPECT_TRUE(Geometry_Error);
    EXPECT_EQ(r, Mat3::identity());
}

}  // namespace
