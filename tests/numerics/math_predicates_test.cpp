/*
 * Checks small numeric helpers on one-based vectors and matrices: comparisons, limits, lengths,
 * positions of extremes, bracket search, cell reduction, metric products, triangles and exchanges.
 * The tests feed literal inputs whose results can be worked out by hand, and none relies on state
 * left by another. Results that must be exact are compared with EXPECT_EQ, rounded ones with
 * EXPECT_FLOAT_EQ. Several helpers are called with real, integer and complex elements and with
 * both fixed-size and run-time containers, so a change to one template has to hold for each of
 * these uses.
 */
#include "numerics/math_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace {

using namespace quarnel;
using C = std::complex<float>;

TEST(MathPredicates, CollinearVectors) {
    EXPECT_TRUE(Are_Collinear(Vec3{{0, 2, 4}}, Vec3{{0, 1, 2}}, 3));
    EXPECT_FALSE(Are_Collinear(Vec3{{1, 2, 0}}, Vec3{{0, 1, 2}}, 3));
    // The cross term 2 * 2.01 - 4 * 1 = 0.02 must already count as a deviation from collinearity.
    EXPECT_FALSE(Are_Collinear(Vec<float, 2>{{2, 4}}, Vec<float, 2>{{1, 2.01f}}, 2));
    // Opposite directions are still collinear: the first vector is -3 times the second.
    EXPECT_TRUE(Are_Collinear(Vec3{{-1.5f, 3, 0}}, Vec3{{0.5f, -1, 0}}, 3));
    // Only the first n components count.
    EXPECT_TRUE(Are_Collinear(Vec3{{1, 2, 5}}, Vec3{{2, 4, 0}}, 2));
    EXPECT_TRUE(Are_Collinear(IVec3{{0, -3, 6}}, IVec3{{0, 1, -2}}, 3));
    EXPECT_FALSE(Are_Collinear(IVec3{{2, 4, 7}}, IVec3{{1, 2, 3}}, 3));
    // The factor may be complex: i * (1, 2i) = (i, -2). With +2 in its place the two components
    // would need different factors, i and -i.
    EXPECT_TRUE(Are_Collinear(Vec<C, 2>{{C(0, 1), C(-2, 0)}}, Vec<C, 2>{{C(1, 0), C(0, 2)}}, 2));
    EXPECT_FALSE(Are_Collinear(Vec<C, 2>{{C(0, 1), C(2, 0)}}, Vec<C, 2>{{C(1, 0), C(0, 2)}}, 2));
    // Zero vectors count as collinear, and with n = 0 nothing is compared, so even perpendicular
    // vectors pass.
    EXPECT_TRUE(Are_Collinear(Vec3{}, Vec3{}, 3));
    EXPECT_TRUE(Are_Collinear(Vec3{{1, 0, 0}}, Vec3{{0, 1, 0}}, 0));
}

TEST(MathPredicates, EqualityWithinToleranceOrExactly) {
    // A difference of 5e-6 passes and one of 1e-4 fails, so the real tolerance lies between them.
    EXPECT_TRUE(Vectors_Equal(Vec<float, 2>{{0.5f, 1}}, Vec<float, 2>{{0.500005f, 1}}, 2));
    EXPECT_FALSE(Vectors_Equal(Vec<float, 2>{{0.5f, 1}}, Vec<float, 2>{{0.5001f, 1}}, 2));
    EXPECT_TRUE(Vectors_Equal(IVec3{{1, 2, 3}}, IVec3{{1, 2, 4}}, 2));
    EXPECT_FALSE(Vectors_Equal(IVec3{{1, 2, 3}}, IVec3{{1, 2, 4}}, 3));
    // A negative length compares nothing and therefore yields true.
    EXPECT_TRUE(Vectors_Equal(IVec3{{1, 2, 3}}, IVec3{{4, 5, 6}}, -1));
    // A length beyond the vectors is cut to them.
    EXPECT_TRUE(Vectors_Equal(Array<int, 1>{1, 2}, IVec3{{1, 2, 9}}, 5));

    Mat3 a = Mat3::identity(), b = a;
    b(3, 2) = 5.0e-6f;
    EXPECT_TRUE(Matrices_Equal(a, b, 3));
    b(3, 2) = 2.0e-5f;
    EXPECT_FALSE(Matrices_Equal(a, b, 3));
    // The deviating element (3, 2) lies outside the leading 2 x 2 block, so order 2 does not see
    // it.
    EXPECT_TRUE(Matrices_Equal(a, b, 2));
    IMat3 ia = IMat3::identity(), ib = ia;
    ib(1, 3) = 1;
    EXPECT_FALSE(Matrices_Equal(ia, ib, 3));
}

TEST(MathPredicates, WithinLimitsIsInclusive) {
    // Row 1 holds the lower and row 2 the upper limits, one column per component. The third column
    // pins its component to exactly 2.
    const Mat<float, 2, 3> limits = Mat<float, 2, 3>::from_rows({{0, -1, 2}, {1, 1, 2}});
    EXPECT_TRUE(Within_Limits(3, limits, Vec3{{0, 1, 2}}));
    EXPECT_TRUE(Within_Limits(3, limits, Vec3{{1, -1, 2}}));
    // No tolerance is added to the limits: 2.0001 exceeds 2 and fails. The next call passes only
    // because n = 2 leaves that component out.
    EXPECT_FALSE(Within_Limits(3, limits, Vec3{{0.5f, 0, 2.0001f}}));
    EXPECT_TRUE(Within_Limits(2, limits, Vec3{{0.5f, 0, 2.0001f}}));
    const Mat<int, 2, 2> il = Mat<int, 2, 2>::from_rows({{-2, 0}, {2, 0}});
    EXPECT_TRUE(Within_Limits(2, il, Vec<int, 2>{{-2, 0}}));
    EXPECT_FALSE(Within_Limits(2, il, Vec<int, 2>{{3, 0}}));
    EXPECT_TRUE(Within_Limits(0, il, Vec<int, 2>{{3, 0}}));
}

TEST(MathPredicates, EuclideanLengthWithoutOverflowOrUnderflow) {
    EXPECT_EQ(Calc_Euclidean_Length(2, Vec<float, 2>{{3, 4}}), 5.0f);
    // Squaring 3e19 gives 9e38, beyond the largest float of about 3.4e38, so a plain sum of
    // squares would return infinity.
    EXPECT_FLOAT_EQ(Calc_Euclidean_Length(2, Vec<float, 2>{{3.0e19f, 4.0e19f}}), 5.0e19f);
    // Here the squares, about 1e-41, fall below the normal float range and would lose most of
    // their digits.
    EXPECT_FLOAT_EQ(Calc_Euclidean_Length(2, Vec<float, 2>{{3.0e-21f, 4.0e-21f}}), 5.0e-21f);
    EXPECT_EQ(Calc_Euclidean_Length(0, Vec<float, 2>{{3, 4}}), 0.0f);
    // Components in all three ranges at once: the small ones vanish beside the others.
    const Vec<float, 4> mixed{{1.0e-25f, 3.0e19f, 0.0f, 4.0e19f}};
    EXPECT_FLOAT_EQ(Calc_Euclidean_Length(4, mixed), 5.0e19f);
    const Vec<float, 3> small_and_middle{{1.0e-21f, 2.0f, -2.0f}};
    EXPECT_FLOAT_EQ(Calc_Euclidean_Length(3, small_and_middle), std::sqrt(8.0f));
    EXPECT_FLOAT_EQ(Calc_Euclidean_Length(3, Vec3{{2, -3, 6}}), 7.0f);
}

TEST(MathPredicates, PositionsOfExtremes) {
    // On ties the first position wins: 7 stands at 2 and 3, and the result is 2.
    EXPECT_EQ(Index_Of_Maximum(Vec<float, 4>{{1, 7, 7, 2}}), 2);
    EXPECT_EQ(Index_Of_Minimum(Vec<int, 3>{{5, 1, 1}}), 2);
    EXPECT_EQ(Index_Of_Maximum(Array<int, 1>{-3, -1, -8}), 2);
    // An empty vector also yields 1, so the result is no proof that an element exists there.
    EXPECT_EQ(Index_Of_Maximum(Array<float, 1>()), 1);
    EXPECT_EQ(Index_Of_Minimum(Array<float, 1>()), 1);
}

TEST(MathPredicates, BracketSearch) {
    const Vec<float, 4> t{{1, 2, 3, 4}};
    struct Case {
        float x;
        int j;
    };
    // A value on an inner node belongs to the interval ending there: 2 gives 1 and 3 gives 2.
    // Values below the table give 1. From the last node on the result is 4, so j + 1 would then
    // lie past the table.
    for (const Case& c : {Case{0.5f, 1}, Case{1, 1}, Case{2, 1}, Case{2.5f, 2}, Case{3, 2},
                          Case{3.5f, 3}, Case{4, 4}, Case{9, 4}}) {
        EXPECT_EQ(Find_Bracket_Index(t, c.x), c.j) << c.x;
        EXPECT_EQ(Find_Bracket_Index(t, 4, c.x), c.j) << c.x;
    }
    // Both calls give 3 by different routes: with three nodes 3.5 lies beyond the end and yields
    // the count, with four it lies between nodes 3 and 4.
    EXPECT_EQ(Find_Bracket_Index(t, 3, 3.5f), 3);   // leading part only
    EXPECT_EQ(Find_Bracket_Index(t, 10, 3.5f), 3);  // cut to the table
    EXPECT_EQ(Find_Bracket_Index(Array<int, 1>{10, 20, 30}, 25), 2);
    EXPECT_EQ(Find_Bracket_Index(Array<int, 1>(), 25), 0);
}

TEST(MathPredicates, ReductionToTheUnitCell) {
    // Adding 1 to -1e-8 rounds to 1.0 in float, which is outside the cell, so the expected result
    // is 0.
    const Vec<float, 4> r = Reduce_To_Unit_Cell(Vec<float, 4>{{1.25f, -0.25f, 0.0f, -1e-8f}});
    EXPECT_EQ(r, (Vec<float, 4>{{0.25f, 0.75f, 0.0f, 0.0f}}));
    const Array<float, 1> s = Reduce_To_Unit_Cell(Array<float, 1>{5.5f, -3.125f, -10.5f});
    EXPECT_EQ(s(1), 0.5f);
    EXPECT_EQ(s(2), 0.875f);
    EXPECT_EQ(s(3), -0.5f);  // below -10 the result lies in (-1, 0]
}

TEST(MathPredicates, MetricNormAndDot) {
    const Mat3 g = Mat3::identity();
    EXPECT_FLOAT_EQ(Metric_Norm(Vec3{{1, 1, 1}}, g), std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(Metric_Norm(IVec3{{1, 1, 1}}, g), std::sqrt(3.0f));
    // A metric whose order does not match the vector is answered with the smallest normal float,
    // not with zero.
    EXPECT_EQ(Metric_Norm(Vec3{{1, 1, 1}}, Mat<float, 2>::identity()), 1.1754944e-38f);
    // Hexagonal metric with a = 2: |a*| as a real-space vector (1, 0, 0) has length 2, and
    // a . b = a b cos 120 = -2.
    const Mat3 hex = Mat3::from_rows({{4, -2, 0}, {-2, 4, 0}, {0, 0, 9}});
    EXPECT_FLOAT_EQ(Metric_Norm(IVec3{{1, 0, 0}}, hex), 2.0f);
    // 4 + 4 - 2 * 2 = 4, whose root is 2; the off-diagonal element enters twice.
    EXPECT_FLOAT_EQ(Metric_Norm(IVec3{{1, 1, 0}}, hex), 2.0f);
    EXPECT_FLOAT_EQ(Metric_Dot(IVec3{{1, 0, 0}}, IVec3{{0, 1, 0}}, hex), -2.0f);
    EXPECT_FLOAT_EQ(Metric_Dot(Vec3{{1, 2, 0}}, Vec3{{0, 0, 1}}, hex), 0.0f);
    EXPECT_EQ(Metric_Dot(Vec<float, 2>{{1, 0}}, Vec3{{0, 0, 1}}, hex), 1.1754944e-38f);
    // Nine elements but not of order 3: reading it would run past the vector.
    EXPECT_EQ(Metric_Norm(Vec3{{1, 1, 1}}, Mat<float, 1, 9>{}), 1.1754944e-38f);
}

TEST(MathPredicates, TracesAndTriangles) {
    const Mat<int, 2, 3> a = Mat<int, 2, 3>::from_rows({{1, 2, 3}, {4, 5, 6}});
    // The trace of a non-square matrix stops at the shorter side: 1 + 5 = 6.
    EXPECT_EQ(Matrix_Trace(a), 6);
    EXPECT_EQ(Matrix_Trace(Mat<C, 2>::from_rows({{C(1, 1), C(9, 9)}, {C(9, 9), C(2, -3)}})),
              C(3, -2));
    EXPECT_EQ(Matrix_Trace(Array<float, 2>(0, 0)), 0.0f);

    const Mat<int, 2> b = Mat<int, 2>::from_rows({{1, 2}, {3, 4}});
    // The requested order 3 exceeds the matrix, so the extra row and column must come back as
    // zeros.
    const Array<int, 2> up = Get_Upper_Triangle(b, 3);
    const Array<int, 2> low = Get_Lower_Triangle(b, 3);
    ASSERT_EQ(up.rows(), 3);
    ASSERT_EQ(up.cols(), 3);
    const int up_rows[3][3] = {{1, 2, 0}, {0, 4, 0}, {0, 0, 0}};
    const int low_rows[3][3] = {{1, 0, 0}, {3, 4, 0}, {0, 0, 0}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // The containers count from 1, the plain C arrays from 0, hence the shift.
            EXPECT_EQ(up(i, j), up_rows[i - 1][j - 1]) << i << "," << j;
            EXPECT_EQ(low(i, j), low_rows[i - 1][j - 1]) << i << "," << j;
        }
    const Array<float, 2> one =
        Get_Upper_Triangle(Mat3::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one(1, 1), 1.0f);
}

TEST(MathPredicates, Exchanges) {
    C p(1, 2), q(3, 4);
    Exchange_Values(p, q);
    EXPECT_EQ(p, C(3, 4));
    EXPECT_EQ(q, C(1, 2));
    Array<int, 2> a(2, 2), b(2, 2);
    a.fill(1);
    b.fill(2);
    Exchange_Values(a, b);
    EXPECT_EQ(a(2, 1), 2);
    EXPECT_EQ(b(1, 2), 1);

    float x = 1, y = 2;
    Exchange_Values(x, y, false);
    EXPECT_EQ(x, 1.0f);
    Exchange_Values(x, y, true);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 1.0f);

    IVec3 u{{1, 2, 3}}, v{{4, 5, 6}};
    // The mask acts element by element: positions 1 and 3 change places, position 2 stays in both
    // vectors.
    Exchange_Values(u, v, Vec<bool, 3>{{true, false, true}});
    EXPECT_EQ(u, (IVec3{{4, 2, 6}}));
    EXPECT_EQ(v, (IVec3{{1, 5, 3}}));

    Mat<float, 2> m1 = Mat<float, 2>::from_rows({{1, 2}, {3, 4}});
    Mat<float, 2> m2 = Mat<float, 2>::from_rows({{5, 6}, {7, 8}});
    Exchange_Values(m1, m2, Mat<bool, 2>::from_rows({{false, true}, {false, false}}));
    EXPECT_EQ(m1, (Mat<float, 2>::from_rows({{1, 6}, {3, 4}})));
    EXPECT_EQ(m2, (Mat<float, 2>::from_rows({{5, 2}, {7, 8}})));
}

}  // namespace
