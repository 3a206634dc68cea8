// The MINPACK core: factorisation, damped solve and step against the normal equations they
// stand for, the forward-difference Jacobian against analytic derivatives, and the
// minimisers' termination rules.
#include "lsq/lsq_minpack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarnel {
namespace {

// Residuals of Rosenbrock's function, 10 (x2 - x1^2) and 1 - x1, with their Jacobian.
void Rosenbrock(int, int, Array<float, 1>& x, Array<float, 1>& f, Array<float, 2>& j, int& iflag) {
    // iflag picks the work: 1 fills f, 2 fills j. With any other value neither array is touched,
    // so a caller may pass an empty one for the part it does not ask for. At (-1.2, 1) f is (-4.4,
    // 2.2); at (1, 1) both residuals are exactly 0.
    if (iflag == 1) {
        f(1) = 10.0f * (x(2) - x(1) * x(1));
        f(2) = 1.0f - x(1);
    } else if (iflag == 2) {
        j(1, 1) = -20.0f * x(1);
        j(1, 2) = 10.0f;
        j(2, 1) = -1.0f;
        j(2, 2) = 0.0f;
    }
}

void Rosenbrock_Fwd(int m, int n, Array<float, 1>& x, Array<float, 1>& f, int& iflag) {
    Array<float, 2> unused;
    // Any nonzero request is mapped to 1, since a 2 passed through would make Rosenbrock write
    // into the empty Jacobian. The local copy also leaves the caller's iflag unchanged; 0 stays 0
    // and evaluates nothing.
    int one = iflag == 0 ? 0 : 1;
    Rosenbrock(m, n, x, f, unused, one);
}

// A 6 x 4 matrix with an oblique spread of values and a zero second column.
Array<float, 2> Test_Matrix() {
    const float v[6][4] = {{2.0f, 0.0f, -1.5f, 0.25f}, {0.5f, 0.0f, 3.0f, -2.0f},
                           {-1.0f, 0.0f, 0.75f, 1.0f}, {4.0f, 0.0f, -0.5f, 0.5f},
                           {1.25f, 0.0f, 2.0f, -3.5f}, {-0.75f, 0.0f, 1.0f, 2.25f}};
    Array<float, 2> a(6, 4);
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 4; ++j) a(i, j) = v[i - 1][j - 1];
    return a;
}

// Q^T b from the Householder vectors that Qrfac leaves below the diagonal of a, as the
// minimisers form it.
std::vector<double> Apply_Qt(const Array<float, 2>& a, int n, std::vector<double> b) {
    const int m = a.rows();
    // Each reflector is I - u u^T / u(j), with u in rows j to m of column j. They must be applied
    // in ascending j, the order in which the factorisation made them. b is taken by value, so the
    // caller's right-hand side survives.
    for (int j = 1; j <= n; ++j) {
        // A zero diagonal marks a column without a reflector; skipping it also avoids the division
        // by zero below.
        if (a(j, j) == 0.0f) continue;
        double s = 0.0;
        for (int i = j; i <= m; ++i) s += a(i, j) * b[static_cast<std::size_t>(i - 1)];
        const double t = -s / a(j, j);
        for (int i = j; i <= m; ++i) b[static_cast<std::size_t>(i - 1)] += t * a(i, j);
    }
    return b;
}

TEST(Qrfac, Pivots_The_Zero_Column_Last_And_Factors_The_Gram_Matrix) {
    const Array<float, 2> a0 = Test_Matrix();
    // Qrfac overwrites its matrix, so a0 is kept for the comparisons.
    Array<float, 2> a = a0;
    Array<int, 1> ipvt;
    Array<float, 1> rdiag, acnorm;
    Qrfac(6, 4, a, true, ipvt, rdiag, acnorm);
    // ipvt(k) is the original column that ended up in place k. Pivoting takes the largest
    // remaining norm first, so the zero column 2 comes last, and its diagonal is exactly 0 because
    // reflections leave zeros alone.
    EXPECT_EQ(ipvt(4), 2);
    EXPECT_EQ(rdiag(4), 0.0f);
    for (int j = 1; j <= 4; ++j) {
        double norm = 0.0;
        for (int i = 1; i <= 6; ++i) norm += double(a0(i, j)) * a0(i, j);
        // acnorm follows the original column order, not the pivoted one: acnorm(1) is
        // sqrt(23.375), about 4.835, for column 1 of a0.
        EXPECT_NEAR(acnorm(j), std::sqrt(norm), 1.0e-5);
    }
    // Magnitudes are compared because the diagonal entries may be negative.
    EXPECT_GE(std::abs(rdiag(1)), std::abs(rdiag(2)));
    EXPECT_GE(std::abs(rdiag(2)), std::abs(rdiag(3)));
    // R^T R = (A P)^T (A P), R being the upper triangle with rdiag on its diagonal.
    auto r = [&](int i, int j) { return i == j ? rdiag(j) : (i < j ? a(i, j) : 0.0f); };
    for (int p = 1; p <= 4; ++p) {
        for (int q = 1; q <= 4; ++q) {
            double rtr = 0.0, ata = 0.0;
            for (int k = 1; k <= 4; ++k) rtr += double(r(k, p)) * r(k, q);
            for (int i = 1; i <= 6; ++i) ata += double(a0(i, ipvt(p))) * a0(i, ipvt(q));
            // Comparing Gram matrices needs no explicit Q and does not depend on the signs of R's
            // rows. The added 1 keeps the tolerance above zero for products with the zero column;
            // for the entry 23.375 it allows about 4.9e-4.
            EXPECT_NEAR(rtr, ata, 2.0e-5 * (1.0 + std::abs(ata))) << p << "," << q;
        }
    }
}

// The factor of a full-rank 5 x 3 matrix with Q^T b, ready for the damped solves.
struct Damped_Setup {
    Array<float, 2> a0 = Array<float, 2>(5, 3), r = Array<float, 2>(3, 3);
    Array<int, 1> ipvt;
    Array<float, 1> qtb = Array<float, 1>(3), diag = Array<float, 1>(3);
    std::vector<double> b{1.5, -0.5, 2.25, 0.75, -1.25};

    Damped_Setup() {
        const float v[5][3] = {{1.0f, 2.0f, -0.5f},
                               {0.25f, -1.0f, 1.5f},
                               {3.0f, 0.5f, 0.75f},
                               {-2.0f, 1.25f, 1.0f},
                               {0.5f, 0.0f, -2.5f}};
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 3; ++j) a0(i, j) = v[i - 1][j - 1];
        Array<float, 2> a = a0;
        Array<float, 1> rdiag, acnorm;
        Qrfac(5, 3, a, true, ipvt, rdiag, acnorm);
        const std::vector<double> qb = Apply_Qt(a, 3, b);
        for (int j = 1; j <= 3; ++j) {
            // Only the first 3 of the 5 elements enter the triangular solve; the other two belong
            // to the part of b that no x can fit.
            qtb(j) = static_cast<float>(qb[static_cast<std::size_t>(j - 1)]);
            // R is gathered from two places, the diagonal from rdiag and the rest from above a's
            // diagonal. The Householder vectors stored on and below that diagonal must not leak
            // into r.
            for (int i = 1; i <= 3; ++i) r(i, j) = i == j ? rdiag(j) : (i < j ? a(i, j) : 0.0f);
        }
        // diag is indexed by original parameter, like x, and not by pivoted column. The unequal
        // values would expose a solver that mixed up the two orders.
        diag(1) = 0.5f;
        diag(2) = 2.0f;
        diag(3) = 1.25f;
    }

    // Largest element of (A^T A + par D^2) x - A^T b, relative to |A^T b|.
    double Normal_Equation_Defect(const Array<float, 1>& x, double par) const {
        double worst = 0.0, scale = 0.0;
        for (int p = 1; p <= 3; ++p) {
            // Works from a0, b and diag alone, without the factor or ipvt, so an x left in pivoted
            // order would show up as a defect.
            double lhs = par * diag(p) * diag(p) * x(p), rhs = 0.0;
            for (int i = 1; i <= 5; ++i) {
                double ax = 0.0;
                for (int q = 1; q <= 3; ++q) ax += double(a0(i, q)) * x(q);
                lhs += a0(i, p) * ax;
                rhs += a0(i, p) * b[static_cast<std::size_t>(i - 1)];
            }
            worst = std::max(worst, std::abs(lhs - rhs));
            scale = std::max(scale, std::abs(rhs));
        }
        // A^T b is (6, 5.5625, 4.0625) here, so scale is 6 and a limit of 1e-5 allows an absolute
        // error of 6e-5.
        return worst / scale;
    }
};

TEST(Qrsolv, Solves_The_Damped_Normal_Equations) {
    Damped_Setup s;
    Array<float, 1> x, sdiag;
    // Qrsolv takes D itself and has no separate parameter, hence par = 1 in the check.
    Qrsolv(3, s.r, s.ipvt, s.diag, s.qtb, x, sdiag);
    EXPECT_LT(s.Normal_Equation_Defect(x, 1.0), 1.0e-5);
}

TEST(Lmpar, Step_Meets_The_Bound_And_Solves_The_Damped_System) {
    Damped_Setup s;
    Array<float, 1> x, sdiag;
    // The Gauss-Newton step, for a bound half its scaled length.
    Array<float, 1> zero(3);
    // Each solve gets a fresh copy of the factor, because the solvers use r as working storage.
    Array<float, 2> r = s.r;
    // A zero diagonal removes the damping and leaves the plain least-squares solution.
    Qrsolv(3, r, s.ipvt, zero, s.qtb, x, sdiag);
    double dx = 0.0;
    for (int j = 1; j <= 3; ++j) dx += double(s.diag(j) * x(j)) * (s.diag(j) * x(j));
    const float delta = static_cast<float>(0.5 * std::sqrt(dx));
    float par = 0.0f;
    r = s.r;
    Lmpar(3, r, s.ipvt, s.diag, s.qtb, delta, par, x, sdiag);
    // The undamped step is twice as long as the bound, so only a positive parameter can shorten it
    // enough.
    EXPECT_GT(par, 0.0f);
    double dnorm = 0.0;
    for (int j = 1; j <= 3; ++j) dnorm += double(s.diag(j) * x(j)) * (s.diag(j) * x(j));
    // Lmpar stops once the scaled length is within 10% of delta, so an exact match cannot be asked
    // for.
    EXPECT_LE(std::abs(std::sqrt(dnorm) - delta), 0.1 * delta);
    EXPECT_LT(s.Normal_Equation_Defect(x, par), 1.0e-4);
    // A bound beyond the Gauss-Newton step takes that step with parameter 0.
    par = 1.0f;
    r = s.r;
    // delta is half the Gauss-Newton length, so 4 delta is twice that length and the step fits
    // inside. Starting par at 1 shows that Lmpar resets it.
    Lmpar(3, r, s.ipvt, s.diag, s.qtb, 4.0f * delta, par, x, sdiag);
    EXPECT_EQ(par, 0.0f);
    EXPECT_LT(s.Normal_Equation_Defect(x, 0.0), 1.0e-5);
}

TEST(Fdjac2, Matches_Analytic_Derivatives_And_Steps_From_Zero_By_Eps) {
    const std::vector<float> t{0.5f, 1.0f, 1.5f, 2.5f};
    std::vector<float> seen_x1;
    const LM_Model_Fwd model = [&](int m, int, Array<float, 1>& x, Array<float, 1>& f, int&) {
        seen_x1.push_back(x(1));
        for (int i = 1; i <= m; ++i)
            f(i) = x(1) * t[static_cast<std::size_t>(i - 1)] +
                   std::exp(x(2) * t[static_cast<std::size_t>(i - 1)]);
    };
    Array<float, 1> x{0.0f, 0.3f}, fvec(4);
    int iflag = 1;
    model(4, 2, x, fvec, iflag);
    // Drops the base-point call, leaving only the points that Fdjac2 itself visits.
    seen_x1.clear();
    Array<float, 2> fjac;
    // The counts are shared globals; clearing this one shows that the 2 below was set by this
    // call.
    LM_Free_Count = 0;
    Fdjac2(model, 4, 2, x, fvec, fjac, iflag, 0.0f);
    EXPECT_EQ(LM_Free_Count, 2);
    EXPECT_EQ(LM_Obs_Count, 4);
    // One evaluation per parameter: the base residuals come from fvec and are not computed again.
    ASSERT_EQ(seen_x1.size(), 2u);
    // The step is eps |x|, which would vanish at x = 0, so eps itself (about 3.45e-4) is used
    // there. For x2 = 0.3 the step is about 1.04e-4.
    EXPECT_EQ(seen_x1[0], std::sqrt(1.1920929e-7f));  // x1 = 0 steps by eps itself
    for (int i = 1; i <= 4; ++i) {
        const float ti = t[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(fjac(i, 1), ti, 2.0e-3 * ti);
        const float d2 = ti * std::exp(0.3f * ti);
        EXPECT_NEAR(fjac(i, 2), d2, 2.0e-3 * d2);
    }
    // Exact equality holds only if the saved value is put back; subtracting the step again could
    // leave a rounding error.
    EXPECT_EQ(x(1), 0.0f);
    EXPECT_EQ(x(2), 0.3f);
}

TEST(Fdjac2, A_Stopping_Model_Leaves_X_As_It_Was) {
    int calls = 0;
    const LM_Model_Fwd model = [&](int m, int, Array<float, 1>&, Array<float, 1>& f, int& iflag) {
        for (int i = 1; i <= m; ++i) f(i) = 1.0f;
        // The second call comes while x(2) is displaced, so the stop tests that the parameter is
        // restored before Fdjac2 returns.
        if (++calls == 2) iflag = -3;
    };
    Array<float, 1> x{1.5f, -2.0f, 4.0f}, fvec(3);
    Array<float, 2> fjac;
    int iflag = 2;
    Fdjac2(model, 3, 3, x, fvec, fjac, iflag, 0.0f);
    EXPECT_EQ(iflag, -3);
    // The third column is not attempted after the stop.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(x(1), 1.5f);
    EXPECT_EQ(x(2), -2.0f);
    EXPECT_EQ(x(3), 4.0f);
}

TEST(Lmder, Termination_Rules) {
    Array<float, 1> fvec;
    Array<float, 2> fjac;
    Array<int, 1> ipvt;
    int info = 0, nfev = 0, njev = 0;
    // maxfev 1: the starting evaluation reaches the limit, the first trial ends the fit.
    Array<float, 1> x{-1.2f, 1.0f};
    Lmder(Rosenbrock, 2, 2, x, fvec, fjac, 1.0e-6f, 1.0e-6f, 0.0f, 1, 1, 100.0f, 0, info, nfev,
          njev, ipvt);
    EXPECT_EQ(info, 5);
    // The limit is tested after a trial step, not before it, so nfev can end one above maxfev.
    EXPECT_EQ(nfev, 2);
    EXPECT_EQ(njev, 1);
    // A zero residual vector at the start: gradient 0, info 4 after the first Jacobian.
    x = Array<float, 1>{1.0f, 1.0f};
    Lmder(Rosenbrock, 2, 2, x, fvec, fjac, 1.0e-6f, 1.0e-6f, 0.0f, 100, 1, 100.0f, 0, info, nfev,
          njev, ipvt);
    EXPECT_EQ(info, 4);
    EXPECT_EQ(nfev, 1);
    EXPECT_EQ(njev, 1);
    // Improper input evaluates nothing but the closing print request.
    int prints = 0, others = 0;
    const LM_Model_Der counting = [&](int, int, Array<float, 1>&, Array<float, 1>&,
                                      Array<float, 2>&,
                                      int& iflag) { (iflag == 0 ? prints : others)++; };
    for (const float tol : {-1.0f, 1.0e-6f}) {
        prints = others = 0;
        // Each pass has one fault: a negative tolerance with maxfev 100, then a valid tolerance
        // with maxfev 0. nprint = 1 enables the closing call with iflag 0.
        Lmder(counting, 2, 2, x, fvec, fjac, tol, 1.0e-6f, 0.0f, tol < 0 ? 100 : 0, 1, 100.0f, 1,
              info, nfev, njev, ipvt);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(prints, 1);
        EXPECT_EQ(others, 0);
        EXPECT_EQ(nfev + njev, 0);
    }
}

TEST(Lmder, Model_Stop_Returns_Its_Flag_With_The_Last_Accepted_Point) {
    int calls = 0;
    const LM_Model_Der model = [&](int m, int n, Array<float, 1>& x, Array<float, 1>& f,
                                   Array<float, 2>& j, int& iflag) {
        Rosenbrock(m, n, x, f, j, iflag);
        // Only residual requests are counted, so the stop falls on the second trial step whatever
        // Jacobian calls lie between.
        if (iflag == 1 && ++calls == 3) iflag = -7;
    };
    Array<float, 1> x{-1.2f, 1.0f}, fvec;
    Array<float, 2> fjac;
    Array<int, 1> ipvt;
    int info = 0, nfev = 0, njev = 0;
    Lmder(model, 2, 2, x, fvec, fjac, 1.0e-6f, 1.0e-6f, 0.0f, 100, 1, 100.0f, 0, info, nfev, njev,
          ipvt);
    EXPECT_EQ(info, -7);
    // The evaluation that asked for the stop is counted too.
    EXPECT_EQ(nfev, 3);
    // fvec belongs to x: the residuals of the point returned.
    Array<float, 1> f(2);
    Array<float, 2> unused;
    int one = 1;
    Rosenbrock(2, 2, x, f, unused, one);
    // Equality can be exact because the same single-precision function is evaluated at the same x.
    // Residuals left over from the rejected or interrupted trial would differ.
    EXPECT_EQ(f(1), fvec(1));
    EXPECT_EQ(f(2), fvec(2));
}

TEST(Simplified_Drivers, Agree_With_The_Full_Ones) {
    Array<float, 1> fvec, fvec1;
    Array<float, 2> fjac, fjac1;
    Array<int, 1> ipvt;
    int info = 0, info1 = 0, nfev = 0, njev = 0;
    Array<float, 1> x{-1.2f, 1.0f}, x1 = x;
    // The limit 300 is 100 (n + 1) for n = 2, as the simplified driver sets it; the
    // forward-difference pair below uses 200 (n + 1) = 600.
    Lmder(Rosenbrock, 2, 2, x, fvec, fjac, 1.0e-6f, 1.0e-6f, 0.0f, 300, 1, 100.0f, 0, info, nfev,
          njev, ipvt);
    Lmder1(Rosenbrock, 2, 2, x1, fvec1, fjac1, 1.0e-6f, 0, info1, ipvt);
    // The simplified drivers report info 8 as 4; other codes pass through unchanged.
    EXPECT_EQ(info1, info == 8 ? 4 : info);
    EXPECT_EQ(x1(1), x(1));
    EXPECT_EQ(x1(2), x(2));
    EXPECT_NEAR(x(1), 1.0f, 1.0e-5f);
    EXPECT_NEAR(x(2), 1.0f, 1.0e-5f);

    x = Array<float, 1>{-1.2f, 1.0f};
    // Both runs must restart from the same point, since the fits above overwrote x and x1.
    x1 = x;
    Lmdif(Rosenbrock_Fwd, 2, 2, x, fvec, 1.0e-6f, 1.0e-6f, 0.0f, 600, 0.0f, 1, 100.0f, 0, info,
          nfev, fjac, ipvt);
    Lmdif1(Rosenbrock_Fwd, 2, 2, x1, fvec1, 1.0e-6f, 0, info1, ipvt);
    EXPECT_EQ(info1, info == 8 ? 4 : info);
    EXPECT_EQ(x1(1), x(1));
    EXPECT_EQ(x1(2), x(2));
    EXPECT_NEAR(x(1), 1.0f, 1.0e-4f);
    // Improper input: info 0 and nothing evaluated.
    Lmdif1(Rosenbrock_Fwd, 1, 2, x1, fvec1, 1.0e-6f, 0, info1, ipvt);
    // One residual for two parameters, m < n, is what makes the input improper.
    EXPECT_EQ(info1, 0);
}

}  // namespace
}  // namespace quarnel
