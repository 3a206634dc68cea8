/*
 * Tests the eigenvalue solvers for real symmetric and complex Hermitian matrices, and on their own
 * the Householder reduction to tridiagonal form, the iteration on that form and the sorting of the
 * pairs. The helpers make matrices from fixed seeds, some with a chosen spectrum, and judge the
 * eigenpairs by their defining equations, since eigenvectors are free in sign and, for repeated
 * values, in direction. Array is indexed from 1 and std::vector from 0, hence the shifts by one.
 * Failure is reported through the global Math_Error, which a later call clears or sets anew.
 */
#include "numerics/math_eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "numerics/array.h"
#include "numerics/math_core.h"

using quarnel::Array;
using C = std::complex<float>;

namespace {

// A random symmetric matrix whose strict upper triangle holds garbage, which must not be read.
Array<float, 2> Random_Lower(int n, unsigned seed, Array<float, 2>* full = nullptr) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Array<float, 2> a(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = j; i <= n; ++i) a(i, j) = u(gen);
    // The mirrored copy has to be made before the garbage is written, because the solvers get a
    // while the checks need the whole symmetric matrix.
    if (full != nullptr) {
        *full = a;
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i < j; ++i) (*full)(i, j) = a(j, i);
    }
    // 1000 dwarfs the entries, which lie between -1 and 1, so a solver that reads the upper
    // triangle misses by far more than the tolerances.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i < j; ++i) a(i, j) = 1000.0f;
    return a;
}

// A random unitary matrix: Gram-Schmidt on random complex columns, in double precision.
std::vector<std::vector<std::complex<double>>> Random_Unitary(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> g;
    std::vector<std::vector<std::complex<double>>> q(n, std::vector<std::complex<double>>(n));
    for (int j = 0; j < n; ++j) {
        for (auto& x : q[j]) x = {g(gen), g(gen)};
        // q[j] is a column. The overlap o is taken anew from the column as already reduced, with
        // the conjugate on the earlier vector; on the other factor it would leave the columns not
        // orthogonal.
        for (int p = 0; p < j; ++p) {
            std::complex<double> o = 0.0;
            for (int k = 0; k < n; ++k) o += std::conj(q[p][k]) * q[j][k];
            for (int k = 0; k < n; ++k) q[j][k] -= o * q[p][k];
        }
        double s = 0.0;
        for (auto& x : q[j]) s += std::norm(x);
        for (auto& x : q[j]) x /= std::sqrt(s);
    }
    return q;
}

// The Hermitian matrix Q diag(values) Q^H for a random unitary Q.
Array<C, 2> Hermitian_With(const std::vector<double>& values, unsigned seed) {
    const int n = static_cast<int>(values.size());
    const auto q = Random_Unitary(n, seed);
    Array<C, 2> a(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            // Column k of Q is the eigenvector of values[k], so the spectrum is known beforehand.
            // The sum runs in double and is rounded to single at the end, which keeps the error of
            // the built matrix near one float rounding.
            std::complex<double> s = 0.0;
            for (int k = 0; k < n; ++k) s += q[k][i - 1] * values[k] * std::conj(q[k][j - 1]);
            a(i, j) = C(s);
        }
    return a;
}

void Expect_Descending(const Array<float, 1>& e, int n) {
    for (int k = 2; k <= n; ++k) EXPECT_GE(e(k - 1), e(k));
}

// A R = R diag(E) and R^H R = I, for a complex Hermitian (or real symmetric) matrix.
template <class T>
void Expect_Eigen_Pairs(const Array<T, 2>& a, const Array<float, 1>& e, const Array<T, 2>& r, int n,
                        double tol) {
    // av is an element of A R and rr one of R^H R. Both are summed in double so that the tolerance
    // measures the solver and not the check. All of a is read, so a matrix with a garbage triangle
    // must come here in its full form.
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            std::complex<double> av = 0.0, rr = 0.0;
            for (int k = 1; k <= n; ++k) {
                av += std::complex<double>(a(i, k)) * std::complex<double>(r(k, j));
                rr += std::conj(std::complex<double>(r(k, i))) * std::complex<double>(r(k, j));
            }
            EXPECT_NEAR(std::abs(av - std::complex<double>(r(i, j)) * double(e(j))), 0.0, tol)
                << i << "," << j;
            EXPECT_NEAR(std::abs(rr - (i == j ? 1.0 : 0.0)), 0.0, tol) << i << "," << j;
        }
    }
}

}  // namespace

TEST(Diagonalize_SYMM, RandomSymmetricMatrices) {
    // The orders include both sides of the 32-row panel, and 97 is one row more than three panels.
    for (int n : {2, 3, 8, 31, 33, 60, 97}) {
        Array<float, 2> full;
        const Array<float, 2> a = Random_Lower(n, 3u + n, &full);
        Array<float, 1> e(n), values_only(n);
        Array<float, 2> r(n, n);
        quarnel::Diagonalize_SYMM(a, n, e, &r);
        ASSERT_FALSE(quarnel::Math_Error);
        Expect_Descending(e, n);
        Expect_Eigen_Pairs(full, e, r, n, 2.0e-5 * n);
        double trace = 0.0, sum = 0.0;
        for (int k = 1; k <= n; ++k) trace += full(k, k), sum += e(k);
        EXPECT_NEAR(sum, trace, 1.0e-5 * n);
        // The values alone are the same.
        quarnel::Diagonalize_SYMM(a, n, values_only);
        for (int k = 1; k <= n; ++k) EXPECT_NEAR(values_only(k), e(k), 1.0e-5);
    }
}

TEST(Diagonalize_SYMM, SmallCases) {
    // n = 1: the element itself and R = (1).
    Array<float, 2> one(1, 1), r1(1, 1);
    one(1, 1) = -2.5f;
    // e is longer than the order: the places past n must be set to zero, and the 9s show whether
    // they were.
    Array<float, 1> e1(3);
    e1.fill(9.0f);
    quarnel::Diagonalize_SYMM(one, 1, e1, &r1);
    EXPECT_EQ(e1(1), -2.5f);
    EXPECT_EQ(e1(2), 0.0f);
    EXPECT_EQ(e1(3), 0.0f);
    EXPECT_EQ(r1(1, 1), 1.0f);

    // The identity: the sort exchanges the equal values and their vectors.
    Array<float, 2> id(2, 2), r(2, 2);
    id(1, 1) = id(2, 2) = 1.0f;
    Array<float, 1> e(2);
    quarnel::Diagonalize_SYMM(id, 2, e, &r);
    EXPECT_EQ(e(1), 1.0f);
    EXPECT_EQ(e(2), 1.0f);
    // Leaving equal values in place would give the identity, just as valid a set of vectors, so a
    // change in how the sort treats ties shows up here.
    EXPECT_EQ(r(1, 1), 0.0f);
    EXPECT_EQ(r(2, 1), 1.0f);
    EXPECT_EQ(r(1, 2), 1.0f);
    EXPECT_EQ(r(2, 2), 0.0f);

    // diag(1, 3, 2): values (3, 2, 1), vectors the unit vectors 2, 3, 1.
    Array<float, 2> d(3, 3), r3(3, 3);
    d(1, 1) = 1, d(2, 2) = 3, d(3, 3) = 2;
    Array<float, 1> e3(3);
    quarnel::Diagonalize_SYMM(d, 3, e3, &r3);
    EXPECT_EQ(e3(1), 3.0f);
    EXPECT_EQ(e3(2), 2.0f);
    EXPECT_EQ(e3(3), 1.0f);
    // The largest value, 3, stood at (2, 2), so column 1 is the unit vector 2. The comparison
    // takes absolute values because the sign of an eigenvector is free.
    const int unit[3] = {2, 3, 1};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(std::abs(r3(i, j)), i == unit[j - 1] ? 1.0f : 0.0f);

    // Only the lower triangle counts: a(2,1) = 0 with a(1,2) = 5 is the identity.
    Array<float, 2> lower(2, 2);
    // Read as a symmetric matrix with 5 off the diagonal, this would have the values 6 and -4.
    lower(1, 1) = lower(2, 2) = 1.0f;
    lower(1, 2) = 5.0f;
    quarnel::Diagonalize_SYMM(lower, 2, e);
    EXPECT_EQ(e(1), 1.0f);
    EXPECT_EQ(e(2), 1.0f);
}

TEST(Diagonalize_SYMM, OrderZeroAndDimensionErrors) {
    Array<float, 2> a(2, 2), r(2, 2);
    r.fill(4.0f);
    Array<float, 1> e(3);
    e.fill(7.0f);
    // The flag is raised beforehand to show that a call with nothing to do still clears it. e is
    // zeroed and r keeps its 4s, both at order 0 and on the dimension error below.
    quarnel::Math_Error = true;
    quarnel::Diagonalize_SYMM(a, 0, e, &r);
    EXPECT_FALSE(quarnel::Math_Error);
    for (float v : e) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r(1, 1), 4.0f);

    e.fill(7.0f);
    quarnel::Diagonalize_SYMM(a, 3, e, &r);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(quarnel::Math_Error_Text,
              " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
    for (float v : e) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r(1, 1), 4.0f);

    Array<float, 1> short_e(1);
    quarnel::Diagonalize_SYMM(a, 2, short_e);
    EXPECT_TRUE(quarnel::Math_Error);
}

TEST(TQLI, TridiagonalMatrixWithKnownSpectrum) {
    // Diagonal 2, off-diagonal -1: eigenvalues 2 - 2 cos(k pi/(n+1)), eigenvectors with
    // components sin(i k pi/(n+1)).
    const int n = 12;
    const double pi = std::numbers::pi;
    Array<float, 1> d(n), e(n), d2(n), e2(n);
    d.fill(2.0f);
    e.fill(-1.0f);
    // e(i) joins rows i - 1 and i, so e(1) has no place in the matrix.
    e(1) = 0.0f;
    d2 = d;
    e2 = e;
    quarnel::TQLI1(d, e, n);
    EXPECT_FALSE(quarnel::Math_Error);
    std::vector<float> values(d.begin(), d.end());
    std::sort(values.begin(), values.end());
    for (int k = 1; k <= n; ++k)
        EXPECT_NEAR(values[k - 1], 2.0 - 2.0 * std::cos(k * pi / (n + 1)), 2.0e-6);

    Array<float, 2> z(n, n);
    // TQLI2 applies its rotations to the z it is given. From the identity they add up to the
    // eigenvectors of the tridiagonal matrix itself.
    for (int i = 1; i <= n; ++i) z(i, i) = 1.0f;
    quarnel::TQLI2(d2, e2, n, z);
    quarnel::Sort_Eigen_Pairs(d2, z, n, 1);
    const double norm = std::sqrt(2.0 / (n + 1));
    for (int j = 1; j <= n; ++j) {
        // After the sort, column 1 belongs to k = 12, the largest value: 2 - 2 cos(12 pi / 13),
        // about 3.94.
        const int k = n + 1 - j;  // descending order
        EXPECT_NEAR(d2(j), 2.0 - 2.0 * std::cos(k * pi / (n + 1)), 2.0e-6);
        // The formula's first component, sin(k pi / 13), is positive for k from 1 to 12, so the
        // sign of z(1, j) tells whether the column must be turned round.
        const double sign = z(1, j) < 0 ? -1.0 : 1.0;
        for (int i = 1; i <= n; ++i)
            EXPECT_NEAR(sign * z(i, j), norm * std::sin(i * k * pi / (n + 1)), 2.0e-6);
    }
}

TEST(TQLI, IterationLimitIsReported) {
    // Ordered comparisons with a NaN are false, so the iteration cannot find convergence and has
    // to stop at its limit.
    Array<float, 1> d{1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f}, e{0.0f, 1.0f, 1.0f};
    quarnel::TQLI1(d, e, 3);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(quarnel::Math_Error_Text, " Too many iterations in TQLI1");

    Array<float, 1> empty_d, empty_e;
    // The flag is still up from the failed call, so this also shows that TQLI1 clears it, even at
    // order 0.
    quarnel::TQLI1(empty_d, empty_e, 0);
    EXPECT_FALSE(quarnel::Math_Error);
}

TEST(Householder_Tridiag_Vectors, TransformsToTheTridiagonalForm) {
    const int n = 7;
    Array<float, 2> full;
    Array<float, 2> q = Random_Lower(n, 21u, &full);
    Array<float, 1> d(n), e(n), d_only(n), e_only(n);
    // The call below overwrites q with the transformation, so the copy for the form without
    // vectors is taken first.
    Array<float, 2> plain = q;
    quarnel::Householder_Tridiag_Vectors(q, n, d, e);
    quarnel::Householder_Tridiag(plain, n, d_only, e_only);
    EXPECT_EQ(e(1), 0.0f);
    for (int j = 1; j <= n; ++j) {
        EXPECT_NEAR(d_only(j), d(j), 1.0e-5f);
        EXPECT_NEAR(e_only(j), e(j), 1.0e-5f);
        for (int i = 1; i <= n; ++i) {
            double qaq = 0.0;
            for (int k = 1; k <= n; ++k)
                for (int m = 1; m <= n; ++m) qaq += double(q(k, i)) * full(k, m) * q(m, j);
            // e(i) stands at (i, i - 1) and at its mirror place: (3, 2) and (2, 3) both hold e(3),
            // and all else off the diagonal is zero.
            const double t = i == j ? d(i) : i == j + 1 ? e(i) : j == i + 1 ? e(j) : 0.0;
            EXPECT_NEAR(qaq, t, 1.0e-5) << i << "," << j;
        }
    }
}

TEST(Sort_Eigen_Pairs, OptionOtherThanOneLeavesTheVectors) {
    Array<float, 1> d{1, 5, 3};
    Array<float, 2> v(3, 3);
    // Nine different numbers, so that an exchange of columns would be noticed while the values
    // themselves are still sorted.
    for (int k = 1; k <= 9; ++k) v.data()[k - 1] = static_cast<float>(k);
    const Array<float, 2> v0 = v;
    quarnel::Sort_Eigen_Pairs(d, v, 3, 2);
    EXPECT_EQ(std::vector<float>(d.begin(), d.end()), (std::vector<float>{5, 3, 1}));
    EXPECT_TRUE(std::equal(v.begin(), v.end(), v0.begin()));
}

TEST(Diagonalize_HERM, TwoByTwo) {
    Array<C, 2> a(2, 2);
    a(1, 1) = C(2, 0);
    a(1, 2) = C(0, 1);
    a(2, 1) = C(0, -1);
    a(2, 2) = C(2, 0);
    Array<float, 1> e(2);
    Array<C, 2> r(2, 2);
    quarnel::Diagonalize_HERM(a, 2, e, &r);
    EXPECT_NEAR(e(1), 3.0f, 1.0e-6f);
    EXPECT_NEAR(e(2), 1.0f, 1.0e-6f);
    Expect_Eigen_Pairs(a, e, r, 2, 1.0e-6);
    quarnel::Diagonalize_HERM(a, 2, e);
    EXPECT_NEAR(e(1), 3.0f, 1.0e-6f);
    EXPECT_NEAR(e(2), 1.0f, 1.0e-6f);
}

TEST(Diagonalize_HERM, RandomAndDegenerateSpectra) {
    const std::vector<std::vector<double>> spectra = {
        {4.0, -1.0, 2.5, 0.5, 3.0, -2.0},                    // distinct
        {2.0, 2.0, 1.0},                                     // a double eigenvalue
        {1.0, 1.0, 1.0, 1.0, -3.0, -3.0, 0.25},              // four- and twofold
        {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5},  // a multiple of the identity
    };
    unsigned seed = 1u;
    for (const auto& spectrum : spectra) {
        const int n = static_cast<int>(spectrum.size());
        const Array<C, 2> a = Hermitian_With(spectrum, seed++);
        Array<float, 1> e(n);
        Array<C, 2> r(n, n);
        quarnel::Diagonalize_HERM(a, n, e, &r);
        ASSERT_FALSE(quarnel::Math_Error);
        std::vector<double> expected = spectrum;
        // The solver returns descending values, so the known spectrum is put in that order. The
        // vectors of a repeated value may be any orthonormal basis of its space, so they are
        // checked by equations alone.
        std::sort(expected.begin(), expected.end(), std::greater<>());
        for (int k = 1; k <= n; ++k) EXPECT_NEAR(e(k), expected[k - 1], 1.0e-5) << k;
        Expect_Eigen_Pairs(a, e, r, n, 1.0e-5);
    }
    // The identity itself, whose real form needs no rotation at all.
    Array<C, 2> id(3, 3);
    for (int i = 1; i <= 3; ++i) id(i, i) = C(1, 0);
    Array<float, 1> e(3);
    Array<C, 2> r(3, 3);
    quarnel::Diagonalize_HERM(id, 3, e, &r);
    Expect_Eigen_Pairs(id, e, r, 3, 1.0e-6);
}

TEST(Diagonalize_HERM, LargerRandomMatrix) {
    // The real symmetric form of a Hermitian matrix has twice its order, 80 here, which is more
    // than two panels of 32 rows.
    const int n = 40;
    std::mt19937 gen(12u);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::vector<double> spectrum(n);
    for (double& x : spectrum) x = u(gen);
    const Array<C, 2> a = Hermitian_With(spectrum, 99u);
    Array<float, 1> e(n);
    Array<C, 2> r(n, n);
    quarnel::Diagonalize_HERM(a, n, e, &r);
    Expect_Descending(e, n);
    Expect_Eigen_Pairs(a, e, r, n, 5.0e-5);
}

TEST(Diagonalize_HERM, DimensionError) {
    Array<C, 2> a(2, 2);
    Array<float, 1> e(2);
    e.fill(3.0f);
    quarnel::Diagonalize_HERM(a, 3, e);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(quarnel::Math_Error_Text,
              " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
    EXPECT_EQ(e(1), 0.0f);
}

// Contiguous work storage takes the reduction by panels of rows; it must give the tridiagonal
// form and the transformation of the row-by-row form that any other matrix type takes, to
// rounding, for orders below one panel (of 32 rows), at its edges and over several panels.
TEST(Householder_Tridiag, WorkStorageAgreesWithTheGeneralForm) {
    for (int n : {1, 2, 9, 31, 32, 33, 45, 70, 100}) {
        for (bool with_q : {false, true}) {
            const Array<float, 2> a = Random_Lower(n, 300u + n);
            Array<float, 2> general = a, work = a;
            Array<float, 1> d1(n), e1(n), d2(n), e2(n);
            // The block is a view of work: what the reduction writes through it is read from work
            // below.
            auto block = quarnel::detail::Block_Of(work);
            if (with_q) {
                quarnel::Householder_Tridiag_Vectors(general, n, d1, e1);
                quarnel::Householder_Tridiag_Vectors(block, n, d2, e2);
            } else {
                quarnel::Householder_Tridiag(general, n, d1, e1);
                quarnel::Householder_Tridiag(block, n, d2, e2);
            }
            // The entries of the tridiagonal form are of the order of sqrt(n).
            const double tol = 2.0e-5 * std::sqrt(static_cast<double>(n));
            EXPECT_EQ(e2(1), 0.0f);
            for (int i = 1; i <= n; ++i) {
                EXPECT_NEAR(d1(i), d2(i), tol) << n << " " << i;
                EXPECT_NEAR(e1(i), e2(i), tol) << n << " " << i;
            }
            // Without the vectors the matrices are mere work space, so their elements are compared
            // just when the transformation was asked for.
            if (!with_q) continue;
            for (int j = 1; j <= n; ++j)
                for (int i = 1; i <= n; ++i) ASSERT_NEAR(general(i, j), work(i, j), tol) << n;
        }
    }
}

// Repeated eigenvalues over several panels: Q diag(values) Q^T with each value taken five times
// (zero among them), for a random orthogonal Q of order 83 (Gram-Schmidt in double precision).
TEST(Diagonalize_SYMM, RepeatedEigenvaluesOverSeveralPanels) {
    const int n = 83;
    std::mt19937 gen(17u);
    std::normal_distribution<double> g;
    std::vector<std::vector<double>> q(n, std::vector<double>(n));
    for (int j = 0; j < n; ++j) {
        for (auto& x : q[j]) x = g(gen);
        for (int p = 0; p < j; ++p) {
            double o = 0.0;
            for (int k = 0; k < n; ++k) o += q[p][k] * q[j][k];
            for (int k = 0; k < n; ++k) q[j][k] -= o * q[p][k];
        }
        double s = 0.0;
        for (double x : q[j]) s += x * x;
        for (double& x : q[j]) x /= std::sqrt(s);
    }
    std::vector<double> values(n);
    // Integer division makes steps of five: k = 0 to 4 give -4, 20 to 24 give 0, and 80 to 82 give
    // 12, which thus comes three times.
    for (int k = 0; k < n; ++k) values[k] = static_cast<double>(k / 5) - 4.0;
    Array<float, 2> a(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) s += q[k][i - 1] * values[k] * q[k][j - 1];
            a(i, j) = static_cast<float>(s);
        }
    Array<float, 1> e(n), values_only(n);
    Array<float, 2> r(n, n);
    quarnel::Diagonalize_SYMM(a, n, e, &r);
    ASSERT_FALSE(quarnel::Math_Error);
    std::sort(values.begin(), values.end(), std::greater<>());
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(e(k), values[k - 1], 1.0e-4) << k;
    // Within each five-fold eigenspace the vectors must still be orthonormal.
    Expect_Eigen_Pairs(a, e, r, n, 2.0e-4);
    quarnel::Diagonalize_SYMM(a, n, values_only);
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(values_only(k), values[k - 1], 1.0e-4) << k;
}

// Every instruction-set path of the reduction and the accumulation that the processor has gives
// eigenpairs of a random matrix over several panels.
TEST(Diagonalize_SYMM, EveryVectorPathGivesTheEigenpairs) {
    using quarnel::detail::Vector_Path;
    // The loop counts the paths by their enumerator values from 0, so it relies on these running
    // without gaps up to the widest.
    const int widest = static_cast<int>(quarnel::detail::Widest_Vector_Path());
    const int n = 75;
    Array<float, 2> full;
    const Array<float, 2> a = Random_Lower(n, 41u, &full);
    for (int path = 0; path <= widest; ++path) {
        quarnel::detail::Vector_Path_Limit = static_cast<Vector_Path>(path);
        Array<float, 1> e(n), values_only(n);
        Array<float, 2> r(n, n);
        quarnel::Diagonalize_SYMM(a, n, e, &r);
        quarnel::Diagonalize_SYMM(a, n, values_only);
        // The limit is a global. It is set to Avx512 before the ASSERT below, which would leave
        // the function on failure and keep later tests on a narrower path.
        quarnel::detail::Vector_Path_Limit = Vector_Path::Avx512;
        ASSERT_FALSE(quarnel::Math_Error) << path;
        Expect_Descending(e, n);
        Expect_Eigen_Pairs(full, e, r, n, 2.0e-5 * n);
        for (int k = 1; k <= n; ++k) EXPECT_NEAR(values_only(k), e(k), 1.0e-4) << path;
    }
}
