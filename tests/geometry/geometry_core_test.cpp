// Geometry primitives: angles, reductions, distances, rotation matrices and point lists.
#include "geometry/geometry_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry_test_support.h"
#include "numerics/algebra3d.h"

namespace {

using namespace quarnel;
using namespace geometry_test;

// Single precision, so that products such as 1.5f * Pi stay float like the angles being reduced.
constexpr float Pi = std::numbers::pi_v<float>;

TEST(GeometryPrimitives, DihedralAngles) {
    // The middle bond runs along z and the first point lies on x, so the angle can be read from
    // the x and y of p4. The cases fix the sign: p4 towards +y gives -90, and the trans position
    // gives -180, not 180.
    const Vec3 p1{{1, 0, 0}}, p2{}, p3{{0, 0, 1}};
    struct Case {
        Vec3 p4;
        float angle;
    };
    for (const Case& c : {Case{{{0, 1, 1}}, -90}, Case{{{0, -1, 1}}, 90}, Case{{{-1, 0, 1}}, -180},
                          Case{{{1, 0, 1}}, 0}}) {
        EXPECT_NEAR(Calc_Dihedral_Angle(p1, p2, p3, c.p4), c.angle, 1e-4);
        // The second form takes the three bond vectors in place of four points: p2 - p1 = (-1, 0,
        // 0), p3 - p2 = p3, and p4 - p3, whose z is 0 because every p4 has z = 1. Both forms must
        // agree exactly.
        EXPECT_EQ(Calc_Dihedral_Angle(p1, p2, p3, c.p4),
                  Calc_Dihedral_Angle(Vec3{{-1, 0, 0}}, p3, Vec3{{c.p4(1), c.p4(2), 0}}));
    }
    // Collinear first three points.
    EXPECT_EQ(Calc_Dihedral_Angle(Vec3{{0, 0, -1}}, p2, p3, Vec3{{0, 1, 1}}), 0.0f);
    // An oblique case against -atan2(|b2| b1.(b2 x b3), (b1 x b2).(b2 x b3)) in double.
    const double b1[3] = {0.7, -0.2, 0.4}, b2[3] = {0.1, 0.9, -0.3}, b3[3] = {-0.5, 0.3, 0.8};
    // Writes the product to c element by element, so c must not be one of the inputs.
    auto cross = [](const double* a, const double* b, double* c) {
        c[0] = a[1] * b[2] - a[2] * b[1];
        c[1] = a[2] * b[0] - a[0] * b[2];
        c[2] = a[0] * b[1] - a[1] * b[0];
    };
    double n1[3], n2[3];
    cross(b1, b2, n1);
    cross(b2, b3, n2);
    const double y = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]) *
                     (b1[0] * n2[0] + b1[1] * n2[1] + b1[2] * n2[2]);
    const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    EXPECT_NEAR(Calc_Dihedral_Angle(Vec3{{0.7f, -0.2f, 0.4f}}, Vec3{{0.1f, 0.9f, -0.3f}},
                                    Vec3{{-0.5f, 0.3f, 0.8f}}),
                -std::atan2(y, x) * 180 / std::numbers::pi, 1e-3);
}

TEST(GeometryPrimitives, VectorAnglesWithAndWithoutMetric) {
    // A zero vector has no direction; the angle is 0 instead of the NaN that a division by its
    // length would give.
    EXPECT_EQ(Calc_Vector_Angle(Vec3{{1, 0, 0}}, Vec3{}), 0.0f);
    EXPECT_EQ(Calc_Vector_Angle(Vec3{{1, 0, 0}}, Vec3{{-1, 0, 0}}), 180.0f);
    // Parallel vectors must give exactly 0, so rounding must not push the cosine above 1, where
    // acos yields NaN.
    EXPECT_EQ(Calc_Vector_Angle(IVec3{{2, 2, 2}}, IVec3{{1, 1, 1}}), 0.0f);
    const Params p{5.1, 6.3, 7.2, 78, 95, 104};
    const Cell_Type cell = Make_Cell(p);
    double g[3][3];
    // The reference metric is worked out in double from the raw cell parameters, independently of
    // cell.GD.
    Metric(p, g);
    const double u[3] = {1, -2, 1}, v[3] = {0, 1, 3};
    double uu = 0, vv = 0, uv = 0;
    // Builds the products u.G.u, v.G.v and u.G.v; the cosine is the last over the root of the
    // first two.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            uu += u[i] * g[i][j] * u[j];
            vv += v[i] * g[i][j] * v[j];
            uv += u[i] * g[i][j] * v[j];
        }
    const double expected = std::acos(uv / std::sqrt(uu * vv)) * 180 / std::numbers::pi;
    EXPECT_NEAR(Calc_Vector_Angle(IVec3{{1, -2, 1}}, IVec3{{0, 1, 3}}, &cell.GD), expected, 1e-3);
    Array<float, 1> ua{1, -2, 1}, va{0, 1, 3};
    Array<float, 2> ga(3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) ga(i, j) = cell.GD(i, j);
    EXPECT_NEAR(Calc_Vector_Angle(ua, va, &ga), expected, 1e-3);
    // Without a metric the components count as Cartesian: u.v = -2 + 3 = 1, with squared lengths 6
    // and 10, hence 1/sqrt(60).
    EXPECT_NEAR(Calc_Vector_Angle(ua, va),
                std::acos(1.0 / std::sqrt(60.0)) * 180 / std::numbers::pi, 1e-3);
}

TEST(GeometryPrimitives, Reductions) {
    EXPECT_NEAR(Reduce_Angle(1.5f * Pi), -0.5f * Pi, 1e-6);
    // The lower bound belongs to the other end: -Pi comes back as +Pi.
    EXPECT_NEAR(Reduce_Angle(-Pi), Pi, 1e-6);
    EXPECT_EQ(Reduce_Angle(0.0f), 0.0f);
    // The array form reduces each element by itself: 2.5 Pi less one turn is 0.5 Pi.
    const Array<float, 1> angles = Reduce_Angle(Array<float, 1>{2.5f * Pi, -2.5f * Pi});
    EXPECT_NEAR(angles(1), 0.5f * Pi, 1e-5);
    EXPECT_NEAR(angles(2), -0.5f * Pi, 1e-5);
    // The inputs are exact binary fractions, so exact comparison is justified.
    EXPECT_EQ(Reduce_Frac_To_Cell(-0.25f), 0.75f);
    EXPECT_EQ(Reduce_Frac_To_Cell(1.0f), 0.0f);
    // The result keeps its minus sign here, so a caller must not count on a value in [0, 1) for
    // input this far below zero.
    EXPECT_EQ(Reduce_Frac_To_Cell(-10.5f), -0.5f);
    const Array<float, 1> x = Reduce_Frac_To_Cell(Array<float, 1>{1.25f, -0.5f});
    EXPECT_EQ(x(1), 0.25f);
    EXPECT_EQ(x(2), 0.5f);
}

TEST(GeometryPrimitives, Distances) {
    EXPECT_EQ(Calc_Cart_Distance(Vec3{{1, 2, 3}}, Vec3{{4, 6, 3}}), 5.0f);
    EXPECT_EQ(Calc_Cart_Distance(Vec3{{1, 2, 3}}, Vec3{{4, 6, 3}}, "c"), 5.0f);
    // An unknown coordinate type gives a distance of 0 without any other sign of an error.
    EXPECT_EQ(Calc_Cart_Distance(Vec3{{1, 2, 3}}, Vec3{{4, 6, 3}}, "x"), 0.0f);
    // Spherical points are radius, polar angle and azimuth in degrees. These two are unit vectors
    // along x and y, hence sqrt(2); the next pair lies on opposite sides along z, hence 2 + 1 = 3.
    EXPECT_NEAR(Calc_Cart_Distance(Vec3{{1, 90, 0}}, Vec3{{1, 90, 90}}, "s"), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(Calc_Cart_Distance(Vec3{{2, 0, 0}}, Vec3{{1, 180, 0}}, "Spherical"), 3.0, 1e-6);
    const Params p{5.1, 6.3, 7.2, 78, 95, 104};
    const Cell_Type cell = Make_Cell(p);
    // Distance takes the difference of the two points, as the length depends on nothing else.
    const double d[3] = {0.4 - 0.1, -0.3 - 0.2, 0.9 - 0.3};
    EXPECT_NEAR(Calc_Frac_Distance(Vec3{{0.1f, 0.2f, 0.3f}}, Vec3{{0.4f, -0.3f, 0.9f}}, cell),
                Distance(p, d), 1e-5);
    EXPECT_NEAR(Calc_Frac_Distance(DVec3{{0.1, 0.2, 0.3}}, DVec3{{0.4, -0.3, 0.9}}, cell),
                Distance(p, d), 1e-5);
}

TEST(GeometryPrimitives, RotationMatrices) {
    const Mat3 z = Calc_Rotation_Z(90, "D");
    EXPECT_NEAR(z(1, 1), 0, 1e-7);
    EXPECT_NEAR(z(2, 1), 1, 1e-7);
    // Without "D" the angle is in radians, so this 90 is not a right angle.
    EXPECT_NEAR(Calc_Rotation_Z(90)(1, 1), std::cos(90.0), 1e-6);
    EXPECT_NEAR(Calc_Rotation_X(30, "d")(3, 2), 0.5, 1e-6);
    // For the y axis the positive sine stands above the diagonal, unlike for x and z.
    EXPECT_NEAR(Calc_Rotation_Y(30, "D")(1, 3), 0.5, 1e-6);
    EXPECT_NEAR(Calc_Rotation_Y(30, "D")(3, 1), -0.5, 1e-6);
    // Rz(phi) Ry(theta) Rz(chi) from the single rotations, in double precision.
    const double phi = 30 * std::numbers::pi / 180, theta = 40 * std::numbers::pi / 180,
                 chi = 50 * std::numbers::pi / 180;
    auto rz = [](double a) {
        return std::array<std::array<double, 3>, 3>{
            {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
    };
    const std::array<std::array<double, 3>, 3> ry{
        {{std::cos(theta), 0, std::sin(theta)}, {0, 1, 0}, {-std::sin(theta), 0, std::cos(theta)}}};
    auto mul = [](const auto& a, const auto& b) {
        // The braces set the sums to zero before the loop adds to them.
        std::array<std::array<double, 3>, 3> c{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
        return c;
    };
    // Acting on a column vector, the chi rotation comes first and the phi rotation last. Three
    // different angles make a wrong order show.
    const auto expected = mul(mul(rz(phi), ry), rz(chi));
    const Mat3 m = Calc_Angles_Rotation_Matrix(30, 40, 50, "D");
    // The same rotation in radians, which is the default unit.
    const Mat3 r = Calc_Angles_Rotation_Matrix(float(phi), float(theta), float(chi));
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            EXPECT_NEAR(m(i, j), expected[i - 1][j - 1], 1e-6);
            EXPECT_NEAR(r(i, j), expected[i - 1][j - 1], 1e-6);
        }
}

TEST(GeometryPrimitives, RotationFromThreeAxisAngles) {
    struct Case {
        Vec3 angles;
        Mat3 expected;
    };
    // The last case has two non-zero angles and so fixes the order Rx Ry Rz: Ry(90) Rz(90) sends x
    // to y, while the reverse product would send x to -z.
    const Case cases[] = {
        {{{0, 0, 0}}, Mat3::identity()},
        {{{90, 0, 0}}, Mat3::from_rows({{1, 0, 0}, {0, 0, -1}, {0, 1, 0}})},
        {{{0, 0, 90}}, Mat3::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}})},
        {{{0, 90, 90}}, Mat3::from_rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}})},
    };
    for (const Case& c : cases) {
        Mat3 m;
        Calc_Rotation_XYZ(c.angles, m);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), c.expected(i, j), 1e-6);
    }
    Mat3 m;
    Calc_Rotation_XYZ({{23, -71, 148}}, m);
    // A determinant of +1 excludes a reflection, which the orthogonality test at the end would let
    // pass.
    EXPECT_NEAR(Determinant_3x3(m), 1.0f, 1e-6);
    // Rx(23) Ry(-71) Rz(148) applied to z: Rz leaves it, Ry and Rx turn it.
    const double a1 = 23 * std::numbers::pi / 180, a2 = -71 * std::numbers::pi / 180;
    EXPECT_NEAR(m(1, 3), std::sin(a2), 1e-6);
    EXPECT_NEAR(m(2, 3), -std::sin(a1) * std::cos(a2), 1e-6);
    EXPECT_NEAR(m(3, 3), std::cos(a1) * std::cos(a2), 1e-6);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float dot = 0;
            // The product of columns i and j: 1 for a column with itself, 0 for two different
            // ones.
            for (int k = 1; k <= 3; ++k) dot += m(k, i) * m(k, j);
            EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-6);
        }
}

TEST(GeometryPrimitives, PointListAllocation) {
    Point_List_Record list;
    // Starts at a value that neither outcome uses, so the test sees that status is really written.
    int status = -1;
    Allocate_Point_List(0, list, status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(list.Point_Label.allocated());
    Allocate_Point_List(3, list, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.Point_Position.size(), 3);
    // Fills the count and some elements, so that the clearing by the next allocation can be
    // observed.
    list.Point_Count = 2;
    list.Point_Label(1) = "A";
    list.Point_Tag(2) = 7;
    list.Point_Position(3) = {{1, 2, 3}};
    // Allocated arrays keep their size and are cleared.
    Allocate_Point_List(5, list, status);
    // Five points were asked for but three remain, so a list must be freed before it can grow.
    EXPECT_EQ(list.Point_Tag.size(), 3);
    EXPECT_EQ(list.Point_Count, 0);
    EXPECT_EQ(list.Point_Label(1), "");
    EXPECT_EQ(list.Point_Tag(2), 0);
    EXPECT_EQ(list.Point_Position(3), Vec3{});
    list.Point_Count = 3;
    Free_Point_List(list);
    EXPECT_FALSE(list.Point_Position.allocated());
    // Freeing releases the arrays but leaves the count, so Point_Count does not tell whether the
    // arrays exist.
    EXPECT_EQ(list.Point_Count, 3);
}

}  // namespace
