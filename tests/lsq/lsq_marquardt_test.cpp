// Marquardt cycles and the cycle fits: one cycle against the closed-form weighted straight
// line, the trial and failure rules, and whole fits of a Gaussian peak on a background against
// the Levenberg-Marquardt driver.
#include "lsq/lsq_marquardt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lsq/lsq_drivers.h"
#include "lsq/lsq_test_support.h"

namespace quarnel {
namespace {

using lsq_test::Listing;

// y = a1 + a2 x with uneven weights over x = 0..9; closed-form solution and deviations.
struct Line {
    // The arrays count from 1 to match the lsq code, so x(1) is 0 and x(10) is 9. yc receives the
    // calculated values of whichever cycle is run on the line.
    Array<float, 1> x = Array<float, 1>(10), y = Array<float, 1>(10), w = Array<float, 1>(10),
                    yc = Array<float, 1>(10);
    // a1 and a2 are the intercept and slope at the weighted minimum, s1 and s2 their deviations.
    // They are kept in double so that their rounding stays well below the 1e-4 relative tolerance
    // of the tests.
    double a1 = 0, a2 = 0, s1 = 0, s2 = 0, chi2_at_start = 0;
    Line() {
        const float yv[10] = {1.2f, 2.9f, 5.3f, 6.8f, 9.4f, 10.7f, 13.1f, 15.2f, 16.6f, 19.3f};
        double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
        for (int i = 1; i <= 10; ++i) {
            x(i) = static_cast<float>(i - 1);
            y(i) = yv[i - 1];
            // The weights fall from 1/0.6 = 1.667 at the first point to 1/1.5 = 0.667 at the last,
            // so a cycle that ignored them would land on a different line.
            w(i) = 1.0f / (0.5f + 0.1f * static_cast<float>(i));
            s += w(i);
            sx += w(i) * x(i);
            sxx += double(w(i)) * x(i) * x(i);
            sy += w(i) * y(i);
            sxy += double(w(i)) * x(i) * y(i);
            chi2_at_start += w(i) * std::pow(y(i) - 1.0 - 1.5 * x(i), 2);  // at (1, 1.5)
        }
        // The normal matrix is [[s, sx], [sx, sxx]] and its inverse is [[sxx, -sx], [-sx, s]] /
        // det. The two diagonal elements of that inverse are the variances, hence the roots taken
        // for s1 and s2 below.
        const double det = s * sxx - sx * sx;
        a1 = (sxx * sy - sx * sxy) / det;
        a2 = (s * sxy - sx * sy) / det;
        s1 = std::sqrt(sxx / det);
        s2 = std::sqrt(s / det);
        // 8 is 10 observations less 2 free parameters, which makes this a reduced chi2. It has to
        // agree with the nfree set in Two_Free, or the comparison at lambda 0 fails.
        chi2_at_start /= 8;
    }
};

// A null der asks for the value alone; otherwise the derivatives go in by parameter number. Since
// the model is linear in a, one undamped step from any start reaches the minimum.
void Line_Model(int, float xv, float& yv, const Array<float, 1>& a, Array<float, 1>* der) {
    yv = a(1) + a(2) * xv;
    if (der != nullptr) {
        (*der)(1) = 1.0f;
        (*der)(2) = xv;
    }
}

// A direct call of Marquardt_Cycle takes the number of free parameters from the conditions, so it
// is set by hand here. The whole fits further down leave nfree alone and check the value they get
// back.
LM_Conditions Two_Free() {
    LM_Conditions c;
    c.nfree = 2;
    return c;
}

TEST(Marquardt_Cycle, A_Small_Lambda_Takes_The_Least_Squares_Step) {
    Line p;
    Array<float, 1> a(LM_Max_Params), sa(LM_Max_Params);
    a(1) = 1.0f;
    a(2) = 1.5f;
    // In float, 1 + 1e-15 is exactly 1, so damping of this size has no effect on the diagonal and
    // the step is the plain least-squares one.
    float lambda = 1.0e-15f, chi2 = 0;
    // The start value -1 is not an outcome of a cycle, so reading 0 afterwards proves that the
    // call set it.
    int ifail = -1, ntrials = 0;
    Marquardt_Cycle(Line_Model, p.x, p.y, p.w, 10, Two_Free(), a, sa, lambda, p.yc, chi2, ifail,
                    ntrials);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(ntrials, 1);
    // An accepted trial divides lambda by ten, here from 1e-15 to 1e-16.
    EXPECT_FLOAT_EQ(lambda, 1.0e-16f);
    EXPECT_NEAR(a(1), p.a1, 1.0e-4 * std::abs(p.a1));
    EXPECT_NEAR(a(2), p.a2, 1.0e-4 * std::abs(p.a2));
    EXPECT_NEAR(sa(1), p.s1, 1.0e-4 * p.s1);
    EXPECT_NEAR(sa(2), p.s2, 1.0e-4 * p.s2);
    EXPECT_LT(chi2, p.chi2_at_start);
}

// With lambda 0 the cycle serves as an evaluation: chi2, the calculated values and the deviations
// are filled in at the given parameters, and both the parameters and lambda come back unchanged.
TEST(Marquardt_Cycle, Lambda_Zero_Makes_No_Step) {
    Line p;
    Array<float, 1> a(LM_Max_Params), sa(LM_Max_Params);
    a(1) = 1.0f;
    a(2) = 1.5f;
    float lambda = 0.0f, chi2 = 0;
    int ifail = -1, ntrials = 0;
    Marquardt_Cycle(Line_Model, p.x, p.y, p.w, 10, Two_Free(), a, sa, lambda, p.yc, chi2, ifail,
                    ntrials);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(ntrials, 1);
    EXPECT_EQ(lambda, 0.0f);
    EXPECT_EQ(a(1), 1.0f);
    EXPECT_EQ(a(2), 1.5f);
    EXPECT_NEAR(chi2, p.chi2_at_start, 1.0e-5 * p.chi2_at_start);
    EXPECT_NEAR(sa(1), p.s1, 1.0e-4 * p.s1);  // sqrt of diag(alpha^-1), not scaled by chi2
    EXPECT_NEAR(sa(2), p.s2, 1.0e-4 * p.s2);
    // x(4) is 3, so the value is 1 + 4.5 = 5.5. All of these are exact in float, which allows a
    // strict comparison.
    EXPECT_EQ(p.yc(4), 1.0f + 1.5f * 3.0f);
}

TEST(Marquardt_Cycle, Trial_Limit_Depends_On_The_Number_Of_Observations) {
    // A model whose trial values are always far off: every trial is refused.
    const Marquardt_Model refusing = [](int, float xv, float& yv, const Array<float, 1>& a,
                                        Array<float, 1>* der) {
        // The call with derivatives sees the true line and a chi2 near 1, while the call without
        // them is 1000 too high. The trial chi2 is therefore near 1e6 whatever step is tried, and
        // no damping can make it acceptable.
        yv = a(1) + a(2) * xv + (der == nullptr ? 1000.0f : 0.0f);
        if (der != nullptr) {
            (*der)(1) = 1.0f;
            (*der)(2) = xv;
        }
    };
    // The two sizes sit on either side of the switch: 2000 observations are the last to get 40
    // trials and 2001 the first to get 20.
    for (const auto& [nobs, limit] : std::vector<std::pair<int, int>>{{2000, 40}, {2001, 20}}) {
        Array<float, 1> x(nobs), y(nobs), w(nobs), yc(nobs);
        for (int i = 1; i <= nobs; ++i) {
            x(i) = 0.01f * static_cast<float>(i);
            y(i) = 2.0f + x(i);
            w(i) = 1.0f;
        }
        Array<float, 1> a(LM_Max_Params), sa(LM_Max_Params);
        a(1) = 1.0f;
        a(2) = 1.0f;
        float lambda = 1.0e-19f, chi2 = 0;  // so that lambda stays below 1e20 for 40 trials
        int ifail = 0, ntrials = 0;
        Marquardt_Cycle(refusing, x, y, w, nobs, Two_Free(), a, sa, lambda, yc, chi2, ifail,
                        ntrials);
        EXPECT_EQ(ifail, 1);
        EXPECT_EQ(ntrials, limit);
        // Refused trials must leave the caller's parameters at their start values.
        EXPECT_EQ(a(1), 1.0f);
        // Lambda grows tenfold limit - 2 times in all. With 40 trials it goes from 1e-19 to 1e19,
        // and with 20 trials from 1e-19 to 0.1.
        EXPECT_NEAR(lambda, 1.0e-19 * std::pow(10.0, limit - 2), 1.0e-6 * lambda);
        // The chi2 handed back belongs to a refused trial, with residuals near 1000, and not to
        // the starting parameters, where each residual is 1 and chi2 is about 1.
        EXPECT_GT(chi2, 1.0e5f);
    }
}

TEST(Marquardt_Cycle, Failures_Name_The_Parameter) {
    Line p;
    // The names live in a table shared by the whole module, outside the call's arguments. The
    // failure text looks up the offending parameter there, so they must be set before the cycle
    // runs.
    Free_Param_Names(1) = "offset";
    Free_Param_Names(2) = "slope";
    // The second derivative is zero at all points, so the second row and column of the normal
    // matrix vanish and the matrix is singular at parameter 2.
    const Marquardt_Model flat = [](int, float xv, float& yv, const Array<float, 1>& a,
                                    Array<float, 1>* der) {
        yv = a(1) + 0.0f * xv;
        if (der != nullptr) {
            (*der)(1) = 1.0f;
            (*der)(2) = 0.0f;
        }
    };
    Array<float, 1> a(LM_Max_Params), sa(LM_Max_Params);
    a(1) = 1.0f;
    a(2) = 2.0f;
    // This value and the chi2 of -3, which no sum of squares can give, are markers: finding them
    // intact after the failure shows that the cycle wrote no partial results.
    sa(2) = 7.0f;
    float lambda = 0.001f, chi2 = -3.0f;
    int ifail = 0, ntrials = 0;
    Marquardt_Cycle(flat, p.x, p.y, p.w, 10, Two_Free(), a, sa, lambda, p.yc, chi2, ifail, ntrials);
    EXPECT_EQ(ifail, 2);
    EXPECT_TRUE(LSQ_Error);
    EXPECT_EQ(LSQ_Error_Text, " => Singular matrix!!, problem with parameter no.:    2 -> slope");
    EXPECT_EQ(lambda, 0.001f);
    EXPECT_EQ(chi2, -3.0f);
    EXPECT_EQ(a(2), 2.0f);
    EXPECT_EQ(sa(2), 7.0f);
    // No more observations than free parameters: a defined failure, not a division by zero.
    Marquardt_Cycle(Line_Model, p.x, p.y, p.w, 2, Two_Free(), a, sa, lambda, p.yc, chi2, ifail,
                    ntrials);
    EXPECT_EQ(ifail, 2);
    EXPECT_TRUE(LSQ_Error);
}

TEST(Marquardt_Cycle, Weights_From_The_Model_Keep_A_Zero_Point) {
    Line p;
    p.x(3) = -1.0f;  // the model is 0 there
    LM_Conditions c = Two_Free();
    // With this setting the cycle replaces each weight by 1/ycalc. At a = (1, 1) the third point
    // has ycalc = 1 - 1 = 0, where the reciprocal does not exist, so the weight already stored
    // there must stay.
    c.weight = 1;
    Array<float, 1> a(LM_Max_Params), sa(LM_Max_Params);
    a(1) = 1.0f;
    a(2) = 1.0f;
    const float kept = p.w(3);
    // Lambda 0 keeps a at (1, 1), so the calculated values behind the new weights are known
    // exactly.
    float lambda = 0.0f, chi2 = 0;
    int ifail = 0, ntrials = 0;
    Marquardt_Cycle(Line_Model, p.x, p.y, p.w, 10, c, a, sa, lambda, p.yc, chi2, ifail, ntrials);
    EXPECT_EQ(p.w(3), kept);
    // x(5) is 4, so ycalc is 1 + 4 = 5.
    EXPECT_FLOAT_EQ(p.w(5), 1.0f / 5.0f);  // 1 / ycalc
}

TEST(Marquardt_Cycle_State, Fills_Values_Shifts_And_Deviations) {
    Line p;
    Marquardt_Data data{10, p.x, p.y, p.w, p.yc};
    LM_State_Vector vs = lsq_test::Plain_Vector({1.0f, 9.0f, 1.5f});
    // Code 0 holds parameter 2 fixed, and code 2 makes parameter 3 the second free one. The free
    // numbering 1, 2 thus differs from the parameter numbering 1, 3, which would expose any mix-up
    // of the two in the cycle.
    vs.code(2) = 0;
    vs.code(3) = 2;
    // A stale deviation on the fixed parameter, which the cycle has to clear to 0.
    vs.sigma(2) = 4.0f;
    const Marquardt_Model_State model = [](int, float xv, float& yv, LM_State_Vector& v,
                                           bool want) {
        // In the state form the model reads and writes by parameter number, so the fixed parameter
        // has its own derivative slot and the slope uses slot 3, not 2.
        yv = v.value(1) + v.value(3) * xv;
        if (want) {
            v.derivative(1) = 1.0f;
            v.derivative(2) = 0.0f;
            v.derivative(3) = xv;
        }
    };
    float lambda = 1.0e-15f, chi2 = 0;
    int ifail = 0, ntrials = 0;
    Marquardt_Cycle_State(model, data, Two_Free(), vs, lambda, chi2, ifail, ntrials);
    EXPECT_EQ(ifail, 0);
    // Results appear in module-wide arrays indexed by parameter number. The fixed parameter also
    // gets an entry there: its old value 9 and a shift of 0.
    EXPECT_NEAR(LM_Param_Values(1), p.a1, 1.0e-4 * std::abs(p.a1));
    EXPECT_NEAR(LM_Param_Values(3), p.a2, 1.0e-4 * std::abs(p.a2));
    // The shift is new minus old, measured from the starting slope 1.5.
    EXPECT_NEAR(LM_Param_Shifts(3), p.a2 - 1.5, 1.0e-4);
    EXPECT_EQ(LM_Param_Values(2), 9.0f);
    EXPECT_EQ(LM_Param_Shifts(2), 0.0f);
    EXPECT_NEAR(vs.sigma(1), p.s1, 1.0e-4 * p.s1);
    EXPECT_EQ(vs.sigma(2), 0.0f);
    EXPECT_EQ(vs.value(1), 1.0f);  // the fit loop moves the state vector, not the cycle
}

// A Gaussian peak on a flat background, 201 points with a fixed pseudo-random noise of the
// size of counting statistics, weights 1/y.
struct Peak {
    static constexpr int nobs = 201;
    Array<float, 1> x = Array<float, 1>(nobs), y = Array<float, 1>(nobs), w = Array<float, 1>(nobs),
                    yc = Array<float, 1>(nobs);
    Peak() {
        // The fixed seed gives each Peak identical data, so the reference solution and both forms
        // of the fit, which each use their own object, work on the same points.
        unsigned state = 12345u;
        auto uniform = [&state] {
            // The multiplication is meant to overflow; unsigned arithmetic wraps without undefined
            // behaviour.
            state = state * 1103515245u + 12345u;
            // Sixteen middle bits are used, divided by 65536, so the result lies in [0, 1).
            return static_cast<double>((state >> 8) & 0xFFFF) / 65536.0;
        };
        for (int i = 1; i <= nobs; ++i) {
            x(i) = 0.1f * static_cast<float>(i - 1);
            // The true peak has height 100, centre 10.3 and width 1.2 (1.44 is its square) on a
            // background of 5.
            const double d = x(i) - 10.3, truth = 5.0 + 100.0 * std::exp(-d * d / (2 * 1.44));
            // Twelve uniform numbers have a total mean of 6 and a total variance of 12 * 1/12 = 1,
            // so g is close to a standard normal deviate. Multiplying it by the root of the true
            // value gives the spread of counting statistics.
            double g = -6.0;
            for (int k = 0; k < 12; ++k) g += uniform();
            y(i) = static_cast<float>(truth + std::sqrt(truth) * g);
            // On the background of 5 the spread is about 2.2, so y can come near zero or below.
            // The lower bound of 1 keeps the weight positive and no larger than 1.
            w(i) = 1.0f / std::max(y(i), 1.0f);
        }
    }
    // a = (area height A, centre, width s, background)
    static void Value(float xv, float a1, float a2, float a3, float a4, float& yv, float* der) {
        // All forms of the peak model go through this function, so the reference and the cycle
        // fits share one set of values and derivatives. der is a plain pointer counted from 0:
        // der[0] belongs to a1 and der[3] to a4.
        const float d = xv - a2, e = std::exp(-d * d / (2 * a3 * a3));
        yv = a4 + a1 * e;
        if (der == nullptr) return;
        der[0] = e;
        // The derivative with respect to the centre is positive for d > 0, because moving the peak
        // towards a point raises the value there.
        der[1] = a1 * e * d / (a3 * a3);
        der[2] = a1 * e * d * d / (a3 * a3 * a3);
        der[3] = 1.0f;
    }
    // The common starting point for the reference and the fits, off the truth in all four
    // parameters but near enough to lead to the same minimum.
    static const std::vector<float>& Start() {
        static const std::vector<float> s{80.0f, 10.0f, 1.5f, 3.0f};
        return s;
    }
    // The reference: LM_Der on the weighted residuals.
    std::vector<float> LM_Der_Solution() const {
        LM_State_Vector vs = lsq_test::Plain_Vector(Start());
        LM_Conditions c;
        c.nfree = 4;
        c.tol = 1.0e-6f;
        c.ncyc = 500;
        // Each residual carries the root of its weight, so the sum of squares that LM_Der
        // minimises is the weighted chi2 of the Marquardt fits and both have the same minimum.
        const LM_Model_Der model = [this](int m, int, Array<float, 1>& a, Array<float, 1>& f,
                                          Array<float, 2>& j, int& iflag) {
            for (int i = 1; i <= m; ++i) {
                float yv = 0, der[4];
                Value(x(i), a(1), a(2), a(3), a(4), yv, der);
                const float sw = std::sqrt(w(i));
                // iflag selects the request: 1 for the residuals, 2 for the Jacobian. As the
                // residual is y minus model, its derivatives are those of the model with the sign
                // reversed.
                if (iflag == 1) f(i) = (y(i) - yv) * sw;
                if (iflag == 2)
                    for (int k = 1; k <= 4; ++k) j(i, k) = -der[k - 1] * sw;
            }
        };
        float chi2 = 0;
        std::string infout;
        LM_Der(model, nobs, c, vs, chi2, true, infout);
        // A failed reference is reported with the driver's own text, but the solution is still
        // returned, so the comparisons in the calling test run as well.
        EXPECT_TRUE(c.reached) << infout;
        return {vs.value(1), vs.value(2), vs.value(3), vs.value(4)};
    }
};

void Peak_Model(int, float xv, float& yv, const Array<float, 1>& a, Array<float, 1>* der) {
    // The array form numbers derivatives by free parameter. All four are free here, so that order
    // equals the one Value writes.
    Peak::Value(xv, a(1), a(2), a(3), a(4), yv, der == nullptr ? nullptr : der->data());
}

void Peak_Model_State(int, float xv, float& yv, LM_State_Vector& vs, bool want) {
    Peak::Value(xv, vs.value(1), vs.value(2), vs.value(3), vs.value(4), yv,
                want ? vs.derivative.data() : nullptr);
}

TEST(Marquardt_Fit, Gaussian_Peak_Reaches_The_LM_Der_Solution) {
    Peak p;
    const std::vector<float> reference = p.LM_Der_Solution();
    for (const bool state : {false, true}) {
        SCOPED_TRACE(state ? "state form" : "array form");
        LM_State_Vector vs = lsq_test::Plain_Vector(Peak::Start());
        LM_Conditions c;
        c.ncyc = 40;
        float chi2 = 0;
        // The old entries must disappear: info[0] is expected to be the line of cycle 1, which
        // fails if the fit merely appends.
        std::vector<std::string> info(3, "old");
        Peak q;
        Marquardt_Data data{Peak::nobs, q.x, q.y, q.w, q.yc};
        const std::vector<std::string> listing = Listing("peak", [&](int unit) {
            if (state)
                Marquardt_Fit_State(Peak_Model_State, data, c, vs, unit, chi2, &info);
            else
                Marquardt_Fit(Peak_Model, q.x, q.y, q.w, q.yc, Peak::nobs, c, vs, unit, chi2,
                              &info);
        });
        EXPECT_TRUE(c.reached);
        // The conditions went in without nfree, so the fit itself has counted the free parameters
        // of the state vector.
        EXPECT_EQ(c.nfree, 4);
        for (int k = 1; k <= 4; ++k)
            EXPECT_NEAR(vs.value(k), reference[static_cast<std::size_t>(k - 1)],
                        1.0e-3 * std::abs(reference[static_cast<std::size_t>(k - 1)]));
        EXPECT_GT(vs.sigma(2), 0.0f);
        ASSERT_GE(info.size(), 2u);
        EXPECT_EQ(info[0].substr(0, 19), " => Cycle No.:    1");
        EXPECT_TRUE(std::find(info.begin(), info.end(),
                              " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * "
                              "Chi2(old)") != info.end());
        EXPECT_EQ(listing[1], " -------------------------------------------------");
        EXPECT_EQ(listing[2], " => Marquardt Least Squares Fitting for  40 cycles");
        EXPECT_TRUE(lsq_test::Contains_Line(listing, " => Number of free parameters:      4"));
        // The last of the 201 points is at 0.1 * 200 = 20.
        EXPECT_TRUE(lsq_test::Contains_Line(
            listing, " => Range of variable X      : (      0.0000,     20.0000)"));
        EXPECT_EQ(listing.back().substr(0, 25), " => Final value of Chi2: ");
    }
}

TEST(Marquardt_Fit, Cycle_Listing_Up_To_50_Cycles_And_No_Cycles_At_0) {
    // 50 is the last cycle limit that still lists the parameters of each cycle, and 51 the first
    // that does not. The limit requested decides this, not the number of cycles run. With 0 the
    // fit leaves the values alone but still prints the final list.
    for (const int ncyc : {0, 50, 51}) {
        Peak q;
        LM_State_Vector vs = lsq_test::Plain_Vector(Peak::Start());
        LM_Conditions c;
        c.ncyc = ncyc;
        float chi2 = 0;
        std::vector<std::string> info;
        const std::vector<std::string> listing = Listing("cycles", [&](int unit) {
            Marquardt_Fit(Peak_Model, q.x, q.y, q.w, q.yc, Peak::nobs, c, vs, unit, chi2, &info);
        });
        SCOPED_TRACE(ncyc);
        const bool listed = lsq_test::Contains_Line(
            listing,
            "              Name-Par       No.      Old-Value          Change        New-Value  "
            "       Sigma        Change/Sigma");
        EXPECT_EQ(listed, ncyc == 50);
        EXPECT_EQ(c.reached, ncyc != 0);
        EXPECT_EQ(info.empty(), ncyc == 0);
        EXPECT_TRUE(lsq_test::Contains_Line(
            listing, "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS"));
        if (ncyc == 0) {
            EXPECT_EQ(vs.value(1), Peak::Start()[0]);
        }
    }
}

TEST(Marquardt_Fit, A_Lambda_That_Runs_Away_Ends_With_The_Advice_And_The_Diagonal) {
    // Every trial of this model is far off, so the first cycle fails with ifail 1.
    const Marquardt_Model refusing = [](int, float, float& yv, const Array<float, 1>& a,
                                        Array<float, 1>* der) {
        // The start value 2 against y = 3 gives residuals of 1 with derivatives, whereas a trial
        // gives about 1002 against 3. Each trial is refused and lambda keeps growing until the
        // cycle gives up.
        yv = a(1) + (der == nullptr ? 1000.0f : 0.0f);
        if (der != nullptr) (*der)(1) = 1.0f;
    };
    const Marquardt_Model_State refusing_state = [](int, float, float& yv, LM_State_Vector& v,
                                                    bool want) {
        yv = v.value(1) + (want ? 0.0f : 1000.0f);
        if (want) v.derivative(1) = 1.0f;
    };
    const int nobs = 20;
    for (const bool state : {false, true}) {
        SCOPED_TRACE(state ? "state form" : "array form");
        Marquardt_Data data{nobs, Array<float, 1>(nobs), Array<float, 1>(nobs),
                            Array<float, 1>(nobs), Array<float, 1>(nobs)};
        for (int i = 1; i <= nobs; ++i) {
            data.x(i) = static_cast<float>(i);
            data.y(i) = 3.0f;
            data.w(i) = 1.0f;
        }
        LM_State_Vector vs = lsq_test::Plain_Vector({2.0f});
        LM_Conditions c;
        c.ncyc = 10;
        float chi2 = 0;
        std::vector<std::string> info;
        const std::vector<std::string> listing = Listing("runaway", [&](int unit) {
            if (state)
                Marquardt_Fit_State(refusing_state, data, c, vs, unit, chi2, &info);
            else
                Marquardt_Fit(refusing, data.x, data.y, data.w, data.ycalc, nobs, c, vs, unit, chi2,
                              &info);
        });
        EXPECT_FALSE(c.reached);
        // The failed cycle must not move the state vector.
        EXPECT_EQ(vs.value(1), 2.0f);
        // Ten cycles are allowed, but the fit stops at the first failure, which leaves just the
        // failure code and one closing line.
        ASSERT_EQ(info.size(), 2u);
        EXPECT_EQ(info[0], " => IFAIL /= 0 :   1");
        if (state) {
            // chi2 of the model without derivatives at the state vector, 2 + 1000 against 3.
            EXPECT_NEAR(chi2, 999.0 * 999.0 * 20.0 / 19.0, 0.5);
            EXPECT_EQ(info[1].substr(0, 54),
                      " => Marquardt convergence not reached! Cycle No.:    1");
        } else {
            EXPECT_EQ(info[1],
                      " => Marquardt convergence not reached (F-lambda increased too much, see "
                      "output file).");
            EXPECT_TRUE(lsq_test::Contains_Line(
                listing, " => Marquardt convergence not reached (F-lambda increased too much)."));
        }
        EXPECT_TRUE(lsq_test::Contains_Line(
            listing, "    of anomalous behaviour and try to start from new parameters"));
        // The diagonal element is the sum of weight times derivative squared, 20 * 1 * 1 = 20,
        // printed without the grown lambda in it.
        EXPECT_TRUE(lsq_test::Contains_Line(
            listing, std::string(21, ' ') + "    p1  (  1,  1)       20.000000"));
    }
}

TEST(Write_Marquardt_Cycle, Lists_Every_Free_Parameter) {
    LM_State_Vector vs = lsq_test::Plain_Vector({2.5f, 7.0f, -1.25f});
    // The fixed parameter gets no row in the listing.
    vs.code(2) = 0;
    vs.sigma(1) = 0.5f;
    // A zero deviation would make the ratio of change to sigma a division by zero; the row is
    // expected to show 0 instead.
    vs.sigma(3) = 0.0f;
    Free_Param_Names(1) = "height";
    // Names are looked up by free number, so the second name appears on the row of parameter 3,
    // while shifts and values are looked up by parameter number. The 30 characters are cut to the
    // 24 of the column.
    Free_Param_Names(2) = std::string(30, 'w');
    // The old value is read from vs, and the change and new value from these arrays. The first row
    // reads 2.5 + 0.25 = 2.75 with a ratio of 0.25 / 0.5 = 0.5.
    LM_Param_Shifts(1) = 0.25f;
    LM_Param_Values(1) = 2.75f;
    LM_Param_Shifts(3) = -0.5f;
    LM_Param_Values(3) = -1.75f;
    const std::vector<std::string> lines =
        Listing("cycle", [&](int unit) { Write_Marquardt_Cycle(7, unit, 1.5f, vs); });
    const std::vector<std::string> expected{
        "",
        "",
        " => Cycle No.:    7  Chi2 =      1.500000",
        "",
        "",
        "              Name-Par       No.      Old-Value          Change        New-Value         "
        "Sigma        Change/Sigma",
        "",
        std::string(18, ' ') +
            " height     1         2.500000        0.250000        2.750000"
            "        0.500000        0.500000",
        " " + std::string(24, 'w') + "     3        -1.250000       -0.500000       -1.750000" +
            "        0.000000        0.000000"};
    EXPECT_EQ(lines, expected);
}

TEST(Marquardt_Fit, Percent_Limit_Holds_Back_Large_Changes) {
    Peak q;
    LM_State_Vector vs = lsq_test::Plain_Vector(Peak::Start());
    LM_Conditions c;
    c.ncyc = 5;
    c.constr = true;
    // The background starts at 3 and the data put it near 5, a change of roughly 67 %.
    c.percent = 1.0f;  // the background moves by far more than 1 % in the first cycle
    float chi2 = 0;
    std::vector<std::string> info;
    const std::vector<std::string> listing = Listing("limit", [&](int unit) {
        Marquardt_Fit(Peak_Model, q.x, q.y, q.w, q.yc, Peak::nobs, c, vs, unit, chi2, &info);
    });
    EXPECT_TRUE(lsq_test::Contains_Line(
        listing, " => Some parameters have been restored to their initial value "));
    EXPECT_TRUE(lsq_test::Contains_Line(listing, "    because of local divergence (change >  1%)"));
    bool marked = false;
    // A parameter put back to its earlier value is marked by -* after its name; p4 is the
    // background.
    for (const std::string& l : listing) marked = marked || l.find("p4-*") != std::string::npos;
    EXPECT_TRUE(marked);
}

}  // namespace
}  // namespace quarnel
