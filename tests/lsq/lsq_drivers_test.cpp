// The state-vector and vector drivers: closed forms, the selection and write-back of free
// parameters, the outcome messages, and the defined ends of bad input.
#include "lsq/lsq_drivers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lsq/lsq_test_support.h"

namespace quarnel {
namespace {

using lsq_test::Plain_Vector;

// A weighted straight line y = a + b t over t = 10..19 (intercept and slope strongly
// correlated), weights 1/s^2 with uneven s, and its closed-form solution.
struct Line_Problem {
    // The vectors count from 0 while the drivers' arrays count from 1; a, b, sa, sb and chi2 are
    // the expected answers, and s, st and stt are the elements of the 2 x 2 curvature matrix the
    // fit should arrive at.
    std::vector<double> t, y, w;
    double a = 0, b = 0, sa = 0, sb = 0, chi2 = 0, s = 0, st = 0, stt = 0;
    // Solves the 2 x 2 normal equations by Cramer's rule in double precision, so that the
    // reference values carry far less rounding than the single-precision fit compared with them.
    Line_Problem() {
        const double yv[10] = {3.1, 3.45, 3.62, 4.1, 4.22, 4.71, 4.8, 5.33, 5.41, 5.9};
        const double sv[10] = {0.1, 0.2, 0.15, 0.3, 0.1, 0.25, 0.12, 0.2, 0.18, 0.3};
        double sy = 0, sty = 0;
        for (int i = 0; i < 10; ++i) {
            t.push_back(10 + i);
            y.push_back(yv[i]);
            // A deviation of 0.1 gives weight 100 and one of 0.3 gives about 11, so an unweighted
            // fit would arrive at other coefficients.
            w.push_back(1 / (sv[i] * sv[i]));
            s += w[i];
            st += w[i] * t[i];
            stt += w[i] * t[i] * t[i];
            sy += w[i] * y[i];
            sty += w[i] * t[i] * y[i];
        }
        const double det = s * stt - st * st;
        a = (stt * sy - st * sty) / det;
        b = (s * sty - st * sy) / det;
        // The deviations are the square roots of the inverse matrix's diagonal, stt / det and s /
        // det, without a factor for the quality of the fit.
        sa = std::sqrt(stt / det);
        sb = std::sqrt(s / det);
        for (int i = 0; i < 10; ++i) chi2 += w[i] * std::pow(y[i] - a - b * t[i], 2);
        // Ten observations less two parameters leave 8 degrees of freedom, so this is the reduced
        // chi-square that the drivers are expected to return.
        chi2 /= 8;
    }
    // Takes the 1-based observation number of the drivers. The difference is multiplied by the
    // square root of the weight, so that the plain sum of squares the driver minimises is the
    // weighted one. It is worked out in double and rounded to float once, at the end.
    float Residual(int i, float pa, float pb) const {
        const auto k = static_cast<std::size_t>(i - 1);
        return static_cast<float>((pa + pb * t[k] - y[k]) * std::sqrt(w[k]));
    }
    // The returned model holds a pointer to this problem, which must therefore outlive it. One
    // call fills either the residuals (iflag 1) or the Jacobian (iflag 2), so a caller that needs
    // both calls twice.
    LM_Model_Der Der() const {
        return [this](int m, int, Array<float, 1>& x, Array<float, 1>& f, Array<float, 2>& j,
                      int& iflag) {
            for (int i = 1; i <= m; ++i) {
                const auto k = static_cast<std::size_t>(i - 1);
                if (iflag == 1) f(i) = Residual(i, x(1), x(2));
                if (iflag == 2) {
                    // The residual is linear in both parameters, so these derivatives depend on
                    // the observation alone: the root of its weight for the intercept, and t times
                    // that for the slope.
                    j(i, 1) = static_cast<float>(std::sqrt(w[k]));
                    j(i, 2) = static_cast<float>(t[k] * std::sqrt(w[k]));
                }
            }
        };
    }
    LM_Model_Fwd Fwd() const {
        return [this](int m, int, Array<float, 1>& x, Array<float, 1>& f, int& iflag) {
            // The forward-difference model has no Jacobian to fill: any iflag but 0 asks for
            // residuals, whether at a trial point or at a shifted one, and 0 leaves f as it is.
            if (iflag != 0)
                for (int i = 1; i <= m; ++i) f(i) = Residual(i, x(1), x(2));
        };
    }
};

// Settings shared by the fits below. The tolerance of 1e-6 also appears in the expected messages,
// as 0.10000E-05, so changing it here breaks their comparison.
LM_Conditions Conditions(int n, int ncyc = 200) {
    LM_Conditions c;
    c.nfree = n;
    c.tol = 1.0e-6f;
    c.ncyc = ncyc;
    return c;
}

TEST(LM_Der, Weighted_Line_Gives_The_Regression_Coefficients_And_Deviations) {
    const Line_Problem p;
    LM_State_Vector vs = Plain_Vector({1.0f, 0.5f});
    LM_Conditions c = Conditions(2);
    float chi2 = 0;
    std::string infout;
    Array<float, 1> residuals;
    // The driver works in single precision, hence tolerances relative to the expected values: 1e-4
    // for the parameters and deviations, 1e-5 for the curvature.
    LM_Der(p.Der(), 10, c, vs, chi2, true, infout, &residuals);
    EXPECT_TRUE(c.reached) << infout;
    EXPECT_NEAR(vs.value(1), p.a, 1.0e-4 * std::abs(p.a));
    EXPECT_NEAR(vs.value(2), p.b, 1.0e-4 * std::abs(p.b));
    EXPECT_NEAR(vs.sigma(1), p.sa, 1.0e-4 * p.sa);  // not scaled by chi2 (about 2.3 here)
    EXPECT_NEAR(vs.sigma(2), p.sb, 1.0e-4 * p.sb);
    EXPECT_NEAR(chi2, p.chi2, 1.0e-4 * p.chi2);
    // With the weights already inside the residuals, the curvature is the Jacobian's transpose
    // times the Jacobian: the sums of w, w t and w t^2. Both off-diagonal elements are checked,
    // since the whole matrix is to be filled and not one triangle.
    EXPECT_NEAR(Curv_Matrix(1, 1), p.s, 1.0e-5 * p.s);
    EXPECT_NEAR(Curv_Matrix(1, 2), p.st, 1.0e-5 * p.st);
    EXPECT_NEAR(Curv_Matrix(2, 1), p.st, 1.0e-5 * p.st);
    EXPECT_NEAR(Curv_Matrix(2, 2), p.stt, 1.0e-5 * p.stt);
    // Correl_Matrix is the inverse of the normalised curvature: its off-diagonal element is
    // -r / (1 - r^2) with r the normalised off-diagonal curvature.
    const double r = p.st / std::sqrt(p.s * p.stt);
    // Here r is about 0.98, so 1 - r^2 is about 0.039 and the element about -25. Rounding in r is
    // magnified by that small difference, and so the tolerance is a thousandth of the element's
    // size.
    EXPECT_NEAR(Correl_Matrix(1, 2), -r / (1 - r * r), 1.0e-3 * r / (1 - r * r));
    EXPECT_EQ(Free_Param_Names(2), "p2");
    // The size is asserted first because the loop below indexes all ten. The residuals returned
    // must be those at the final parameters, so they are recomputed from the values the fit wrote
    // back and not from the closed form.
    ASSERT_EQ(residuals.size(), 10);
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(residuals(i), p.Residual(i, vs.value(1), vs.value(2)), 1.0e-4);
    EXPECT_FALSE(LSQ_Error);

    // The vector driver on the same problem.
    Array<float, 1> x{1.0f, 0.5f, 7.0f}, sx{9.0f, 9.0f, 9.0f, 9.0f};
    LM_Conditions cv = Conditions(2);
    LM_Der_Vector(p.Der(), 10, cv, x, sx, chi2, true, infout);
    EXPECT_TRUE(cv.reached);
    EXPECT_NEAR(x(1), p.a, 1.0e-4 * std::abs(p.a));
    EXPECT_NEAR(sx(2), p.sb, 1.0e-4 * p.sb);
    // x has three elements and sx four, but only two parameters are free: x beyond the free ones
    // keeps its value, while the rest of sx is set to 0, replacing the 9 it held.
    EXPECT_EQ(x(3), 7.0f);
    EXPECT_EQ(sx(3), 0.0f);
    EXPECT_EQ(sx(4), 0.0f);
}

TEST(LM_Fwd_Diff, Weighted_Line_And_The_Slightly_Damped_Deviations) {
    const Line_Problem p;
    LM_State_Vector vs = Plain_Vector({1.0f, 0.5f});
    // A limit of 0 asks the driver for its default, which it writes back into the conditions.
    LM_Conditions c = Conditions(2, 0);
    float chi2 = 0;
    std::string infout;
    LM_Fwd_Diff(p.Fwd(), 10, c, vs, chi2, infout);
    EXPECT_TRUE(c.reached) << infout;
    EXPECT_EQ(c.ncyc, 600);  // 0 becomes 200 (n + 1)
    EXPECT_NEAR(vs.value(1), p.a, 1.0e-3 * std::abs(p.a));
    EXPECT_NEAR(vs.value(2), p.b, 1.0e-3 * std::abs(p.b));
    // 1.0001 on the normalised diagonal: sigma_k^2 = (1.0001 - r^2 / 1.0001)^-1 / d_k.
    const double r = p.st / std::sqrt(p.s * p.stt);
    // The first diagonal element of the inverse of the matrix with 1.0001 on its diagonal and r
    // off it: 1.0001 / (1.0001^2 - r^2), divided through by 1.0001. Dividing by the curvature's
    // own diagonal then undoes the normalisation.
    const double damped = 1 / (1.0001 - r * r / 1.0001);
    // With r^2 near 0.961, the damping lowers the variance by about 0.5 % and the deviation by
    // about 0.25 %. That is more than the 0.2 % allowed here, so an undamped deviation would not
    // pass.
    EXPECT_NEAR(vs.sigma(1), std::sqrt(damped / p.s), 2.0e-3 * p.sa);
    EXPECT_NEAR(vs.sigma(2), std::sqrt(damped / p.stt), 2.0e-3 * p.sb);
    EXPECT_LT(vs.sigma(2), p.sb);
}

TEST(Drivers, Rosenbrock_And_Helical_Valley_Reach_Their_Minima) {
    // Two residuals in two unknowns, both 0 at (1, 1). The first is quadratic in x(1), so its
    // derivative has to be evaluated anew at each point, unlike those of the straight line.
    const LM_Model_Der rosenbrock = [](int, int, Array<float, 1>& x, Array<float, 1>& f,
                                       Array<float, 2>& j, int& iflag) {
        if (iflag == 1) {
            f(1) = 10 * (x(2) - x(1) * x(1));
            f(2) = 1 - x(1);
        } else if (iflag == 2) {
            j(1, 1) = -20 * x(1);
            j(1, 2) = 10;
            j(2, 1) = -1;
            j(2, 2) = 0;
        }
    };
    const LM_Model_Der helix = [](int, int, Array<float, 1>& x, Array<float, 1>& f,
                                  Array<float, 2>& j, int& iflag) {
        // The angle is counted in turns, so a full circle is 1. At the start (-1, 0, 0) the radius
        // is 1 and the angle half a turn, which gives the residuals -50, 0 and 0.
        const double tpi = 2 * std::acos(-1.0), x1 = x(1), x2 = x(2), x3 = x(3);
        const double r2 = x1 * x1 + x2 * x2, r = std::sqrt(r2), theta = std::atan2(x2, x1) / tpi;
        if (iflag == 1) {
            f(1) = static_cast<float>(10 * (x3 - 10 * theta));
            f(2) = static_cast<float>(10 * (r - 1));
            f(3) = static_cast<float>(x3);
        } else if (iflag == 2) {
            // The derivative of the angle by x1 is -x2 / (2 pi r^2); times -100 it becomes
            // positive here, and the one by x2 on the next line negative. Both divide by r^2 and
            // have no value on the axis x1 = x2 = 0.
            j(1, 1) = static_cast<float>(100 * x2 / (tpi * r2));
            j(1, 2) = static_cast<float>(-100 * x1 / (tpi * r2));
            j(1, 3) = 10;
            j(2, 1) = static_cast<float>(10 * x1 / r);
            j(2, 2) = static_cast<float>(10 * x2 / r);
            j(2, 3) = 0;
            j(3, 1) = 0;
            j(3, 2) = 0;
            j(3, 3) = 1;
        }
    };
    struct Case {
        LM_Model_Der model;
        std::vector<float> start, minimum;
    };
    for (const Case& k : {Case{rosenbrock, {-1.2f, 1.0f}, {1.0f, 1.0f}},
                          Case{helix, {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}}) {
        const int n = static_cast<int>(k.start.size());
        LM_State_Vector vs = Plain_Vector(k.start);
        LM_Conditions c = Conditions(n, 100 * (n + 1));
        float chi2 = 0;
        std::string infout;
        LM_Der(k.model, n, c, vs, chi2, true, infout);  // m = n: the divisor is 1
        EXPECT_TRUE(c.reached) << infout;
        for (int i = 1; i <= n; ++i)
            EXPECT_NEAR(vs.value(i), k.minimum[static_cast<std::size_t>(i - 1)], 1.0e-4);
        // Both problems have residuals that vanish at the minimum, so chi-square itself must come
        // down to nearly 0 and not merely stop falling.
        EXPECT_LT(chi2, 1.0e-8f);
    }
}

// A one-parameter model f_i = x t_i - y_i with x = sum(t y) / sum(t^2), sd 1/sqrt(sum t^2).
struct Scale_Problem {
    // For these four points the sum of t y is 59.7 and that of t^2 is 30, so the expected scale is
    // 1.99 and its deviation 1 / sqrt(30), about 0.183.
    std::vector<float> t{1.0f, 2.0f, 3.0f, 4.0f}, y{2.1f, 3.9f, 6.2f, 7.8f};
    double x = 0, sd = 0;
    Scale_Problem() {
        double sty = 0, stt = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            // The cast carries the products and sums in double, although the data are held as
            // float just as the model uses them.
            sty += double(t[i]) * y[i];
            stt += double(t[i]) * t[i];
        }
        x = sty / stt;
        sd = 1 / std::sqrt(stt);
    }
    // Like the straight line's models, this one and the next point into the problem and must not
    // be used after it is gone.
    LM_Model_Der Der() const {
        return [this](int m, int, Array<float, 1>& p, Array<float, 1>& f, Array<float, 2>& j,
                      int& iflag) {
            for (int i = 1; i <= m; ++i) {
                const auto k = static_cast<std::size_t>(i - 1);
                if (iflag == 1) f(i) = p(1) * t[k] - y[k];
                if (iflag == 2) j(i, 1) = t[k];
            }
        };
    }
    LM_Model_Fwd Fwd() const {
        return [this](int m, int, Array<float, 1>& p, Array<float, 1>& f, int& iflag) {
            if (iflag != 0)
                for (int i = 1; i <= m; ++i)
                    f(i) = p(1) * t[static_cast<std::size_t>(i - 1)] -
                           y[static_cast<std::size_t>(i - 1)];
        };
    }
    // One fit of the four observations by either state-vector driver.
    void Fit(bool forward, LM_Conditions& c, LM_State_Vector& vs, float& chi2,
             std::string& infout) const {
        // Both drivers get the same data and conditions, so a test can loop over `forward` and
        // hold the two to the same rules. The observation count is fixed at 4, the length of t and
        // y.
        if (forward)
            LM_Fwd_Diff(Fwd(), 4, c, vs, chi2, infout);
        else
            LM_Der(Der(), 4, c, vs, chi2, true, infout);
    }
};

TEST(Drivers, Compressed_Mode_Moves_Tied_Parameters_By_Their_Multipliers) {
    const Scale_Problem p;
    for (const bool forward : {false, true}) {
        // Three model parameters tied to free parameter 1 (multipliers 1 and -1), one fixed.
        LM_State_Vector vs;
        // In compressed mode a code is the number of the free parameter that moves this model
        // parameter, and 0 keeps it fixed. The shift of the free parameter is multiplied by the
        // multiplier before it is added.
        vs.npar = 3;
        vs.compressed = true;
        vs.value(1) = 1.0f;
        vs.value(2) = 5.0f;
        vs.value(3) = -3.0f;
        vs.code(1) = 1;
        vs.code(2) = 1;
        vs.code(3) = 0;
        vs.multiplier(1) = 1.0f;
        vs.multiplier(2) = -1.0f;
        // A deviation left from earlier on the fixed parameter: the fit must set it to 0.
        vs.sigma(3) = 4.0f;
        vs.name(1) = "scale";
        vs.name(2) = "mirror";
        LM_Conditions c = Conditions(1);
        float chi2 = 0;
        std::string infout;
        p.Fit(forward, c, vs, chi2, infout);
        SCOPED_TRACE(forward ? "forward" : "analytic");
        EXPECT_TRUE(c.reached) << infout;
        // The free parameter goes from 1 to 1.99, a shift of 0.99. The first value follows it to
        // 1.99, and the second, with multiplier -1, goes the other way from 5 to 4.01.
        const double shift = p.x - 1.0;
        EXPECT_NEAR(vs.value(1), 1.0 + shift, 1.0e-4);
        EXPECT_NEAR(vs.value(2), 5.0 - shift, 1.0e-4);
        EXPECT_EQ(vs.value(3), -3.0f);
        // With a single parameter the normalised curvature is just 1, which the forward driver's
        // damping makes 1.0001; the variance is divided by that and the deviation by its root.
        const double sd = forward ? p.sd / std::sqrt(1.0001) : p.sd;
        EXPECT_NEAR(vs.sigma(1), sd, 1.0e-5);
        // The deviation is multiplied by the multiplier with its sign, so a parameter tied by -1
        // reports a negative one. Code that reads sigma must allow for this.
        EXPECT_NEAR(vs.sigma(2), -sd, 1.0e-5);
        EXPECT_EQ(vs.sigma(3), 0.0f);
        // Two parameters share free parameter 1, and its name is that of the first of them, not
        // "mirror".
        EXPECT_EQ(Free_Param_Names(1), "scale");
    }
}

TEST(Drivers, Improper_Input_Changes_Nothing) {
    struct Case {
        int n, m;
        float tol;
        std::string message;
    };
    const std::string head =
        "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) "
        "parameters: ";
    // One case for each rule: at least one free parameter, at least as many observations as free
    // parameters, and a tolerance that is not negative. The numbers stand in fixed columns, so the
    // blanks in the texts count.
    const std::vector<Case> cases{
        {0, 4, 1.0e-6f, head + "    0, number of observations:     4, tolerance:  0.0000010"},
        {2, 1, 1.0e-6f, head + "    2, number of observations:     1, tolerance:  0.0000010"},
        {2, 4, -0.5f, head + "    2, number of observations:     4, tolerance: -0.5000000"}};
    const Scale_Problem p;
    for (const Case& k : cases) {
        for (int driver = 0; driver < 3; ++driver) {
            SCOPED_TRACE(k.message + " driver " + std::to_string(driver));
            LM_State_Vector vs = Plain_Vector({1.5f, 2.5f});
            vs.sigma(1) = 8.0f;
            const LM_State_Vector before = vs;
            // The limit of 0 is one that a proper call would replace by its default. It must still
            // be 0 afterwards, so the input has to be refused before the conditions are filled in.
            LM_Conditions c = Conditions(k.n, 0);
            c.tol = k.tol;
            // Set to true beforehand, so that the check below shows the driver clearing it.
            c.reached = true;
            float chi2 = 0;
            std::string infout;
            Array<float, 1> x{1.5f, 2.5f}, sx{8.0f, 8.0f};
            if (driver == 0) LM_Der(p.Der(), k.m, c, vs, chi2, true, infout);
            if (driver == 1) LM_Fwd_Diff(p.Fwd(), k.m, c, vs, chi2, infout);
            if (driver == 2) LM_Der_Vector(p.Der(), k.m, c, x, sx, chi2, true, infout);
            EXPECT_EQ(infout, k.message);
            // 1.0e35 is the chi-square that stands for no fit; the tests of bad state vectors and
            // of NaN residuals at the start expect it too.
            EXPECT_EQ(chi2, 1.0e35f);
            EXPECT_FALSE(c.reached);
            EXPECT_EQ(c.ncyc, 0);
            // These checks bear on drivers 0 and 1, which are handed vs; the two after the loop
            // bear on driver 2, which is handed x and sx.
            for (int i = 1; i <= 2; ++i) {
                EXPECT_EQ(vs.value(i), before.value(i));
                EXPECT_EQ(vs.sigma(i), before.sigma(i));
            }
            EXPECT_EQ(x(2), 2.5f);
            EXPECT_EQ(sx(2), 8.0f);
        }
    }
}

TEST(Drivers, State_Vectors_That_Break_The_Code_Rules_Are_Refused) {
    struct Case {
        bool compressed;
        std::vector<int> codes;
        int nfree;
        std::string fault;
    };
    const std::string head = "Improper state vector in LM-optimization: ";
    // In the first case free parameter 2 has no code either, yet the code out of range is the
    // fault named, so the ranges are checked before the gaps. The last case is not compressed:
    // there codes other than 0 are counted, and two of them do not match three free parameters.
    const std::vector<Case> cases{
        {true, {1, 3, 0}, 2, head + "code 3 of parameter 2 outside 0..2"},
        {true, {2, 2, 0}, 2, head + "free parameter 1 is named by no code"},
        {true, {1, -1, 0}, 1, head + "code -1 of parameter 2 outside 0..1"},
        {false, {1, 1, 0}, 3, head + "2 refined codes for 3 free parameters"}};
    const Scale_Problem p;
    for (const Case& k : cases) {
        for (const bool forward : {false, true}) {
            SCOPED_TRACE(k.fault);
            LM_State_Vector vs = Plain_Vector({1.0f, 2.0f, 3.0f});
            vs.compressed = k.compressed;
            for (int i = 1; i <= 3; ++i)
                vs.code(i) = static_cast<std::int16_t>(k.codes[static_cast<std::size_t>(i - 1)]);
            LM_Conditions c = Conditions(k.nfree);
            float chi2 = 0;
            std::string infout;
            p.Fit(forward, c, vs, chi2, infout);
            EXPECT_EQ(infout, k.fault);
            // A refused state vector is reported twice, in infout and in the module's error state,
            // with the same text.
            EXPECT_TRUE(LSQ_Error);
            EXPECT_EQ(LSQ_Error_Text, k.fault);
            EXPECT_EQ(chi2, 1.0e35f);
            EXPECT_EQ(vs.value(2), 2.0f);
        }
    }
}

TEST(Drivers, Evaluation_Limits) {
    const Line_Problem p;
    // The vector driver replaces ncyc below 5 n by 100 (n + 1); 5 n itself is kept.
    const LM_Model_Der four = [&p](int m, int, Array<float, 1>& x, Array<float, 1>& f,
                                   Array<float, 2>& j, int& iflag) {
        for (int i = 1; i <= m; ++i) {
            // Measured from the middle of 10..19, t lies within -4.5..4.5 and its cube within
            // about 91 either way; uncentred, the cube would reach 6859 and the four columns would
            // be far more alike in single precision.
            const double t = p.t[static_cast<std::size_t>(i - 1)] - 14.5;
            if (iflag == 1)
                f(i) = static_cast<float>(x(1) + x(2) * t + x(3) * t * t + x(4) * t * t * t -
                                          p.y[static_cast<std::size_t>(i - 1)]);
            // Column k holds t to the power k - 1. The model is linear in its four coefficients,
            // which lets the fit converge within the 20 evaluations of the second case.
            if (iflag == 2)
                for (int k = 1; k <= 4; ++k) j(i, k) = static_cast<float>(std::pow(t, k - 1));
        }
    };
    // With four parameters the bound is 5 x 4 = 20: 0 lies below it and becomes 100 x 5 = 500,
    // while 20 stays.
    for (const auto& [ncyc, after] : std::vector<std::pair<int, int>>{{0, 500}, {20, 20}}) {
        Array<float, 1> x(4), sx(4);
        LM_Conditions c = Conditions(4, ncyc);
        float chi2 = 0;
        std::string infout;
        LM_Der_Vector(four, 10, c, x, sx, chi2, true, infout);
        EXPECT_EQ(c.ncyc, after);
        EXPECT_TRUE(c.reached) << infout;
    }
    // maxfev 1: the first trial ends the fit with info 5, values written back.
    LM_State_Vector vs = Plain_Vector({1.0f, 0.5f});
    // A limit of 1 is below 5 x 2, yet LM_Der keeps it: the vector driver's replacement rule does
    // not apply here, and the message quotes the 1.
    LM_Conditions c = Conditions(2, 1);
    float chi2 = 0;
    std::string infout;
    LM_Der(p.Der(), 10, c, vs, chi2, true, infout);
    EXPECT_FALSE(c.reached);
    EXPECT_EQ(infout,
              "Convergence NOT reached: Number of calls to model function with iflag=1 has "
              "reached      1");
    // Reaching the limit is not a refusal: unlike after improper input, the parameters hold what
    // the fit had found by then.
    EXPECT_NE(vs.value(1), 1.0f);
}

TEST(Drivers, Outcome_Messages_By_Info) {
    struct Case {
        int info;
        bool reached;
        std::string der;  // the forward-difference driver has one blank less in 3 and 4
    };
    // The label takes 13 characters and the number 12, right-aligned with five decimals. Only the
    // messages of a converged fit begin with it.
    const std::string chi0 = "Initial Chi2:    12.34567";
    const std::vector<Case> cases{
        {1, true,
         chi0 + "     Convergence reached: The relative error in the sum of squares is at most "
                " 0.10000E-05"},
        {2, true,
         chi0 + "     Convergence reached: The relative error between x and the solution is at "
                "most  0.10000E-05"},
        {3, true,
         chi0 + "     Convergence reached: The relative error in the sum of squares and the "
                "difference between x and the solution are both at most  0.10000E-05"},
        {4, true,
         chi0 + "     Convergence reached: Residuals vector is orthogonal to the columns of the "
                "Jacobian to machine precision"},
        {8, true,
         chi0 + "     Convergence reached: Residuals vector is orthogonal to the columns of the "
                "Jacobian to machine precision"},
        {5, false,
         "Convergence NOT reached: Number of calls to model function with iflag=1 has reached "
         "   300"},
        {6, false,
         "Convergence NOT reached: Provided tolerance  0.10000E-05 is too small! No further "
         "reduction in the sum of squares is possible"},
        {7, false,
         "Convergence NOT reached: Provided tolerance  0.10000E-05 is too small! No further "
         "improvement in the approximate solution x is possible"}};
    for (const Case& k : cases) {
        // The number of blanks between the chi-square and the sentence, as each driver passes it.
        // It applies to infos 3, 4 and 8 only; 1 and 2 keep five blanks whatever is passed.
        for (const int blanks : {5, 4}) {
            // Starts as the opposite of what is expected, and infout with an old text, so that a
            // case passes only if both are written.
            bool reached = !k.reached;
            std::string infout = "old";
            EXPECT_TRUE(lsq_detail::Outcome_Message(k.info, 12.345671f, 1.0e-6f, 300, blanks,
                                                    reached, infout));
            std::string expected = k.der;
            // Removes the one blank directly after the chi-square, which turns the five-blank text
            // into the four-blank one.
            if (blanks == 4 && (k.info == 3 || k.info == 4 || k.info == 8))
                expected.erase(chi0.size(), 1);
            EXPECT_EQ(infout, expected);
            EXPECT_EQ(reached, k.reached);
        }
    }
    EXPECT_EQ(cases[2].der.size(), 167u);  // the longest record
    // A chi-square of 10^6 or more does not fit F12.5.
    bool reached = false;
    std::string infout;
    // 2000000.00000 needs 13 characters in a field of 12, and the field is then filled with
    // asterisks, as Fortran does. The first 25 characters are the label and that field.
    lsq_detail::Outcome_Message(1, 2.0e6f, 1.0e-6f, 300, 5, reached, infout);
    EXPECT_EQ(infout.substr(0, 25), "Initial Chi2:************");
}

TEST(Drivers, Zero_Residuals_At_The_Start_End_With_Info_4) {
    // The residuals are (x - 2) i, so the start at x = 2 is already the exact solution, and there
    // is no gradient to follow.
    const LM_Model_Der exact = [](int m, int, Array<float, 1>& x, Array<float, 1>& f,
                                  Array<float, 2>& j, int& iflag) {
        for (int i = 1; i <= m; ++i) {
            if (iflag == 1) f(i) = x(1) * static_cast<float>(i) - 2.0f * static_cast<float>(i);
            if (iflag == 2) j(i, 1) = static_cast<float>(i);
        }
    };
    LM_State_Vector vs = Plain_Vector({2.0f});
    LM_Conditions c = Conditions(1);
    // A value no fit can return, so that the 0 below must have been written by the driver.
    float chi2 = -1;
    std::string infout;
    LM_Der(exact, 3, c, vs, chi2, true, infout);
    EXPECT_TRUE(c.reached);
    EXPECT_EQ(infout,
              "Initial Chi2:     0.00000     Convergence reached: Residuals vector is orthogonal "
              "to the columns of the Jacobian to machine precision");
    EXPECT_EQ(chi2, 0.0f);
    EXPECT_EQ(vs.value(1), 2.0f);
    // The deviation comes from the Jacobian alone, and so exists even with all residuals 0: the
    // sum of i^2 over 1..3 is 14.
    EXPECT_NEAR(vs.sigma(1), 1 / std::sqrt(14.0), 1.0e-6);
}

TEST(Drivers, Large_Residual_Norms_Are_Reported_As_The_Norm) {
    // f = (x - 3e5, 1.2e6): the norm stays 1.2e6 at the solution, so chi2 is the norm itself.
    const LM_Model_Der far = [](int, int, Array<float, 1>& x, Array<float, 1>& f,
                                Array<float, 2>& j, int& iflag) {
        // The second residual does not depend on x, so no step can lower it. Squared, the norm
        // would give a chi-square of 1.44e12 with the divisor 2 - 1 = 1; the check below expects
        // 1.2e6 instead.
        if (iflag == 1) {
            f(1) = x(1) - 3.0e5f;
            f(2) = 1.2e6f;
        }
        if (iflag == 2) {
            j(1, 1) = 1.0f;
            j(2, 1) = 0.0f;
        }
    };
    LM_State_Vector vs = Plain_Vector({0.0f});
    LM_Conditions c = Conditions(1);
    float chi2 = 0;
    std::string infout;
    LM_Der(far, 2, c, vs, chi2, true, infout);
    EXPECT_NEAR(chi2, 1.2e6f, 1.0f);
    EXPECT_EQ(infout.substr(0, 25), "Initial Chi2:************");  // 10^6 does not fit F12.5
}

TEST(Drivers, A_Parameter_Without_Influence) {
    // The forward-difference driver: its curvature row is 0, d counts as 1, sd sqrt(1/1.0001).
    const Scale_Problem p;
    // Hands only x(1) on to the one-parameter model, so a change of x(2) leaves every residual
    // exactly as it was and its difference column is 0.
    const LM_Model_Fwd model = [&p](int m, int, Array<float, 1>& x, Array<float, 1>& f,
                                    int& iflag) {
        Array<float, 1> first{x(1)};
        p.Fwd()(m, 1, first, f, iflag);
    };
    LM_State_Vector vs = Plain_Vector({1.0f, 7.0f});
    LM_Conditions c = Conditions(2);
    float chi2 = 0;
    std::string infout;
    LM_Fwd_Diff(model, 4, c, vs, chi2, infout);
    EXPECT_TRUE(c.reached) << infout;
    // Without the 1 in place of the zero diagonal element and the damping on it, this matrix could
    // not be inverted; with them the case counts as an ordinary fit and not as a failure.
    EXPECT_FALSE(LSQ_Error);
    EXPECT_EQ(Curv_Matrix(2, 2), 0.0f);
    EXPECT_EQ(vs.value(2), 7.0f);
    EXPECT_NEAR(vs.sigma(2), std::sqrt(1 / 1.0001), 1.0e-6);
    EXPECT_NEAR(vs.sigma(1), p.sd / std::sqrt(1.0001), 1.0e-5);
}

TEST(LM_Der, A_Singular_Final_Matrix_Is_Always_Said) {
    // Ten parameters entering only as their sum: the normalised curvature is all ones, which
    // 1.00001 on the diagonal leaves singular to single precision, with positive pivots.
    const LM_Model_Der sum = [](int m, int n, Array<float, 1>& x, Array<float, 1>& f,
                                Array<float, 2>& j, int& iflag) {
        // Each column of the Jacobian is the same, so the data fix the sum of the parameters but
        // not how it is shared among them. The term in i % 3 cannot be matched by any sum, which
        // keeps the residuals from vanishing.
        float s = 0;
        for (int k = 1; k <= n; ++k) s += x(k);
        for (int i = 1; i <= m; ++i) {
            if (iflag == 1)
                f(i) = s * static_cast<float>(i) - 5.5f * static_cast<float>(i) +
                       0.1f * static_cast<float>(i % 3);
            if (iflag == 2)
                for (int k = 1; k <= n; ++k) j(i, k) = static_cast<float>(i);
        }
    };
    LM_State_Vector vs = Plain_Vector(std::vector<float>(10, 0.5f));
    LM_Conditions c = Conditions(10, 500);
    float chi2 = 0;
    std::string infout;
    LM_Der(sum, 12, c, vs, chi2, true, infout);
    EXPECT_TRUE(LSQ_Error);
    EXPECT_EQ(LSQ_Error_Text,
              " Singular Matrix at the end of LM_Der for calculating std deviations ...");
    EXPECT_NE(infout.find("Final Singular Matrix!"), std::string::npos) << infout;
    // LM_Der gives no deviations at all from a singular matrix, whereas the forward driver gives
    // doubtful ones (see the next test).
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(vs.sigma(k), 0.0f);
    // The fit's values are still written back.
    float total = 0;
    for (int k = 1; k <= 10; ++k) total += vs.value(k);
    // The start is 10 x 0.5 = 5, and the best sum is about 5.49, so a total other than 5 shows
    // that the parameters moved.
    EXPECT_NE(total, 5.0f);
}

TEST(LM_Fwd_Diff, A_Singular_Final_Matrix_Gives_Dubious_Deviations) {
    // Twelve parameters entering only as their sum (singular to single precision even with
    // 1.0001 on the diagonal) and a thirteenth without influence.
    const LM_Model_Fwd sum = [](int m, int n, Array<float, 1>& x, Array<float, 1>& f, int&) {
        float s = 0;
        // Stops before n, which leaves the last parameter out of the sum. The iflag is ignored and
        // the residuals are filled on every call.
        for (int k = 1; k < n; ++k) s += x(k);
        for (int i = 1; i <= m; ++i)
            f(i) = (s - 6.0f) * static_cast<float>(i) + 0.1f * static_cast<float>(i % 3);
    };
    LM_State_Vector vs = Plain_Vector(std::vector<float>(13, 0.25f));
    LM_Conditions c = Conditions(13, 2000);
    float chi2 = 0;
    std::string infout;
    LM_Fwd_Diff(sum, 15, c, vs, chi2, infout);
    EXPECT_TRUE(LSQ_Error);
    EXPECT_EQ(LSQ_Error_Text,
              " => Singular Matrix at the end of LM_Der for calculating std deviations ... "
              "provided sigmas are dubious!");
    // The thirteenth parameter is marked by this fixed large value, while the twelve that enter
    // the sum get positive deviations below it, which the error text calls dubious.
    EXPECT_EQ(vs.sigma(13), 99999.9f);
    for (int k = 1; k <= 12; ++k) {
        EXPECT_GT(vs.sigma(k), 0.0f);
        EXPECT_LT(vs.sigma(k), 99999.9f);
    }
}

TEST(Drivers, Every_Fit_Clears_An_Old_Failure) {
    const Scale_Problem p;
    for (const bool forward : {false, true}) {
        // Plants a failure as an earlier fit would leave it. The error state is shared by the
        // whole module, so a driver that did not clear it would make this good fit look like a
        // failed one.
        LSQ_Error_State.Set(" an old failure");
        LM_State_Vector vs = Plain_Vector({1.0f});
        LM_Conditions c = Conditions(1);
        float chi2 = 0;
        std::string infout;
        p.Fit(forward, c, vs, chi2, infout);
        EXPECT_TRUE(c.reached);
        EXPECT_FALSE(LSQ_Error);
        EXPECT_EQ(LSQ_Error_Text, "");
    }
}

TEST(Drivers, Models_That_Stop_Or_Return_No_Numbers_End_The_Fit_Defined) {
    const Scale_Problem p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string what;
        // Calls are counted from 1, so 0 matches none of them. The third call lies past the start,
        // so the fit is stopped while under way.
        int stop_at;        // the iflag-1 call that sets iflag -1 (0: never)
        bool nan_start;     // residuals NaN at the start
        bool nan_jacobian;  // derivatives infinite (analytic) / difference residuals NaN
        bool expect_error;
    };
    for (const Case& k :
         {Case{"stop", 3, false, false, false}, Case{"nan start", 0, true, false, true},
          Case{"nan jacobian", 0, false, true, true}}) {
        for (const bool forward : {false, true}) {
            SCOPED_TRACE(k.what + (forward ? " forward" : " analytic"));
            int calls = 0;
            // Shared by both models, so that they fail in the same way. The residuals come from
            // the analytic model, which also wants a Jacobian to write to and an iflag of its own,
            // kept at 1 so that difference calls with iflag 2 are given residuals too.
            auto residuals = [&](Array<float, 1>& x, Array<float, 1>& f, int& iflag) {
                Array<float, 2> unused(4, 1);
                int one = 1;
                p.Der()(4, 1, x, f, unused, one);
                // The count goes up only on calls with iflag 1, since the second condition is not
                // evaluated otherwise; difference calls do not bring the stop nearer.
                if (iflag == 1 && ++calls == k.stop_at) iflag = -1;
                if (k.nan_start) f(2) = nan;
                if (k.nan_jacobian && iflag == 2) f(1) = nan;
            };
            const LM_Model_Der der = [&](int, int, Array<float, 1>& x, Array<float, 1>& f,
                                         Array<float, 2>& j, int& iflag) {
                if (iflag == 1) residuals(x, f, iflag);
                if (iflag == 2) {
                    p.Der()(4, 1, x, f, j, iflag);
                    // The analytic driver meets the bad number in the Jacobian itself; the forward
                    // one meets it as a NaN residual in a difference call, from which its column
                    // is formed.
                    if (k.nan_jacobian) j(3, 1) = std::numeric_limits<float>::infinity();
                }
            };
            const LM_Model_Fwd fwd = [&](int, int, Array<float, 1>& x, Array<float, 1>& f,
                                         int& iflag) {
                if (iflag != 0) residuals(x, f, iflag);
            };
            LM_State_Vector vs = Plain_Vector({1.0f});
            LM_Conditions c = Conditions(1);
            float chi2 = 0;
            std::string infout = "old";
            if (forward)
                LM_Fwd_Diff(fwd, 4, c, vs, chi2, infout);
            else
                LM_Der(der, 4, c, vs, chi2, true, infout);
            EXPECT_FALSE(c.reached);
            EXPECT_EQ(LSQ_Error, k.expect_error);
            // A stop asked for by the model is no error: the fit ends not converged, with an empty
            // message in place of the old one. Numbers that are not finite are an error, and
            // infout repeats its text.
            EXPECT_EQ(infout, k.expect_error ? LSQ_Error_Text : std::string());
            if (k.nan_start) {
                EXPECT_EQ(chi2, 1.0e35f);
                EXPECT_EQ(vs.value(1), 1.0f);
            }
            // Holds for all three cases: whatever the model returned, no NaN or infinity may reach
            // the parameters.
            EXPECT_TRUE(std::isfinite(vs.value(1)));
        }
    }
}

TEST(LM_Fwd_Diff, Dump_On_The_Listing_Unit) {
    const Line_Problem p;
    LM_State_Vector vs = Plain_Vector({1.0f, 0.5f});
    LM_Conditions c = Conditions(2);
    float chi2 = 0;
    std::string infout;
    const std::vector<std::string> lines = lsq_test::Listing(
        "dump", [&](int unit) { LM_Fwd_Diff(p.Fwd(), 10, c, vs, chi2, infout, nullptr, unit); });
    // Asserted, not merely expected, because the checks below index the first lines and take the
    // last one.
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[0], "  Output pseudo-Jacobian for     2 free parameters");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lsq_test::Contains_Line(
        lines, "  Diagonal of the calculated Curvature matrix for     2 free parameters"));
    EXPECT_TRUE(lsq_test::Contains_Line(lines, "  Variances for     2 free parameters"));
    // The variances are the squared deviations.
    const std::string& last = lines.back();
    // The last line holds the variances, the first of them in its first ten characters. The print
    // keeps few digits, hence a tolerance of 0.2 % of the variance.
    EXPECT_NEAR(std::stod(last.substr(0, 10)), double(vs.sigma(1)) * vs.sigma(1),
                2.0e-3 * double(vs.sigma(1)) * vs.sigma(1));
}

TEST(LM_Stores, Are_Allocated_On_First_Use) {
    // In this style the child runs the test program anew instead of going on from a fork of this
    // process, where earlier tests may already have allocated the stores.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: nothing has used the module yet.
    EXPECT_EXIT(
        {
            const bool empty = Curv_Matrix.size() == 0 && Correl_Matrix.size() == 0;
            Ensure_LM_Stores();
            std::exit(empty && Curv_Matrix.rows() == LM_Max_Params ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarnel
