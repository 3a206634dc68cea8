/*
 * Tests singular value decomposition in single and double precision, and the rank, linear
 * dependence, outer product and hypotenuse helpers. The decomposition overwrites its input with U,
 * so tests that rebuild the product keep a copy of the original. Random inputs come from fixed
 * seeds and are judged by the defining equations rather than by stored results, while small
 * matrices have literal answers. Errors appear in the global Math_Error flag and its text, which
 * SVDcmp resets on success.
 */
#include "numerics/math_svd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "numerics/array.h"
#include "numerics/math_core.h"

using quarnel::Array;

namespace {

template <class T>
Array<T, 2> Random_Matrix(int m, int n, unsigned seed) {
    // The numbers are drawn as double and then cast, so one seed gives float and double matrices
    // that are equal up to rounding.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Array<T, 2> a(m, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= m; ++i) a(i, j) = static_cast<T>(u(gen));
    return a;
}

// The Householder reflection I - 2 v v^T / (v^T v) of a random v: orthogonal by construction.
Array<double, 2> Reflection(int n, unsigned seed) {
    // The length of v does not matter, because dividing by v^T v cancels it; v only has to be
    // nonzero.
    const Array<double, 2> v = Random_Matrix<double>(n, 1, seed);
    double vv = 0.0;
    for (int i = 1; i <= n; ++i) vv += v(i, 1) * v(i, 1);
    Array<double, 2> h(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) h(i, j) = (i == j ? 1.0 : 0.0) - 2.0 * v(i, 1) * v(j, 1) / vv;
    return h;
}

// Checks U diag(w) V^T = A, V^T V = I and, when m >= n, U^T U = I.
template <class T>
void Expect_Decomposition(const Array<T, 2>& a, const Array<T, 2>& u, const Array<T, 1>& w,
                          const Array<T, 2>& v, double tol) {
    const int m = a.rows(), n = a.cols();
    // The singular values must not be negative, but no order among them is required.
    for (int i = 1; i <= n; ++i) EXPECT_GE(w(i), T(0));
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= m; ++i) {
            double s = 0.0;
            // The sum is formed in double, so in the float case the deviation measured comes
            // almost wholly from the decomposition. Using v(j, k) rather than v(k, j) is what
            // applies the transpose of V.
            for (int k = 1; k <= n; ++k) s += double(u(i, k)) * w(k) * v(j, k);
            EXPECT_NEAR(s, a(i, j), tol) << i << "," << j;
        }
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            double vtv = 0.0, utu = 0.0;
            for (int k = 1; k <= n; ++k) vtv += double(v(k, i)) * v(k, j);
            for (int k = 1; k <= m; ++k) utu += double(u(k, i)) * u(k, j);
            EXPECT_NEAR(vtv, i == j ? 1.0 : 0.0, tol);
            // With fewer rows than columns, n columns of length m cannot all be orthonormal, so
            // this check would fail even for a correct result.
            if (m >= n) {
                EXPECT_NEAR(utu, i == j ? 1.0 : 0.0, tol);
            }
        }
}

}  // namespace

TEST(SVDcmp, RandomMatricesOfEveryShape) {
    const std::pair<int, int> shapes[] = {{1, 1}, {4, 4}, {7, 3}, {3, 5}, {30, 20}};
    for (auto [m, n] : shapes) {
        const Array<double, 2> ad = Random_Matrix<double>(m, n, 40u + m * n);
        // ud starts as a copy and ends up as U; ad stays intact for the comparison.
        Array<double, 2> ud = ad, vd(n, n);
        Array<double, 1> wd(n);
        quarnel::SVDcmp_dp(ud, wd, vd);
        ASSERT_FALSE(quarnel::Math_Error);
        Expect_Decomposition(ad, ud, wd, vd, 1.0e-12);

        const Array<float, 2> af = Random_Matrix<float>(m, n, 40u + m * n);
        Array<float, 2> uf = af, vf(n, n);
        Array<float, 1> wf(n);
        quarnel::SVDcmp_sp(uf, wf, vf);
        ASSERT_FALSE(quarnel::Math_Error);
        // The looser tolerance suits single precision, where one rounding step is already about
        // 1e-7.
        Expect_Decomposition(af, uf, wf, vf, 2.0e-5);
    }
}

TEST(SVDcmp, KnownSingularValues) {
    // A = H1 diag(5, 3, 1, 0.5) H2 with reflections H1 (6 x 6, first four columns) and H2.
    const double s[] = {5.0, 3.0, 1.0, 0.5};
    const Array<double, 2> h1 = Reflection(6, 1u), h2 = Reflection(4, 2u);
    // The loops below only add to a, which relies on a new Array starting at zero.
    Array<double, 2> a(6, 4);
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 6; ++i)
            for (int k = 1; k <= 4; ++k) a(i, j) += h1(i, k) * s[k - 1] * h2(k, j);
    Array<double, 1> w(4);
    Array<double, 2> v(4, 4);
    quarnel::SVDcmp_dp(a, w, v);
    std::vector<double> sorted(w.begin(), w.end());
    // The decomposition returns its values in no fixed order, so they are sorted before being
    // matched with 5, 3, 1, 0.5.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(sorted[k], s[k], 1.0e-13);
}

TEST(SVDcmp, EdgeCases) {
    // No columns: nothing to do and no error.
    Array<double, 2> none(3, 0), v0(0, 0);
    Array<double, 1> w0(0);
    // Empty arguments are a valid shape, not a mismatch.
    quarnel::SVDcmp_dp(none, w0, v0);
    EXPECT_FALSE(quarnel::Math_Error);

    // A zero matrix: w = 0, V = I, U = the first columns of the identity.
    Array<double, 2> zero(4, 3), vz(3, 3);
    Array<double, 1> wz(3);
    quarnel::SVDcmp_dp(zero, wz, vz);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(wz(j), 0.0);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(vz(i, j), i == j ? 1.0 : 0.0);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(zero(i, j), i == j ? 1.0 : 0.0);
    }

    // Input x with the expected factors, so that u * w * v gives x back.
    struct One {
        float x, u, w, v;
    };
    // Because w cannot be negative, the sign goes into u and v: -4 = (-1) * 4 * 1, while 2.5 =
    // (-1) * 2.5 * (-1). Zero gives u = v = 1, like the zero matrix above.
    for (const One& c : {One{2.5f, -1, 2.5f, -1}, One{-4, -1, 4, 1}, One{0, 1, 0, 1}}) {
        Array<float, 2> a(1, 1), v(1, 1);
        Array<float, 1> w(1);
        a(1, 1) = c.x;
        quarnel::SVDcmp_sp(a, w, v);
        EXPECT_EQ(a(1, 1), c.u);
        EXPECT_EQ(w(1), c.w);
        EXPECT_EQ(v(1, 1), c.v);
    }

    // A diagonal matrix keeps the order of its diagonal.
    Array<double, 2> diag(2, 2), vd(2, 2);
    Array<double, 1> wd(2);
    diag(1, 1) = 1.0;
    diag(2, 2) = 3.0;
    quarnel::SVDcmp_dp(diag, wd, vd);
    EXPECT_NEAR(wd(1), 1.0, 1.0e-15);
    EXPECT_NEAR(wd(2), 3.0, 1.0e-15);
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i) {
            // U and V both come out as minus the identity; the two signs cancel, as in (-1) * 3 *
            // (-1) = 3.
            EXPECT_NEAR(diag(i, j), i == j ? -1.0 : 0.0, 1.0e-15);
            EXPECT_NEAR(vd(i, j), i == j ? -1.0 : 0.0, 1.0e-15);
        }
}

TEST(SVDcmp, ShapeMismatchLeavesTheArguments) {
    Array<double, 2> a = Random_Matrix<double>(3, 2, 5u), v(2, 2);
    const Array<double, 2> a0 = a;
    // Two columns need two singular values, so a w of length 3 does not fit.
    Array<double, 1> w_long(3);
    w_long.fill(8.0);
    quarnel::SVDcmp_dp(a, w_long, v);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(quarnel::Math_Error_Text,
              " => Physical dimensions of arguments in SVDcmp_dp are not compatible");
    EXPECT_EQ(w_long(1), 8.0);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), a0.begin()));

    // V must be square with one row and column per column of the matrix, and 2 x 3 is not.
    Array<float, 2> af(3, 2), v_wide(2, 3);
    Array<float, 1> wf(2);
    quarnel::SVDcmp_sp(af, wf, v_wide);
    EXPECT_TRUE(quarnel::Math_Error);

    // A successful call clears the state again.
    Array<double, 1> w(2);
    // The rejected call left a unchanged, so it can be decomposed now. No Clear_Math_Error stands
    // in between, since the routine itself must reset the state.
    quarnel::SVDcmp_dp(a, w, v);
    EXPECT_FALSE(quarnel::Math_Error);
    EXPECT_TRUE(quarnel::Math_Error_Text.empty());
}

TEST(SVDcmp, NonFiniteInputEndsWithTheConvergenceMessage) {
    Array<float, 2> a = Random_Matrix<float>(3, 3, 6u), v(3, 3);
    // Comparisons with NaN are false, so a test for convergence may never succeed. The iteration
    // has to stop by itself and report this.
    a(2, 2) = std::numeric_limits<float>::quiet_NaN();
    Array<float, 1> w(3);
    quarnel::SVDcmp_sp(a, w, v);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(quarnel::Math_Error_Text, " => SVDcmp_sp: convergence not reached !");
}

TEST(Safe_Hypot, ValuesWithoutOverflow) {
    EXPECT_EQ(quarnel::Safe_Hypot(3.0, 4.0), 5.0);
    EXPECT_EQ(quarnel::Safe_Hypot(0.0, 0.0), 0.0);
    EXPECT_FLOAT_EQ(quarnel::Safe_Hypot(1.0f, -1.0f), std::sqrt(2.0f));
    // The squares, near 1e61, are far beyond the float range although the result fits.
    EXPECT_FLOAT_EQ(quarnel::Safe_Hypot(3.0e30f, 4.0e30f), 5.0e30f);
    // A quarter of the smallest normal double is a subnormal number. It is returned unchanged as
    // the first argument, whereas as the second, beside a zero, it gives 0.
    const double d = std::numeric_limits<double>::min() / 4.0;
    EXPECT_EQ(quarnel::Safe_Hypot(d, 0.0), d);
    EXPECT_EQ(quarnel::Safe_Hypot(0.0, d), 0.0);
}

TEST(Vector_Outer_Product, Shapes) {
    const Array<double, 1> u{1, 2, 3}, v{-1, 4};
    const Array<double, 2> p = quarnel::Vector_Outer_Product(u, v);
    ASSERT_EQ(p.rows(), 3);
    ASSERT_EQ(p.cols(), 2);
    EXPECT_EQ(p(3, 2), 12.0);
    EXPECT_EQ(p(2, 1), -2.0);
    // The factors may differ in element type, here float and double; an empty one yields an empty
    // matrix.
    EXPECT_TRUE(quarnel::Vector_Outer_Product(Array<float, 1>(), v).empty());
}

TEST(Matrix_Rank, KnownRanks) {
    Array<double, 2> id(3, 3);
    for (int i = 1; i <= 3; ++i) id(i, i) = 1.0;
    int rank = -1;
    quarnel::Matrix_Rank(id, 1.0e-6, rank);
    EXPECT_EQ(rank, 3);
    // The singular values of the identity are all 1. A value equal to the tolerance does not
    // count, so the rank drops from 3 to 0.
    quarnel::Matrix_Rank(id, 1.0, rank);
    EXPECT_EQ(rank, 0);
    quarnel::Matrix_Rank(Array<double, 2>(3, 0), 1.0e-6, rank);
    EXPECT_EQ(rank, 0);

    // The sum of two outer products of random vectors has rank 2; a random 5 x 3 has rank 3.
    const Array<float, 2> p = Random_Matrix<float>(5, 2, 8u), q = Random_Matrix<float>(2, 4, 9u);
    Array<float, 2> two(5, 4);
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 5; ++i) two(i, j) = p(i, 1) * q(1, j) + p(i, 2) * q(2, j);
    // Rounding in float leaves the two surplus singular values small but not necessarily zero; the
    // tolerance of 1e-4 has to lie above them.
    quarnel::Matrix_Rank(two, 1.0e-4f, rank);
    EXPECT_EQ(rank, 2);
    quarnel::Matrix_Rank(Random_Matrix<double>(5, 3, 10u), 1.0e-6, rank);
    EXPECT_EQ(rank, 3);
    // A wide matrix has five singular values here, but its three rows limit the rank to 3.
    quarnel::Matrix_Rank(Random_Matrix<double>(3, 5, 11u), 1.0e-6, rank);
    EXPECT_EQ(rank, 3);
}

TEST(Linear_DependentR, RowAndColumnTests) {
    // Only two elements are set, so the rows are (1, 0, 0) and (0, 1, 0); the rest relies on a new
    // Array being zero.
    Array<float, 2> b(2, 3);
    b(1, 1) = 1;
    b(2, 2) = 1;
    bool dependent = false;
    quarnel::Linear_DependentR(Array<float, 1>{0, 0, 1}, 3, b, 2, 3, dependent);
    EXPECT_FALSE(dependent);
    // (1, 1, 0) is the sum of both rows.
    quarnel::Linear_DependentR(Array<float, 1>{1, 1, 0}, 3, b, 2, 3, dependent);
    EXPECT_TRUE(dependent);
    EXPECT_FALSE(quarnel::Math_Error);

    // As many rows in use as their length: dependent without any computation.
    Array<float, 2> full(3, 3);
    quarnel::Linear_DependentR(Array<float, 1>{0, 0, 1}, 3, full, 3, 3, dependent);
    EXPECT_TRUE(dependent);

    // No rows yet: the norm decides against 1e-6.
    quarnel::Linear_DependentR(Array<float, 1>{1.0e-7f, 0, 0}, 3, b, 0, 3, dependent);
    EXPECT_TRUE(dependent);
    quarnel::Linear_DependentR(Array<float, 1>{0, 1.0e-5f, 0}, 3, b, 0, 3, dependent);
    EXPECT_FALSE(dependent);

    // Column test: the column (1, 0, 0) and the vector (0, 2, 0).
    Array<float, 2> col(3, 1);
    col(1, 1) = 1;
    // The vector length 3 matches the number of rows and not the single column, so the vector is
    // tested against columns.
    quarnel::Linear_DependentR(Array<float, 1>{0, 2, 0}, 3, col, 3, 1, dependent);
    EXPECT_FALSE(dependent);
    quarnel::Linear_DependentR(Array<float, 1>{-3, 0, 0}, 3, col, 3, 1, dependent);
    EXPECT_TRUE(dependent);
}

TEST(Linear_DependentR, DimensionErrors) {
    Array<float, 2> b(2, 3);
    bool dependent = false;
    // Length 4 matches neither the two rows nor the three columns. On such an error the vector is
    // also declared dependent.
    quarnel::Linear_DependentR(Array<float, 1>{1, 2, 3, 4}, 4, b, 2, 3, dependent);
    EXPECT_TRUE(dependent);
    EXPECT_EQ(quarnel::Math_Error_Text,
              " Linear_DependentR: input dimension of vector incompatible with matrix");
    // Reset to false, so that the next call has to set it again.
    dependent = false;
    // The stated length 3 exceeds the two elements the vector has, which gives a different message
    // from a length that fits no side of the matrix.
    quarnel::Linear_DependentR(Array<float, 1>{1, 2}, 3, b, 2, 3, dependent);
    EXPECT_TRUE(dependent);
    EXPECT_EQ(quarnel::Math_Error_Text,
              " Linear_DependentR: Error in dimension of input matrix or vector");
    // Three rows are asked for, but the matrix has two.
    quarnel::Linear_DependentR(Array<float, 1>{1, 2, 3}, 3, b, 3, 3, dependent);
    EXPECT_TRUE(quarnel::Math_Error);
}

TEST(Linear_DependentI, IntegerRows) {
    Array<int, 2> b(2, 3);
    b(1, 1) = 1, b(1, 2) = 2, b(1, 3) = 3;
    b(2, 1) = 0, b(2, 2) = 1, b(2, 3) = 1;
    bool dependent = false;
    quarnel::Linear_DependentI(Array<int, 1>{2, 5, 7}, 3, b, 2, 3, dependent);
    EXPECT_TRUE(dependent);  // 2 (1, 2, 3) + (0, 1, 1)
    quarnel::Linear_DependentI(Array<int, 1>{0, 0, 1}, 3, b, 2, 3, dependent);
    EXPECT_FALSE(dependent);
    // A vector of length 1 fits neither the two rows nor the three columns.
    quarnel::Linear_DependentI(Array<int, 1>{1}, 1, b, 2, 3, dependent);
    EXPECT_EQ(quarnel::Math_Error_Text,
              " Linear_DependentI: input dimension of vector incompatible with matrix");
}

TEST(Linear_DependentC, ComplexMultiplesAreDependent) {
    using C = std::complex<float>;
    Array<C, 2> b(1, 2);
    b(1, 1) = C(1, 0);
    b(1, 2) = C(0, 1);
    bool dependent = false;
    // i * (1, i) = (i, -1), so the vector is a complex multiple of the row although no real factor
    // links them.
    quarnel::Linear_DependentC(Array<C, 1>{C(0, 1), C(-1, 0)}, 2, b, 1, 2, dependent);
    EXPECT_TRUE(dependent);
    // (1, -i) is the conjugate of the row and not a multiple of it: the first component asks for
    // the factor 1, the second for -1. A misplaced conjugation would confuse the two cases.
    quarnel::Linear_DependentC(Array<C, 1>{C(1, 0), C(0, -1)}, 2, b, 1, 2, dependent);
    EXPECT_FALSE(dependent);
    EXPECT_FALSE(quarnel::Math_Error);

    // Column test: the column (1, i, 0) against (2 - i) times itself and against (0, 0, 1).
    Array<C, 2> col(3, 1);
    col(1, 1) = C(1, 0);
    col(2, 1) = C(0, 1);
    const C f(2, -1);
    // The third component stays 0, as it is in the column, so f = 2 - i fits each component.
    quarnel::Linear_DependentC(Array<C, 1>{f, f * C(0, 1), C(0, 0)}, 3, col, 3, 1, dependent);
    EXPECT_TRUE(dependent);
    quarnel::Linear_DependentC(Array<C, 1>{C(0, 0), C(0, 0), C(1, 0)}, 3, col, 3, 1, dependent);
    EXPECT_FALSE(dependent);

    // The count 2 suits the matrix, but the vector holds only one element.
    quarnel::Linear_DependentC(Array<C, 1>{C(1, 0)}, 2, b, 1, 2, dependent);
    EXPECT_TRUE(dependent);
    EXPECT_EQ(quarnel::Math_Error_Text,
              " Linear_DependentC: Error in dimension of input matrix or vector");
}
