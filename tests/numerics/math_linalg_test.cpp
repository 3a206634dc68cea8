#include "numerics/math_linalg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "numerics/array.h"
#include "numerics/math_core.h"

using quarnel::Array;
using quarnel::Mat;

namespace {

// Random matrix with entries in [-1, 1] and `shift` added to the diagonal.
Array<float, 2> Random_Matrix(int n, unsigned seed, float shift = 0.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Array<float, 2> a(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) a(i, j) = u(gen) + (i == j ? shift : 0.0f);
    return a;
}

Array<float, 2> From_Rows(int n, std::initializer_list<float> rows) {
    Array<float, 2> a(n, n);
    int k = 0;
    for (float x : rows) {
        a(k / n + 1, k % n + 1) = x;
        ++k;
    }
    return a;
}

// Largest deviation of a * b from the identity, products accumulated in double precision.
double Distance_From_Identity(const Array<float, 2>& a, const Array<float, 2>& b) {
    const int n = a.rows();
    double worst = 0.0;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += static_cast<double>(a(i, k)) * b(k, j);
            worst = std::max(worst, std::abs(s - (i == j ? 1.0 : 0.0)));
        }
    }
    return worst;
}

}  // namespace

TEST(LU_Decompose_Pivot, FactorsReproduceTheRowInterchangedMatrix) {
    for (int n : {1, 2, 6, 40}) {
        const Array<float, 2> a = Random_Matrix(n, 11u + n);
        Array<float, 2> lu = a;
        Array<int, 1> pivot(n);
        float sign = 0.0f;
        bool singular = true;
        quarnel::LU_Decompose_Pivot(lu, sign, singular, &pivot);
        ASSERT_FALSE(singular);
        // P A: the recorded interchanges applied in order to the rows of A.
        Array<float, 2> pa = a;
        int exchanges = 0;
        for (int j = 1; j <= n; ++j) {
            ASSERT_GE(pivot(j), j);
            if (pivot(j) == j) continue;
            ++exchanges;
            for (int k = 1; k <= n; ++k) std::swap(pa(j, k), pa(pivot(j), k));
        }
        EXPECT_EQ(sign, exchanges % 2 == 0 ? 1.0f : -1.0f);
        for (int j = 1; j <= n; ++j) {
            for (int i = 1; i <= n; ++i) {
                double s = 0.0;
                for (int k = 1; k <= std::min(i, j); ++k)
                    s += (k == i ? 1.0 : static_cast<double>(lu(i, k))) * lu(k, j);
                EXPECT_NEAR(s, pa(i, j), 1.0e-5) << n << " " << i << " " << j;
            }
        }
    }
}

TEST(LU_Decompose_Pivot, PivotTiesAndInterchanges) {
    Array<float, 2> ties = From_Rows(2, {1, 0, 1, 1});
    Array<int, 1> pivot(2);
    float sign = 0.0f;
    bool singular = true;
    quarnel::LU_Decompose_Pivot(ties, sign, singular, &pivot);
    EXPECT_FALSE(singular);
    EXPECT_EQ(sign, 1.0f);
    EXPECT_EQ(pivot(1), 1);

    Array<float, 2> swap = From_Rows(2, {0, 1, 1, 0});
    quarnel::LU_Decompose_Pivot(swap, sign, singular, &pivot);
    EXPECT_FALSE(singular);
    EXPECT_EQ(sign, -1.0f);
    EXPECT_EQ(pivot(1), 2);
    EXPECT_EQ(pivot(2), 2);
}

TEST(LU_Decompose_Pivot, SingularMatrices) {
    // A zero row is found before anything changes.
    Array<float, 2> zero_row = From_Rows(3, {1, 2, 3, 0, 0, 0, 4, 5, 7});
    const Array<float, 2> original = zero_row;
    Array<int, 1> pivot{-7, -7, -7};
    float sign = 0.0f;
    bool singular = false;
    quarnel::LU_Decompose_Pivot(zero_row, sign, singular, &pivot);
    EXPECT_TRUE(singular);
    EXPECT_EQ(sign, 1.0f);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(pivot(j), -7);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(zero_row(i, j), original(i, j));
    }

    // Rows (1, 1) and (1, 1): the second pivot vanishes and is replaced by 1e-20.
    Array<float, 2> equal_rows = From_Rows(2, {1, 1, 1, 1});
    quarnel::LU_Decompose_Pivot(equal_rows, sign, singular, &pivot);
    EXPECT_TRUE(singular);
    EXPECT_EQ(pivot(1), 1);
    EXPECT_EQ(pivot(2), 2);
    EXPECT_EQ(equal_rows(2, 1), 1.0f);
    EXPECT_EQ(equal_rows(2, 2), 1.0e-20f);

    // The error state is not the report of a singular matrix.
    quarnel::Clear_Math_Error();
    quarnel::LU_Decompose_Pivot(equal_rows, sign, singular);
    EXPECT_FALSE(quarnel::Math_Error);
}

TEST(LU_Decompose_Pivot, ShapesThatDoNotFitAreReported) {
    quarnel::Clear_Math_Error();
    Array<float, 2> wide(2, 3);
    wide.fill(1.0f);
    float sign = 0.0f;
    bool singular = false;
    quarnel::LU_Decompose_Pivot(wide, sign, singular);
    EXPECT_TRUE(singular);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(wide(1, 1), 1.0f);

    quarnel::Clear_Math_Error();
    Array<float, 2> square = Random_Matrix(3, 5u, 3.0f);
    Array<int, 1> short_list(2);
    quarnel::LU_Decompose_Pivot(square, sign, singular, &short_list);
    EXPECT_TRUE(singular);
    EXPECT_TRUE(quarnel::Math_Error);
}

TEST(Matrix_Determinant, RealMatrices) {
    struct Case {
        Array<float, 2> a;
        float det;
    };
    const Case cases[] = {
        {From_Rows(2, {1, 0, 1, 1}), 1.0f},
        {From_Rows(2, {0, 1, 1, 0}), -1.0f},
        {From_Rows(2, {2, 0, 0, 3}), 6.0f},
        {From_Rows(2, {-2, 0, 0, 3}), -6.0f},
        // Expansion along the first row: 2 (1*4 - 0*2) - 1 (3*4 - 0*5) + 3 (3*2 - 1*5) = -1.
        {From_Rows(3, {2, 1, 3, 3, 1, 0, 5, 2, 4}), -1.0f},
        {From_Rows(3, {1, 2, 3, 0, 0, 0, 4, 5, 7}), 0.0f},
    };
    for (const Case& c : cases) {
        float det = 99.0f;
        quarnel::Matrix_Determinant(c.a, c.a.rows(), det);
        EXPECT_NEAR(det, c.det, 1.0e-5f);
    }
    // The leading block of a larger array; order 0 gives 1.
    Array<float, 2> big = Random_Matrix(4, 3u);
    big(1, 1) = 3;
    big(2, 1) = 1;
    big(1, 2) = 4;
    big(2, 2) = 2;
    float det = 0.0f;
    quarnel::Matrix_Determinant(big, 2, det);
    EXPECT_NEAR(det, 2.0f, 1.0e-5f);
    quarnel::Matrix_Determinant(big, 0, det);
    EXPECT_EQ(det, 1.0f);

    quarnel::Clear_Math_Error();
    quarnel::Matrix_Determinant(big, 5, det);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(det, 0.0f);
}

TEST(Matrix_Determinant, ComplexIsTheSquaredModulus) {
    using C = std::complex<float>;
    Array<C, 2> unit(1, 1);
    unit(1, 1) = C(0, 1);
    float det = 0.0f;
    quarnel::Matrix_Determinant(unit, 1, det);
    EXPECT_NEAR(det, 1.0f, 1.0e-6f);

    Array<C, 2> a(2, 2);
    a(1, 1) = C(1, 2);
    a(1, 2) = C(0, -1);
    a(2, 1) = C(3, 0.5f);
    a(2, 2) = C(-2, 1);
    const C direct = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    quarnel::Matrix_Determinant(a, 2, det);
    EXPECT_NEAR(det, std::norm(direct), 1.0e-4f);
}

TEST(Invert_Matrix_LU, ProductWithTheMatrixIsTheIdentity) {
    // Orders on either side of the tiles and panels of the block products.
    for (int n : {1, 2, 5, 17, 33, 40, 70, 120, 161}) {
        const Array<float, 2> a = Random_Matrix(n, 100u + n, n > 5 ? 0.5f * n : 0.0f);
        Array<float, 2> inverse(n, n);
        Array<int, 1> perm(n);
        bool singular = true;
        quarnel::Invert_Matrix_LU(a, inverse, singular, &perm);
        ASSERT_FALSE(singular) << n;
        EXPECT_LT(Distance_From_Identity(a, inverse), 1.0e-5) << n;
        EXPECT_LT(Distance_From_Identity(inverse, a), 1.0e-5) << n;
    }
    // A matrix that needs row interchanges, with a fixed 3 x 3 matrix type.
    const auto m = Mat<float, 3>::from_rows({{0, 2, 1}, {1, 0, 0}, {3, 0, 1}});
    Mat<float, 3> inverse;
    bool singular = true;
    quarnel::Invert_Matrix_LU(m, inverse, singular);
    ASSERT_FALSE(singular);
    // Inverse by the adjugate, det = -2: rows (0, 1, 0), (1/2, 3/2, -1/2), (0, -3, 1).
    const float expected[3][3] = {{0, 1, 0}, {0.5f, 1.5f, -0.5f}, {0, -3, 1}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(inverse(i, j), expected[i - 1][j - 1], 1.0e-6f);
}

TEST(Invert_Matrix_LU, InPlaceGivesTheSameInverse) {
    Array<float, 2> a = Random_Matrix(9, 77u);
    Array<float, 2> separate(9, 9);
    bool singular = true;
    quarnel::Invert_Matrix_LU(a, separate, singular);
    ASSERT_FALSE(singular);
    quarnel::Invert_Matrix_LU(a, a, singular);
    ASSERT_FALSE(singular);
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i) EXPECT_EQ(a(i, j), separate(i, j));
}

TEST(Invert_Matrix_LU, SingularMatricesReturnTheFactors) {
    // 0.01 I of order 20 has determinant 1e-40: singular by the determinant test, and its
    // factors are the matrix itself.
    Array<float, 2> small(20, 20);
    for (int i = 1; i <= 20; ++i) small(i, i) = 0.01f;
    Array<float, 2> out(20, 20);
    out.fill(5.0f);
    bool singular = false;
    quarnel::Invert_Matrix_LU(small, out, singular);
    EXPECT_TRUE(singular);
    for (int j = 1; j <= 20; ++j)
        for (int i = 1; i <= 20; ++i) EXPECT_EQ(out(i, j), small(i, j));

    Array<float, 2> zero_row = From_Rows(3, {1, 2, 3, 0, 0, 0, 4, 5, 7});
    quarnel::Invert_Matrix_LU(zero_row, out, singular);
    EXPECT_TRUE(singular);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(out(i, j), zero_row(i, j));
            EXPECT_TRUE(std::isfinite(out(i, j)));
        }

    // Order 0: not singular, nothing written.
    Array<float, 2> empty;
    singular = true;
    quarnel::Invert_Matrix_LU(empty, out, singular);
    EXPECT_FALSE(singular);
    EXPECT_EQ(out(1, 1), 1.0f);
}

TEST(Invert_Matrix_LU, OutputTooSmallIsReported) {
    quarnel::Clear_Math_Error();
    const Array<float, 2> a = Random_Matrix(4, 8u, 2.0f);
    Array<float, 2> out(3, 3);
    bool singular = false;
    quarnel::Invert_Matrix_LU(a, out, singular);
    EXPECT_TRUE(singular);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(out(1, 1), 0.0f);
}

TEST(LU_Back_Substitution, SolvesLinearSystems) {
    Array<float, 2> a = From_Rows(2, {1, 2, 3, 4});
    Array<int, 1> pivot(2);
    float sign = 0.0f;
    bool singular = true;
    quarnel::LU_Decompose_Pivot(a, sign, singular, &pivot);
    Array<float, 1> b{5, 6};
    quarnel::LU_Back_Substitution(a, pivot, b);
    EXPECT_NEAR(b(1), -4.0f, 1.0e-5f);
    EXPECT_NEAR(b(2), 4.5f, 1.0e-5f);

    Array<float, 1> zero{0, 0};
    quarnel::LU_Back_Substitution(a, pivot, zero);
    EXPECT_EQ(zero(1), 0.0f);
    EXPECT_EQ(zero(2), 0.0f);

    // A random system, checked by its residual; the factors serve several right-hand sides.
    const int n = 30;
    const Array<float, 2> m = Random_Matrix(n, 31u, 4.0f);
    Array<float, 2> lu = m;
    Array<int, 1> p(n);
    quarnel::LU_Decompose_Pivot(lu, sign, singular, &p);
    ASSERT_FALSE(singular);
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        Array<float, 1> rhs(n), x(n);
        for (int i = 1; i <= n; ++i) x(i) = rhs(i) = u(gen);
        quarnel::LU_Back_Substitution(lu, p, x);
        for (int i = 1; i <= n; ++i) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += static_cast<double>(m(i, k)) * x(k);
            EXPECT_NEAR(s, rhs(i), 1.0e-5);
        }
    }
}

TEST(LU_Back_Substitution, BadArgumentsLeaveTheVector) {
    Array<float, 2> upper = From_Rows(2, {1, 2, 0, 0});
    Array<int, 1> pivot{1, 2};
    Array<float, 1> b{1, 1};
    quarnel::Clear_Math_Error();
    quarnel::LU_Back_Substitution(upper, pivot, b);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(b(1), 1.0f);
    EXPECT_EQ(b(2), 1.0f);

    Array<float, 2> good = From_Rows(2, {1, 0, 0, 1});
    Array<int, 1> wild{3, 2};
    quarnel::Clear_Math_Error();
    quarnel::LU_Back_Substitution(good, wild, b);
    EXPECT_TRUE(quarnel::Math_Error);
    Array<float, 1> short_b{1};
    quarnel::Clear_Math_Error();
    quarnel::LU_Back_Substitution(good, pivot, short_b);
    EXPECT_TRUE(quarnel::Math_Error);
}

TEST(Invert_Matrix_Gauss_Jordan, SmallInverses) {
    struct Case {
        Array<float, 2> a, inverse;
    };
    const Case cases[] = {
        {From_Rows(2, {2, 0, 0, 4}), From_Rows(2, {0.5f, 0, 0, 0.25f})},
        {From_Rows(2, {0, 1, 1, 0}), From_Rows(2, {0, 1, 1, 0})},
        {From_Rows(2, {1, 2, 3, 4}), From_Rows(2, {-2, 1, 1.5f, -0.5f})},
        // Entries of one magnitude: the first pivot is the last element of the block.
        {From_Rows(2, {1, 1, 1, -1}), From_Rows(2, {0.5f, 0.5f, 0.5f, -0.5f})},
    };
    for (const Case& c : cases) {
        Array<float, 2> a = c.a;
        quarnel::Invert_Matrix_Gauss_Jordan(a, 2);
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 2; ++i) EXPECT_NEAR(a(i, j), c.inverse(i, j), 1.0e-6f);
    }
}

TEST(Invert_Matrix_Gauss_Jordan, LeadingBlockOfARandomMatrix) {
    const int n = 25;
    const Array<float, 2> a = Random_Matrix(n + 2, 55u, 3.0f);
    Array<float, 2> b = a;
    quarnel::Invert_Matrix_Gauss_Jordan(b, n);
    Array<float, 2> lead(n, n), inverse(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) lead(i, j) = a(i, j), inverse(i, j) = b(i, j);
    EXPECT_LT(Distance_From_Identity(lead, inverse), 1.0e-5);
    for (int k = 1; k <= n + 2; ++k) {
        for (int extra = n + 1; extra <= n + 2; ++extra) {
            EXPECT_EQ(b(k, extra), a(k, extra));
            EXPECT_EQ(b(extra, k), a(extra, k));
        }
    }
    Array<float, 2> c = a;
    quarnel::Invert_Matrix_Gauss_Jordan(c, 0);
    for (int j = 1; j <= n + 2; ++j)
        for (int i = 1; i <= n + 2; ++i) EXPECT_EQ(c(i, j), a(i, j));
}

TEST(Invert_Matrix_Gauss_Jordan, SingularMatrixIsReportedWithoutInfinities) {
    Array<float, 2> a = From_Rows(3, {1, 2, 3, 2, 4, 6, 0, 1, 1});
    quarnel::Clear_Math_Error();
    quarnel::Invert_Matrix_Gauss_Jordan(a, 3);
    EXPECT_TRUE(quarnel::Math_Error);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(a(i, j)));

    quarnel::Clear_Math_Error();
    quarnel::Invert_Matrix_Gauss_Jordan(a, 4);
    EXPECT_TRUE(quarnel::Math_Error);
}

namespace {

// A matrix type of its own, which takes the column-by-column elimination of the general form.
struct Plain_Matrix {
    Array<float, 2>* a;
    int rows() const { return a->rows(); }
    int cols() const { return a->cols(); }
    float& operator()(int i, int j) const { return (*a)(i, j); }
};

}  // namespace

// Arrays counted from 1 are factored by panels whose block products may take fused products:
// interchanges and sign must be those of the general form, the factors the same to rounding,
// across several panels (of 64 columns), below one panel and with rows interchanged.
TEST(LU_Decompose_Pivot, PanelsAgreeWithTheGeneralForm) {
    for (int n : {1, 31, 63, 64, 65, 100, 130, 200}) {
        const Array<float, 2> a = Random_Matrix(n, 500u + n);
        Array<float, 2> blocked = a, general = a;
        Array<int, 1> p1(n), p2(n);
        float s1 = 0.0f, s2 = 0.0f;
        bool singular1 = true, singular2 = true;
        quarnel::LU_Decompose_Pivot(blocked, s1, singular1, &p1);
        Plain_Matrix plain{&general};
        quarnel::LU_Decompose_Pivot(plain, s2, singular2, &p2);
        ASSERT_FALSE(singular1);
        ASSERT_FALSE(singular2);
        EXPECT_EQ(s1, s2);
        double worst = 0.0;
        for (int j = 1; j <= n; ++j) {
            ASSERT_EQ(p1(j), p2(j)) << n << " step " << j;
            for (int i = 1; i <= n; ++i)
                worst =
                    std::max(worst, std::abs(static_cast<double>(blocked(i, j)) - general(i, j)));
        }
        // Entries of a random matrix of order n grow to about sqrt(n) in U.
        EXPECT_LT(worst, 2.0e-5 * std::sqrt(static_cast<double>(n)) + 1.0e-6) << n;
    }
}

// A pivot that vanishes in a later panel: a zero column stays exactly zero under the
// elimination, so step 70 (the sixth of the second panel) meets a zero pivot. The interchanges
// up to that step reach every column, the columns after the panel have the steps before it, and
// nothing after it is done, as in the column-by-column elimination.
TEST(LU_Decompose_Pivot, ZeroPivotInALaterPanel) {
    const int n = 150;
    Array<float, 2> a = Random_Matrix(n, 901u);
    for (int i = 1; i <= n; ++i) a(i, 70) = 0.0f;
    Array<float, 2> blocked = a, general = a;
    Array<int, 1> p1(n), p2(n);
    float s1 = 0.0f, s2 = 0.0f;
    bool singular1 = false, singular2 = false;
    quarnel::LU_Decompose_Pivot(blocked, s1, singular1, &p1);
    Plain_Matrix plain{&general};
    quarnel::LU_Decompose_Pivot(plain, s2, singular2, &p2);
    ASSERT_TRUE(singular1);
    ASSERT_TRUE(singular2);
    EXPECT_EQ(s1, s2);
    for (int j = 1; j <= 70; ++j) EXPECT_EQ(p1(j), p2(j)) << j;
    EXPECT_EQ(blocked(70, 70), 1.0e-20f);
    double worst = 0.0;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
            worst = std::max(worst, std::abs(static_cast<double>(blocked(i, j)) - general(i, j)));
    EXPECT_LT(worst, 1.0e-4);
}

namespace {

// Runs body once for each instruction-set path of the block products the processor has, and
// restores the widest.
template <class Body>
void For_Each_Vector_Path(Body body) {
    using quarnel::detail::Vector_Path;
    const int widest = static_cast<int>(quarnel::detail::Widest_Vector_Path());
    for (int path = 0; path <= widest; ++path) {
        quarnel::detail::Vector_Path_Limit = static_cast<Vector_Path>(path);
        body(path);
    }
    quarnel::detail::Vector_Path_Limit = Vector_Path::Avx512;
}

}  // namespace

// Every path (the x86-64 baseline, AVX2 with FMA, AVX-512, as far as the processor has them)
// gives the interchanges of the general form, its factors to rounding, and an inverse.
TEST(Invert_Matrix_LU, EveryVectorPathInverts) {
    For_Each_Vector_Path([](int path) {
        for (int n : {70, 161}) {
            const Array<float, 2> a = Random_Matrix(n, 700u + n);
            Array<float, 2> blocked = a, general = a;
            Array<int, 1> p1(n), p2(n);
            float s1 = 0.0f, s2 = 0.0f;
            bool singular1 = true, singular2 = true;
            quarnel::LU_Decompose_Pivot(blocked, s1, singular1, &p1);
            Plain_Matrix plain{&general};
            quarnel::LU_Decompose_Pivot(plain, s2, singular2, &p2);
            ASSERT_FALSE(singular1);
            double worst = 0.0;
            for (int j = 1; j <= n; ++j) {
                ASSERT_EQ(p1(j), p2(j)) << path << " " << n;
                for (int i = 1; i <= n; ++i)
                    worst = std::max(worst,
                                     std::abs(static_cast<double>(blocked(i, j)) - general(i, j)));
            }
            EXPECT_LT(worst, 1.0e-4) << path << " " << n;
            const Array<float, 2> b = Random_Matrix(n, 100u + n, 0.5f * n);
            Array<float, 2> inverse(n, n);
            bool singular = true;
            quarnel::Invert_Matrix_LU(b, inverse, singular);
            ASSERT_FALSE(singular);
            EXPECT_LT(Distance_From_Identity(b, inverse), 1.0e-5) << path << " " << n;
        }
    });
}
