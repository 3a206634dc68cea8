// The solution of the normal equations against an independent double-precision solve, the
// diagonal and pivot tests of singular matrices, the step within a trust radius, the damping of
// oscillating shifts and the shift test of convergence.

#include "engine/cycle/lsq_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lsq/lsq_minpack.h"

namespace {

using quarnel::Array;

// Cholesky solve of a symmetric positive definite system, in double precision.
std::vector<double> Cholesky_Solve(const Array<float, 2>& a, const Array<float, 1>& b, int n) {
    std::vector<double> L(static_cast<std::size_t>(n * n), 0.0), x(n);
    auto l = [&](int i, int j) -> double& { return L[static_cast<std::size_t>(i * n + j)]; };
    for (int j = 0; j < n; ++j) {
        double d = a(j + 1, j + 1);
        for (int k = 0; k < j; ++k) d -= l(j, k) * l(j, k);
        l(j, j) = std::sqrt(d);
        for (int i = j + 1; i < n; ++i) {
            double s = a(i + 1, j + 1);
            for (int k = 0; k < j; ++k) s -= l(i, k) * l(j, k);
            l(i, j) = s / l(j, j);
        }
    }
    for (int i = 0; i < n; ++i) {
        double s = b(i + 1);
        for (int k = 0; k < i; ++k) s -= l(i, k) * x[k];
        x[i] = s / l(i, i);
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = x[i];
        for (int k = i + 1; k < n; ++k) s -= l(k, i) * x[k];
        x[i] = s / l(i, i);
    }
    return x;
}

// J^T J of a random J with columns of very different scales, as the parameters of a refinement
// have (scale factors, coordinates, widths).
void Random_Normal_Matrix(int n, unsigned seed, Array<float, 2>& a, Array<float, 1>& b) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int rows = 3 * n;
    std::vector<double> J(static_cast<std::size_t>(rows * n));
    for (int j = 0; j < n; ++j) {
        const double scale = std::pow(10.0, 3.0 * u(gen));
        for (int i = 0; i < rows; ++i) J[static_cast<std::size_t>(i * n + j)] = u(gen) * scale;
    }
    a = Array<float, 2>(n, n);
    b = Array<float, 1>(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < rows; ++k)
                s +=
                    J[static_cast<std::size_t>(k * n + i)] * J[static_cast<std::size_t>(k * n + j)];
            a(i + 1, j + 1) = static_cast<float>(s);
        }
        b(i + 1) = static_cast<float>(u(gen) * std::sqrt(a(i + 1, i + 1)));
    }
    // Exactly symmetric in single precision, as the cycle's copy of the upper triangle makes it.
    engine::Symmetrise_Normal_Matrix(a, n);
}

struct Solve_Case {
    int n;
    unsigned seed;
};

class Solver_Random : public ::testing::TestWithParam<Solve_Case> {};

TEST_P(Solver_Random, SolutionAndInverseAgreeWithAnIndependentSolve) {
    const auto [n, seed] = GetParam();
    Array<float, 2> a, a0;
    Array<float, 1> b, b0;
    Random_Normal_Matrix(n, seed, a, b);
    a0 = a;
    b0 = b;
    const std::vector<double> x = Cholesky_Solve(a0, b0, n);
    float condition = 0.0f;
    ASSERT_EQ(engine::Invert_Normal_Matrix(a, b, n, condition), 0);
    EXPECT_GT(condition, 1.0f);
    for (int i = 1; i <= n; ++i) {
        // The diagonal scaling of the parameters leaves the relative error of each shift small.
        EXPECT_NEAR(b(i), x[i - 1], 1.0e-4 * std::fabs(x[i - 1]) + 1.0e-6) << "parameter " << i;
    }
    // The inverse: the scaled product a0 inv(a0) is the identity.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += double(a0(i, k)) * a(k, j);
            const double scale = std::sqrt(double(a0(i, i)) / a0(j, j));
            EXPECT_NEAR(s / scale, i == j ? 1.0 : 0.0, 2.0e-4) << i << "," << j;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Solver_Random,
                         ::testing::Values(Solve_Case{2, 1}, Solve_Case{5, 2}, Solve_Case{9, 5},
                                           Solve_Case{20, 3}, Solve_Case{49, 6}, Solve_Case{80, 4},
                                           Solve_Case{150, 7}),
                         [](const auto& info) {
                             return "Order" + std::to_string(info.param.n) + "Seed" +
                                    std::to_string(info.param.seed);
                         });

// A matrix whose largest element of each column lies off the diagonal, in rows that the
// elimination reaches in other blocks of its columns (a permutation of 120 with a small dense
// part): every pivot is a row exchange. The solution and the inverse against a Gaussian
// elimination of our own with partial pivoting, in double precision.
TEST(Solver, RowExchangesAcrossTheBlocksGiveTheSolutionAndTheInverse) {
    const int n = 120;
    std::mt19937 gen(77u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Array<float, 2> a(n, n);
    Array<float, 1> b(n);
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) a(i, j) = static_cast<float>(0.05 * u(gen));
        a((j * 37) % n + 1, j) += 1.0f + static_cast<float>(0.5 * u(gen));
        b(j) = static_cast<float>(u(gen));
    }
    const Array<float, 2> a0 = a;
    const Array<float, 1> b0 = b;
    std::vector<double> m(static_cast<std::size_t>(n * n)), x(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) m[static_cast<std::size_t>(i * n + j)] = a0(i + 1, j + 1);
        x[i] = b0(i + 1);
    }
    auto at = [&](int i, int j) -> double& { return m[static_cast<std::size_t>(i * n + j)]; };
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(p, k))) p = i;
        for (int j = 0; j < n; ++j) std::swap(at(k, j), at(p, j));
        std::swap(x[k], x[p]);
        for (int i = k + 1; i < n; ++i) {
            const double f = at(i, k) / at(k, k);
            for (int j = k; j < n; ++j) at(i, j) -= f * at(k, j);
            x[i] -= f * x[k];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) x[i] -= at(i, j) * x[j];
        x[i] /= at(i, i);
    }
    float condition = 0.0f;
    ASSERT_EQ(engine::Invert_Normal_Matrix(a, b, n, condition), 0);
    for (int i = 1; i <= n; ++i)
        EXPECT_NEAR(b(i), x[i - 1], 1.0e-5 * std::fabs(x[i - 1]) + 1.0e-6) << i;
    double norm = 0.0, column_norm = 0.0;
    for (int i = 1; i <= n; ++i) {
        double row = 0.0, column = 0.0;
        for (int j = 1; j <= n; ++j) {
            row += std::fabs(a0(i, j));
            column += std::fabs(a(j, i));
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += double(a0(i, k)) * a(k, j);
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1.0e-5) << i << "," << j;
        }
        norm = std::max(norm, row);
        column_norm = std::max(column_norm, column);
    }
    EXPECT_NEAR(condition, norm * column_norm, 1.0e-5 * norm * column_norm);
}

// The cycles solve the leading n x n block of the job's normal matrix, whose columns lie further
// apart: the same solution and inverse as of the block alone, and nothing outside it touched.
TEST(Solver, LeadingBlockOfALargerMatrixIsSolvedAlone) {
    const int n = 10;
    Array<float, 2> small, large(16, 16);
    Array<float, 1> b_small, b_large(16);
    Random_Normal_Matrix(n, 9u, small, b_small);
    for (int j = 1; j <= 16; ++j) {
        b_large(j) = 7.0f;
        for (int i = 1; i <= 16; ++i) large(i, j) = i <= n && j <= n ? small(i, j) : -3.0f;
    }
    for (int i = 1; i <= n; ++i) b_large(i) = b_small(i);
    float c_small = 0.0f, c_large = 0.0f;
    ASSERT_EQ(engine::Invert_Normal_Matrix(small, b_small, n, c_small), 0);
    ASSERT_EQ(engine::Invert_Normal_Matrix(large, b_large, n, c_large), 0);
    EXPECT_EQ(c_large, c_small);
    for (int j = 1; j <= 16; ++j) {
        EXPECT_EQ(b_large(j), j <= n ? b_small(j) : 7.0f) << j;
        for (int i = 1; i <= 16; ++i)
            EXPECT_EQ(large(i, j), i <= n && j <= n ? small(i, j) : -3.0f) << i << "," << j;
    }
}

TEST(Solver, IllConditionedHilbertMatrixIsSolvedInDoublePrecision) {
    // The Hilbert matrix of order 6 (condition about 1.5e7) with the right-hand side of x = 1.
    const int n = 6;
    Array<float, 2> a(n, n);
    Array<float, 1> b(n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) a(i, j) = 1.0f / static_cast<float>(i + j - 1);
    }
    for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int j = 1; j <= n; ++j) s += a(i, j);
        b(i) = static_cast<float>(s);
    }
    const std::vector<double> x = Cholesky_Solve(a, b, n);
    float condition = 0.0f;
    ASSERT_EQ(engine::Invert_Normal_Matrix(a, b, n, condition), 0);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(b(i), x[i - 1], 1.0e-5 * std::fabs(x[i - 1]));
    EXPECT_GT(condition, 1.0e6f);
}

TEST(Solver, OneParameterIsItsReciprocal) {
    Array<float, 2> a(1, 1);
    Array<float, 1> b(1);
    a(1, 1) = 4.0f;
    b(1) = 2.0f;
    float condition = 0.0f;
    ASSERT_EQ(engine::Invert_Normal_Matrix(a, b, 1, condition), 0);
    EXPECT_FLOAT_EQ(a(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(b(1), 0.5f);
    EXPECT_FLOAT_EQ(condition, 1.0f);
    EXPECT_EQ(engine::Invert_Normal_Matrix(a, b, 0, condition), 0);
    EXPECT_FLOAT_EQ(condition, 0.0f);
}

TEST(Solver, DependentParametersGiveATinyPivotAndLeaveTheSystemAlone) {
    // Parameters 2 and 3 have the same derivatives everywhere: the matrix is singular although
    // its diagonal is not.
    const int n = 3;
    Array<float, 2> a(n, n);
    Array<float, 1> b(n);
    const float m[3][3] = {{4, 1, 1}, {1, 2, 2}, {1, 2, 2}};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a(i + 1, j + 1) = m[i][j];
    b(1) = 1, b(2) = 2, b(3) = 3;
    EXPECT_EQ(engine::First_Singular_Diagonal(a, n), 0);
    float condition = 0.0f;
    EXPECT_EQ(engine::Invert_Normal_Matrix(a, b, n, condition), 3);
    EXPECT_FLOAT_EQ(a(2, 3), 2.0f);
    EXPECT_FLOAT_EQ(b(3), 3.0f);
}

TEST(Solver, TheFirstDiagonalBelowTheFloorNamesTheParameter) {
    Array<float, 2> a(4, 4);
    a(1, 1) = 1.0f;
    a(2, 2) = 1.0e-31f;
    a(3, 3) = -1.0f;
    a(4, 4) = 0.0f;
    EXPECT_EQ(engine::First_Singular_Diagonal(a, 4), 2);
    a(2, 2) = 1.0e-30f;
    EXPECT_EQ(engine::First_Singular_Diagonal(a, 4), 3);
}

struct Damping_Case {
    float previous, shift;
    float applied, previous_after;
};

TEST(Solver, OscillatingShiftsAreHalved) {
    const Damping_Case cases[] = {
        {1.0f, 2.0f, 2.0f, 2.0f},       // same sign: applied in full
        {1.0f, -0.75f, -0.375f, 1.0f},  // flips at exactly 0.75 of the previous: halved
        {1.0f, -0.7f, -0.7f, -0.7f},    // flips at a smaller size: applied
        {0.0f, -1.0f, -1.0f, -1.0f},    // no previous shift: nothing to oscillate about
        {0.0f, 1.0f, 1.0f, 1.0f},
        {-1.0f, 0.0f, 0.0f, 0.0f},   // a zero shift is positive and smaller: applied
        {-2.0f, 1.6f, 0.8f, -2.0f},  // flips at 0.8: halved
    };
    for (const Damping_Case& c : cases) {
        Array<float, 1> vx(1), previous(1);
        vx(1) = c.shift;
        previous(1) = c.previous;
        engine::Damp_Oscillating_Shifts(vx, previous, 1);
        EXPECT_FLOAT_EQ(vx(1), c.applied) << c.previous << " -> " << c.shift;
        EXPECT_FLOAT_EQ(previous(1), c.previous_after) << c.previous << " -> " << c.shift;
    }
}

TEST(Solver, ConvergenceRatioIsTheShiftOverEpsTimesSigma) {
    Array<float, 2> a(3, 3);
    Array<float, 1> vx(3);
    a(1, 1) = 4.0f, a(2, 2) = 0.01f, a(3, 3) = -0.01f;  // a negative variance counts by its size
    vx(1) = 0.1f, vx(2) = -0.03f, vx(3) = 0.03f;
    // eps 0.1: sigmas 2, 0.1, 0.1 -> ratios 0.5, -3, 3; the first largest wins.
    engine::Shift_Ratio r = engine::Largest_Shift_Ratio(a, vx, 3, 0.1f);
    EXPECT_EQ(r.parameter, 2);
    EXPECT_NEAR(r.ratio, -3.0f, 1.0e-5f);
    vx(2) = 0.001f, vx(3) = 0.0f;
    r = engine::Largest_Shift_Ratio(a, vx, 3, 0.1f);
    EXPECT_EQ(r.parameter, 1);
    EXPECT_LE(std::fabs(r.ratio), 1.0f);
    // eps 0: every ratio takes the floor 1e-7, so only zero shifts converge.
    r = engine::Largest_Shift_Ratio(a, vx, 3, 0.0f);
    EXPECT_NEAR(r.ratio, 0.1f / 1.0e-7f, 1.0f);
    for (int j = 1; j <= 3; ++j) vx(j) = 0.0f;
    EXPECT_FLOAT_EQ(engine::Largest_Shift_Ratio(a, vx, 3, 0.0f).ratio, 0.0f);
    EXPECT_EQ(engine::Largest_Shift_Ratio(a, vx, 0, 0.1f).parameter, 0);
}

// The step within a trust radius of the normal equations N s = g of a least-squares problem
// J s ~ r (N = J^T J, g = J^T r; columns on scales a thousandfold apart), against the equations
// that define it and against the library's iteration run from the Householder factor of J itself
// (Q^T r formed from the reflections): within 1.1 of the radius the Gauss-Newton step (factor 0,
// N s = g); beyond it the step of (N + lambda D^2) s = g with lambda > 0 whose scaled length lies
// within a tenth of the radius, the same step and factor as the iteration on J gives.
TEST(Trust_Region, StepSolvesTheDampedEquationsAsTheLibrarysIterationOnTheJacobian) {
    constexpr int m = 40, n = 5;
    std::mt19937 random(20270101);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double column_scale[n] = {1.0, 30.0, 0.03, 1000.0, 3.0};
    std::vector<double> J(m * n), r(m);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) J[j * m + i] = column_scale[j] * (u(random) + (i == j ? 2 : 0));
    for (double& x : r) x = u(random);
    std::vector<float> normal(n * n), g(n);
    std::vector<double> d(n);
    for (int a = 0; a < n; ++a) {
        double ga = 0.0;
        for (int i = 0; i < m; ++i) ga += J[a * m + i] * r[i];
        g[a] = static_cast<float>(ga);
        for (int b = 0; b < n; ++b) {
            double sum = 0.0;
            for (int i = 0; i < m; ++i) sum += J[a * m + i] * J[b * m + i];
            normal[b * n + a] = static_cast<float>(sum);
        }
        d[a] = std::sqrt(static_cast<double>(normal[a * n + a]));
    }
    // Householder QR of J in double precision: R and Q^T r.
    std::vector<double> A = J, qtr = r;
    for (int k = 0; k < n; ++k) {
        double norm = 0.0;
        for (int i = k; i < m; ++i) norm += A[k * m + i] * A[k * m + i];
        norm = std::copysign(std::sqrt(norm), A[k * m + k]);
        std::vector<double> v(m, 0.0);
        for (int i = k; i < m; ++i) v[i] = A[k * m + i];
        v[k] += norm;
        double vv = 0.0;
        for (int i = k; i < m; ++i) vv += v[i] * v[i];
        const auto reflect = [&](double* col) {
            double dot = 0.0;
            for (int i = k; i < m; ++i) dot += v[i] * col[i];
            for (int i = k; i < m; ++i) col[i] -= 2.0 * dot / vv * v[i];
        };
        for (int j = k; j < n; ++j) reflect(&A[j * m]);
        reflect(qtr.data());
    }
    const auto library_step = [&](double radius, double& par) {
        Array<double, 2> R(n, n);
        Array<double, 1> diag(n), qtb(n), x(n), sdiag(n);
        Array<int, 1> ipvt(n);
        for (int j = 1; j <= n; ++j) {
            for (int i = 1; i <= j; ++i) R(i, j) = A[(j - 1) * m + (i - 1)];
            diag(j) = d[j - 1];
            qtb(j) = qtr[j - 1];
            ipvt(j) = j;
        }
        quarnel::Lmpar(n, R, ipvt, diag, qtb, radius, par, x, sdiag);
        return std::vector<double>(x.data(), x.data() + n);
    };
    std::vector<double> gauss_newton;
    double lambda = 0.0;
    ASSERT_TRUE(engine::Trust_Region_Step(normal, g, d, n, 0.0, lambda, gauss_newton));
    EXPECT_EQ(lambda, 0.0);
    double length = 0.0;
    for (int j = 0; j < n; ++j) length += d[j] * d[j] * gauss_newton[j] * gauss_newton[j];
    length = std::sqrt(length);
    for (const double part : {0.0, 2.0, 1.05, 0.5, 0.1, 0.01}) {
        SCOPED_TRACE(part);
        const double radius = part * length;
        std::vector<double> s;
        double factor = 0.0;
        ASSERT_TRUE(engine::Trust_Region_Step(normal, g, d, n, radius, factor, s));
        double scaled = 0.0;
        for (int j = 0; j < n; ++j) scaled += d[j] * d[j] * s[j] * s[j];
        scaled = std::sqrt(scaled);
        if (part == 0.0 || part >= 1.0 / 1.1) {
            EXPECT_EQ(factor, 0.0);
        } else {
            EXPECT_GT(factor, 0.0);
            EXPECT_NEAR(scaled, radius, 0.1 * radius);
        }
        // (N + lambda D^2) s = g, each row to 1e-5 of |g| + the size of its terms.
        for (int a = 0; a < n; ++a) {
            double row = factor * d[a] * d[a] * s[a], size = std::fabs(row);
            for (int b = 0; b < n; ++b) {
                row += static_cast<double>(normal[b * n + a]) * s[b];
                size += std::fabs(static_cast<double>(normal[b * n + a]) * s[b]);
            }
            EXPECT_NEAR(row, g[a], 1.0e-5 * (size + std::fabs(g[a]))) << a;
        }
        // The iteration on J, from the same first factor.
        double par = 0.0;
        const std::vector<double> x =
            library_step(part == 0.0 ? std::numeric_limits<double>::infinity() : radius, par);
        EXPECT_NEAR(par, factor, 1.0e-4 * factor + 1.0e-12);
        for (int j = 0; j < n; ++j) EXPECT_NEAR(s[j] * d[j], x[j] * d[j], 1.0e-4 * length) << j;
    }
}

}  // namespace
