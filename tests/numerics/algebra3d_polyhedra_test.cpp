#include "numerics/algebra3d_polyhedra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace quarnel;

class Polyhedra : public ::testing::Test {
  protected:
    void TearDown() override {
        Reset_Algebra3D_Tolerance();
        Clear_Algebra3D_Error();
    }
};

Vertex_List Vertices(std::initializer_list<Vec3> points) {
    Vertex_List v(3, static_cast<int>(points.size()));
    int j = 0;
    for (const Vec3& p : points) {
        ++j;
        for (int i = 1; i <= 3; ++i) v(i, j) = p(i);
    }
    return v;
}

Vertex_List Unit_Cube() {
    Vertex_List v(3, 8);
    for (int j = 0; j < 8; ++j)
        for (int i = 1; i <= 3; ++i) v(i, j + 1) = static_cast<float>((j >> (i - 1)) & 1);
    return v;
}

void Expect_Near(const Vec3& a, const Vec3& b, float tol) {
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a(i), b(i), tol) << "component " << i;
}

float Distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a(1) - b(1)) * (a(1) - b(1)) + (a(2) - b(2)) * (a(2) - b(2)) +
                     (a(3) - b(3)) * (a(3) - b(3)));
}

TEST_F(Polyhedra, VolumesOfSimpleSolids) {
    EXPECT_NEAR(Volume_Of_Polyhedron(8, Unit_Cube(), Vec3{{0.5f, 0.5f, 0.5f}}), 1.0f, 1e-6f);
    EXPECT_FALSE(Algebra3D_Error);
    // Regular tetrahedron of edge 2 sqrt 2: a^3 / (6 sqrt 2) = 8/3.
    const Vertex_List tetra = Vertices({{{1, 1, 1}}, {{1, -1, -1}}, {{-1, 1, -1}}, {{-1, -1, 1}}});
    EXPECT_NEAR(Volume_Of_Polyhedron(4, tetra, Vec3{}), 8.0f / 3.0f, 1e-5f);
    // Regular octahedron: two pyramids of base 2 and height 1.
    const Vertex_List octa =
        Vertices({{{1, 0, 0}}, {{-1, 0, 0}}, {{0, 1, 0}}, {{0, -1, 0}}, {{0, 0, 1}}, {{0, 0, -1}}});
    EXPECT_NEAR(Volume_Of_Polyhedron(6, octa, Vec3{}), 4.0f / 3.0f, 1e-5f);
    // A corner tetrahedron of volume 1/6 measured from an off-centre interior point.
    const Vertex_List corner = Vertices({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}});
    EXPECT_NEAR(Volume_Of_Polyhedron(4, corner, Vec3{{0.1f, 0.2f, 0.3f}}), 1.0f / 6.0f, 1e-6f);
}

TEST_F(Polyhedra, CollinearVerticesOnAnEdgeSpanNoFace) {
    // The midpoint of an edge makes the two adjacent faces four-vertex faces; the triangle of
    // the three collinear vertices has no plane and must not spoil the sum.
    const Vertex_List corner =
        Vertices({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {{0.5f, 0, 0}}});
    EXPECT_NEAR(Volume_Of_Polyhedron(5, corner, Vec3{{0.25f, 0.25f, 0.25f}}), 1.0f / 6.0f, 1e-6f);
}

TEST_F(Polyhedra, FacesWithFiveVerticesAreOverCounted) {
    // Prism over a regular pentagon of circumradius 1, height 1, from its centre. Each
    // pentagonal face adds all ten vertex triangles at divisor 6; the rectangles are exact.
    Vertex_List prism(3, 10);
    for (int k = 0; k < 5; ++k) {
        const float a = 2.0f * std::numbers::pi_v<float> * k / 5.0f;
        for (int layer = 0; layer < 2; ++layer) {
            const int j = 1 + k + 5 * layer;
            prism(1, j) = std::cos(a);
            prism(2, j) = std::sin(a);
            prism(3, j) = static_cast<float>(layer);
        }
    }
    const double s36 = std::sin(std::numbers::pi / 5), c36 = std::cos(std::numbers::pi / 5);
    const double side = 2 * s36;
    const double ear = 0.5 * side * side * std::sin(3 * std::numbers::pi / 5);
    const double pentagon = 2.5 * std::sin(2 * std::numbers::pi / 5);
    const double all_triangles = 5 * ear + 5 * (pentagon - 2 * ear);
    const double expected = 2 * all_triangles * 0.5 / 6 + 5 * side * c36 / 3;
    const float v = Volume_Of_Polyhedron(10, prism, Vec3{{0, 0, 0.5f}});
    EXPECT_NEAR(v, expected, 1e-5);
    EXPECT_NEAR(v, 3.019, 1e-3);
}

TEST_F(Polyhedra, VolumeFailuresAndFlatSets) {
    EXPECT_EQ(Volume_Of_Polyhedron(3, Unit_Cube(), Vec3{}), 0.0f);
    EXPECT_TRUE(Algebra3D_Error);
    EXPECT_EQ(Algebra3D_Error_Text, "The number of vertices for polyhedron volume is less than 4");
    const Vertex_List square = Vertices({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});
    EXPECT_EQ(Volume_Of_Polyhedron(4, square, Vec3{{0.5f, 0.5f, 0}}), 0.0f);
    EXPECT_FALSE(Algebra3D_Error);
    EXPECT_EQ(Volume_Of_Polyhedron(9, Unit_Cube(), Vec3{}), 0.0f);
    EXPECT_TRUE(Algebra3D_Error);
}

TEST_F(Polyhedra, CentroidOfThreeVerticesIsTheCircumcentre) {
    Vec3 centre, bary;
    Calc_Polyhedron_Centroid(3, Vertices({{{0, 0, 0}}, {{2, 0, 0}}, {{0, 2, 0}}}), centre, bary);
    EXPECT_FALSE(Algebra3D_Error);
    Expect_Near(centre, Vec3{{1, 1, 0}}, 1e-6f);
    Expect_Near(bary, Vec3{{2.0f / 3, 2.0f / 3, 0}}, 1e-6f);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int trial = 0; trial < 10; ++trial) {
        const Vec3 p1{{u(rng), u(rng), u(rng)}}, p2{{u(rng), u(rng), u(rng)}},
            p3{{u(rng), u(rng), u(rng)}};
        Calc_Polyhedron_Centroid(3, Vertices({p1, p2, p3}), centre, bary);
        ASSERT_FALSE(Algebra3D_Error);
        // Equidistant from the three points and in their plane.
        EXPECT_NEAR(Distance(centre, p1), Distance(centre, p2), 1e-3f);
        EXPECT_NEAR(Distance(centre, p1), Distance(centre, p3), 1e-3f);
        float a, b, c, d;
        Plane_From_Three_Points(p1, p2, p3, a, b, c, d);
        EXPECT_NEAR(
            (a * centre(1) + b * centre(2) + c * centre(3) + d) / std::sqrt(a * a + b * b + c * c),
            0.0f, 1e-3f);
    }
}

TEST_F(Polyhedra, CentroidOfManyVerticesIsTheSphereCentre) {
    Vec3 centre, bary;
    Calc_Polyhedron_Centroid(8, Unit_Cube(), centre, bary);
    EXPECT_FALSE(Algebra3D_Error);
    Expect_Near(centre, Vec3{{0.5f, 0.5f, 0.5f}}, 1e-6f);
    Expect_Near(bary, Vec3{{0.5f, 0.5f, 0.5f}}, 1e-6f);
    // Five points on the sphere of radius 2 about (1, 2, 3), unevenly spread.
    const Vertex_List cap =
        Vertices({{{3, 2, 3}}, {{1, 4, 3}}, {{1, 2, 5}}, {{-1, 2, 3}}, {{1, 2, 1}}});
    Calc_Polyhedron_Centroid(5, cap, centre, bary);
    EXPECT_FALSE(Algebra3D_Error);
    Expect_Near(centre, Vec3{{1, 2, 3}}, 1e-5f);
    Expect_Near(bary, Vec3{{1, 2.4f, 3}}, 1e-6f);
}

TEST_F(Polyhedra, CentroidFailures) {
    Vec3 centre{{9, 9, 9}}, bary{{9, 9, 9}};
    struct Case {
        int n;
        Vertex_List v;
        const char* message;
    };
    const Case cases[] = {
        {2, Unit_Cube(), "Centroid calculation needs 3 vertives as minimum"},
        {3, Vertices({{{0, 0, 0}}, {{1, 1, 1}}, {{2, 2, 2}}}),
         "Impossible to define a Plane with the three given points"},
        {3, Vertices({{{0, 0, 0}}, {{5e-5f, 0, 0}}, {{0, 100, 0}}}),
         "Check your points! Seems that two of them are equal"},
        {4, Vertices({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}}),
         "Determinant is singular to calculate Centroid point"},
    };
    for (const Case& c : cases) {
        Calc_Polyhedron_Centroid(c.n, c.v, centre, bary);
        EXPECT_TRUE(Algebra3D_Error);
        EXPECT_EQ(Algebra3D_Error_Text, c.message);
        EXPECT_EQ(centre, Vec3{});
        EXPECT_EQ(bary, Vec3{});
    }
}

TEST_F(Polyhedra, PlaneThroughThreePoints) {
    float a, b, c, d;
    Plane_From_Three_Points(Vec3{{1, 0, 0}}, Vec3{{0, 1, 0}}, Vec3{{0, 0, 1}}, a, b, c, d);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(d, -1.0f);
    Plane_From_Three_Points(Vec3{{0, 0, 2}}, Vec3{{1, 0, 2}}, Vec3{{0, 1, 2}}, a, b, c, d);
    EXPECT_EQ(a * 7 + b * -3 + c * 2 + d, 0.0f);  // the plane z = 2
    EXPECT_NE(c, 0.0f);
    Plane_From_Three_Points(Vec3{{1, 1, 1}}, Vec3{{2, 2, 2}}, Vec3{{3, 3, 3}}, a, b, c, d);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(d, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Small solvers.

template <int K>
void Expect_Solution(const Vec<float, K>& x0, const Vec<float, K>& m, const Vec<int, K>& ind,
                     const Vec<float, K>& want_x0, const Vec<float, K>& want_m,
                     const Vec<int, K>& want_ind) {
    EXPECT_FALSE(Algebra3D_Error) << Algebra3D_Error_Text;
    EXPECT_EQ(ind, want_ind);
    for (int i = 1; i <= K; ++i) {
        EXPECT_NEAR(x0(i), want_x0(i), 1e-6f) << "x0 " << i;
        EXPECT_NEAR(m(i), want_m(i), 1e-6f) << "m " << i;
    }
}

TEST_F(Polyhedra, OneEquation) {
    Vec<float, 2> x0, m;
    Vec<int, 2> ind;
    Solve_System_1x2({{2, 4}}, 8.0f, x0, m, ind);
    Expect_Solution<2>(x0, m, ind, {{0, 2}}, {{1, -0.5f}}, {{1, 1}});
    Solve_System_1x2({{-4, 0}}, 2.0f, x0, m, ind);
    Expect_Solution<2>(x0, m, ind, {{-0.5f, 0}}, {{0, 1}}, {{0, 2}});
    Solve_System_1x2({{0, 5}}, 1.0f, x0, m, ind);
    Expect_Solution<2>(x0, m, ind, {{0, 0.2f}}, {{1, 0}}, {{1, 0}});
    Solve_System_1x2({{0, 0}}, 9.0e-6f, x0, m, ind);
    Expect_Solution<2>(x0, m, ind, {{0, 0}}, {{1, 1}}, {{1, 2}});
    Solve_System_1x2({{0, 0}}, 1.0e-5f, x0, m, ind);  // not below the tolerance
    EXPECT_TRUE(Algebra3D_Error);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent solution (1x2)");

    Vec3 y0, ym;
    IVec3 yind;
    Solve_System_1x3({{0, 0, 3}}, 6.0f, y0, ym, yind);
    Expect_Solution<3>(y0, ym, yind, {{0, 0, 2}}, {{1, 1, 0}}, {{1, 2, 0}});
    Solve_System_1x3({{2, 0, -1}}, 3.0f, y0, ym, yind);
    Expect_Solution<3>(y0, ym, yind, {{0, 0, -3}}, {{1, 1, 2}}, {{1, 2, 1}});
    Solve_System_1x3({{0, 0, 0}}, 0.0f, y0, ym, yind);
    Expect_Solution<3>(y0, ym, yind, {{0, 0, 0}}, {{1, 1, 1}}, {{1, 2, 3}});
    Solve_System_1x3({{0, 0, 0}}, 1.0f, y0, ym, yind);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent solution (1 x 3)");
    Solve_System_1x3({{1, 1, 1}}, 1.0f, y0, ym, yind);
    EXPECT_TRUE(Algebra3D_Error);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent case ax+by+cz=t (1x3)");
    EXPECT_EQ(yind, IVec3{});  // outputs as initialised
    EXPECT_EQ(ym, (Vec3{{1, 1, 1}}));
}

TEST_F(Polyhedra, TwoEquationsInTwoVariables) {
    Vec<float, 2> x0, m;
    Vec<int, 2> ind;
    Solve_System_2x2(Mat<int, 2>::from_rows({{2, 1}, {1, 3}}), {{5, 10}}, x0, m, ind);
    Expect_Solution<2>(x0, m, ind, {{1, 3}}, {{0, 0}}, {{0, 0}});
    // Rank 1: solved from the first row; the second right side is not examined.
    Solve_System_2x2(Mat<int, 2>::from_rows({{1, 2}, {2, 4}}), {{3, 7}}, x0, m, ind);
    Expect_Solution<2>(x0, m, ind, {{0, 1.5f}}, {{1, -0.5f}}, {{1, 1}});
    Solve_System_2x2(Mat<int, 2>::from_rows({{0, 0}, {3, 0}}), {{0, 6}}, x0, m, ind);
    Expect_Solution<2>(x0, m, ind, {{2, 0}}, {{0, 1}}, {{0, 2}});
    Solve_System_2x2(Mat<int, 2>::from_rows({{0, 2}, {0, -4}}), {{1, 3}}, x0, m, ind);
    Expect_Solution<2>(x0, m, ind, {{0, 0.5f}}, {{1, 0}}, {{1, 0}});
    Solve_System_2x2(Mat<int, 2>{}, {{1.0e-5f, -1.0e-5f}}, x0, m, ind);  // up to the tolerance
    Expect_Solution<2>(x0, m, ind, {{0, 0}}, {{1, 1}}, {{1, 2}});
    Solve_System_2x2(Mat<int, 2>{}, {{0, 1}}, x0, m, ind);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent solution (2x2)");
}

TEST_F(Polyhedra, TwoEquationsInThreeVariables) {
    using M23 = Mat<int, 2, 3>;
    Vec3 x0, m;
    IVec3 ind;
    Solve_System_2x3(M23{}, {{0, 0}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{0, 0, 0}}, {{1, 1, 1}}, {{1, 2, 3}});
    Solve_System_2x3(M23{}, {{0, 2e-5f}}, x0, m, ind);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent solution in (2x3)");
    Solve_System_2x3(M23::from_rows({{0, 0, 0}, {0, 4, 0}}), {{0, 2}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{0, 0.5f, 0}}, {{1, 0, 1}}, {{1, 0, 3}});
    // One zero column: its variable is free, the rest is a 2 x 2 system renumbered.
    Solve_System_2x3(M23::from_rows({{-2, 0, 0}, {0, 0, -2}}), {{1, 1}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{-0.5f, 0, -0.5f}}, {{0, 1, 0}}, {{0, 2, 0}});
    Solve_System_2x3(M23::from_rows({{0, 1, 2}, {0, 2, 4}}), {{4, 0}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{0, 0, 2}}, {{1, 1, -0.5f}}, {{1, 2, 2}});
    // A row with two zeros fixes its variable; the other row ties the remaining two.
    Solve_System_2x3(M23::from_rows({{1, 1, 1}, {2, 0, 0}}), {{5, 2}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{1, 0, 4}}, {{0, 1, -1}}, {{0, 2, 2}});
    // Rows with one zero each: a line along which x1 varies ...
    Solve_System_2x3(M23::from_rows({{1, 2, 0}, {0, 1, 1}}), {{4, 3}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{0, 2, 1}}, {{1, -0.5f, 0.5f}}, {{1, 1, 1}});
    // ... one on which x1 is fixed ...
    Solve_System_2x3(M23::from_rows({{0, 1, 1}, {1, 1, 1}}), {{2, 5}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{3, 0, 2}}, {{0, 1, -1}}, {{0, 2, 2}});
    // ... and one on which x3 does not vary.
    Solve_System_2x3(M23::from_rows({{1, 1, 0}, {1, 1, 1}}), {{2, 5}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{0, 2, 3}}, {{1, -1, 0}}, {{1, 1, 0}});
    // No zero coefficient at all, or a zero row beside a full one: not representable.
    Solve_System_2x3(M23::from_rows({{1, 1, 1}, {1, 2, 3}}), {{1, 1}}, x0, m, ind);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent case ax+by+cz=t (1x3)");
    Solve_System_2x3(M23::from_rows({{0, 0, 0}, {1, 2, 3}}), {{0, 1}}, x0, m, ind);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent case ax+by+cz=t (1x3)");
}

TEST_F(Polyhedra, ThreeEquationsSpecialCases) {
    Vec3 x0, m;
    IVec3 ind;
    Solve_System_3x3(IMat3::from_rows({{2, 1, 0}, {0, 1, 0}, {1, 0, 1}}), {{3, 1, 4}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{1, 1, 3}}, {{0, 0, 0}}, {{0, 0, 0}});
    Solve_System_3x3(IMat3{}, Vec3{}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{0, 0, 0}}, {{1, 1, 1}}, {{1, 2, 3}});
    Solve_System_3x3(IMat3{}, Vec3{{0, 0, 1.0e-4f}}, x0, m, ind);
    EXPECT_TRUE(Algebra3D_Error);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent system (3 x 3)");
    // Two-fold axis along z: W - I = diag(-2, -2, 0).
    Solve_System_3x3(IMat3::from_rows({{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}), {{1, 1, 0}}, x0, m,
                     ind);
    Expect_Solution<3>(x0, m, ind, {{-0.5f, -0.5f, 0}}, {{0, 0, 1}}, {{0, 0, 3}});
    // Row 2 is twice row 1 and is replaced by it with b1: its right side 5 is never read.
    Solve_System_3x3(IMat3::from_rows({{1, 0, 0}, {2, 0, 0}, {0, 1, 0}}), {{1, 5, 3}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{1, 3, 0}}, {{0, 0, 1}}, {{0, 0, 3}});
    // Two zero rows: the remaining equation alone.
    Solve_System_3x3(IMat3::from_rows({{0, 0, 0}, {0, 0, 4}, {0, 0, 0}}), {{0, 2, 0}}, x0, m, ind);
    Expect_Solution<3>(x0, m, ind, {{0, 0, 0.5f}}, {{1, 1, 0}}, {{1, 2, 0}});
    // Rows proportional with a non-integer ratio are not merged.
    Solve_System_3x3(IMat3::from_rows({{2, 2, 2}, {3, 3, 3}, {1, 1, 1}}), {{2, 3, 1}}, x0, m, ind);
    EXPECT_EQ(Algebra3D_Error_Text, "Inconsistent case ax+by+cz=t (1x3)");
}

// The 48 signed permutation matrices: the rotation parts of the cubic point group m-3m.
std::vector<IMat3> Cubic_Rotations() {
    std::vector<IMat3> all;
    const int perms[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const auto& p : perms)
        for (int signs = 0; signs < 8; ++signs) {
            IMat3 w;
            for (int i = 1; i <= 3; ++i) w(i, p[i - 1]) = (signs >> (i - 1)) & 1 ? -1 : 1;
            all.push_back(w);
        }
    return all;
}

int Rank(const IMat3& a) {
    if (Determinant_3x3(a) != 0) return 3;
    for (int r = 1; r <= 3; ++r)
        for (int s = r + 1; s <= 3; ++s) {
            const IVec3 c = Vector_Product_3D(IVec3{{a(r, 1), a(r, 2), a(r, 3)}},
                                              IVec3{{a(s, 1), a(s, 2), a(s, 3)}});
            if (c != IVec3{}) return 2;
        }
    for (int x : a.m)
        if (x != 0) return 1;
    return 0;
}

TEST_F(Polyhedra, FixedPointsOfCubicOperators) {
    // (W - I) x = -t with t = -(W - I) p has every fixed point of the operator as solution:
    // check that the returned set lies in it and has the right dimension.
    const Vec3 p{{0.125f, -0.25f, 0.375f}};
    for (const IMat3& w : Cubic_Rotations()) {
        IMat3 a = w;
        for (int i = 1; i <= 3; ++i) a(i, i) -= 1;
        Vec3 b;
        for (int i = 1; i <= 3; ++i) b(i) = a(i, 1) * p(1) + a(i, 2) * p(2) + a(i, 3) * p(3);
        Vec3 x0, m;
        IVec3 ind;
        Solve_System_3x3(a, b, x0, m, ind);
        SCOPED_TRACE(testing::Message()
                     << "W rows " << w(1, 1) << w(1, 2) << w(1, 3) << " " << w(2, 1) << w(2, 2)
                     << w(2, 3) << " " << w(3, 1) << w(3, 2) << w(3, 3));
        ASSERT_FALSE(Algebra3D_Error) << Algebra3D_Error_Text;
        int parameters = 0;
        for (int i = 1; i <= 3; ++i) parameters += ind(i) == i;
        EXPECT_EQ(parameters, 3 - Rank(a));
        for (const Vec3& t : {Vec3{{0, 0, 0}}, Vec3{{1, -2, 0.5f}}, Vec3{{-3, 0.25f, 2}}}) {
            Vec3 x;
            for (int i = 1; i <= 3; ++i) x(i) = ind(i) == 0 ? x0(i) : x0(i) + m(i) * t(ind(i));
            for (int i = 1; i <= 3; ++i)
                EXPECT_NEAR(a(i, 1) * x(1) + a(i, 2) * x(2) + a(i, 3) * x(3), b(i), 1e-5f);
        }
    }
}

}  // namespace
