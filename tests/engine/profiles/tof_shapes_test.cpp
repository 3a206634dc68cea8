#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "engine/profiles/derivative_table.h"
#include "engine/profiles/tof_shapes.h"

namespace engine {
namespace {

constexpr double Pi = 3.14159265358979323846;
using cplx = std::complex<double>;

// Restores the Lorentzian switch, which is module data.
class TofShapes : public ::testing::Test {
  protected:
    void SetUp() override { Lorentzian_Part_On = false; }
    void TearDown() override { Lorentzian_Part_On = false; }
};

TEST_F(TofShapes, ErfcAgreesWithTheLibraryFunction) {
    for (double x = -6.0; x <= 26.0; x += 0.05) {
        const double ref = std::erfc(x);
        EXPECT_LE(std::fabs(Calc_Erfc_dp(x) - ref), 1.2e-7 * ref) << x;
        if (x <= 9.0) {
            // Single precision: exp(-x^2) carries the rounding of x^2, which grows with x, so
            // the single-precision function is held to the approximation's error in absolute
            // terms, and relatively where x^2 is small.
            const float xf = static_cast<float>(x);
            const double err = std::fabs(Calc_Erfc(xf) - std::erfc(double(xf)));
            EXPECT_LE(err, 2.0e-7) << x;
            if (std::fabs(x) <= 2.0) {
                EXPECT_LE(err, 4.0e-7 * std::erfc(xf)) << x;
            }
            EXPECT_NEAR(Calc_Erfc(-xf), 2.0f - Calc_Erfc(xf), 2.0e-7f) << x;
        }
        EXPECT_NEAR(Calc_Erfc_Deriv_dp(x), -2.0 / std::sqrt(Pi) * std::exp(-x * x),
                    1.0e-12 * std::exp(-x * x));
    }
    EXPECT_NEAR(Calc_Erfc(0.0f), 1.0f, 1.2e-7f);
    EXPECT_NEAR(Calc_Erfc_Deriv(0.5f), -1.1283792f * std::exp(-0.25f), 1.0e-7f);
}

// exp(z) E1(z) = integral over t of exp(-t) / (t + z), for z off the negative real axis:
// Simpson's rule over [0, 60].
cplx scaled_e1_by_quadrature(cplx z) {
    const int n = 120000;
    const double h = 60.0 / n;
    cplx sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double t = i * h;
        sum += std::exp(-t) / (t + z) * (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0));
    }
    return sum * h / 3.0;
}

TEST_F(TofShapes, ScaledExponentialIntegralAgreesWithIndependentValues) {
    EXPECT_EQ(Calc_Scaled_E1(cplx(0.0, 0.0)), cplx(1.0e300, 0.0));
    EXPECT_NEAR(Calc_Scaled_E1(cplx(1.0, 0.0)).real(), 0.596347362, 1.0e-9);
    // The real axis: E1(x) = -Ei(-x), and below zero E1(-x) = -Ei(x) - i pi. The values pass
    // through both branches: series (|z| <= 10, or |z| < 20 left of the axis) and continued
    // fraction. The alternating series loses some digits near |z| = 10.
    for (double x : {0.3, 1.0, 5.0, 9.9, 10.5, 15.0, 19.5, 25.0, 80.0}) {
        const cplx w = Calc_Scaled_E1(cplx(x, 0.0));
        EXPECT_NEAR(w.real(), -std::exp(x) * std::expint(-x), 1.0e-8 * std::fabs(w.real())) << x;
        EXPECT_EQ(w.imag(), 0.0) << x;
        const cplx v = Calc_Scaled_E1(cplx(-x, 0.0));
        EXPECT_NEAR(v.real(), -std::exp(-x) * std::expint(x), 1.0e-9 * std::fabs(v.real())) << -x;
        EXPECT_NEAR(v.imag(), -Pi * std::exp(-x), 1.0e-9 * Pi * std::exp(-x)) << -x;
    }
    for (const cplx z : {cplx(1.0, 1.0), cplx(-3.0, 2.0), cplx(12.0, 5.0), cplx(-15.0, 0.5),
                         cplx(4.0, -9.5), cplx(-8.0, 30.0)}) {
        const cplx w = Calc_Scaled_E1(z);
        const cplx ref = scaled_e1_by_quadrature(z);
        EXPECT_LE(std::abs(w - ref), 1.0e-7 * std::abs(ref)) << z;
    }
}

// Simpson's rule over [lo, hi] in steps of at most h.
template <class F>
double integral(F f, double lo, double hi, double h) {
    int n = static_cast<int>(std::ceil((hi - lo) / h));
    n += n % 2;
    const double s = (hi - lo) / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        sum += f(lo + i * s) * (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0));
    }
    return sum * s / 3.0;
}

// Steps of 1 microsecond for the Lorentzian parts: their narrowest features are some 15.
// The Lorentzian of FWHM H puts (1 / pi) (pi / 2 - atan(2 W / H)) of its area beyond W on one
// side; the tails of its convolutions with the exponentials carry the same weight.
double lorentz_tail(double H, double W) {
    return (Pi / 2.0 - std::atan(2.0 * W / H)) / Pi;
}

TEST_F(TofShapes, ShapesHaveUnitArea) {
    const float alpha = 0.2f, beta = 0.05f, H = 20.0f;
    auto b2b = [&](float eta) {
        return [=](double d) {
            return double(Calc_B2B_Exp_Gauss(static_cast<float>(d), alpha, beta, H, eta));
        };
    };
    EXPECT_NEAR(integral(b2b(0.0f), -300.0, 900.0, 0.5), 1.0, 1.0e-4);
    EXPECT_NEAR(integral(
                    [&](double d) {
                        return double(Calc_B2B_Exp_Gauss_Var(static_cast<float>(d), alpha, beta,
                                                             0.18033688f * H * H));
                    },
                    -300.0, 900.0, 0.5),
                1.0, 1.0e-4);
    Lorentzian_Part_On = true;
    const double W = 2000.0, eta = 0.6;
    EXPECT_NEAR(integral(b2b(0.6f), -W, W, 1.0) + 2.0 * eta * lorentz_tail(H, W), 1.0, 1.0e-4);

    // Ikeda-Carpenter: d = 1.5 A, lambda = d f = 1.5 A, kappa = 80 meV (R about 0.64).
    auto ic = [&](float e) {
        return [=](double d) {
            return double(
                Calc_B2B_Exp_PV(static_cast<float>(d), 1.5f, 0.3f, 0.03f, 15.0f, e, 80.0f, 1.0f));
        };
    };
    Lorentzian_Part_On = false;
    EXPECT_NEAR(integral(ic(0.0f), -200.0, 1200.0, 0.5), 1.0, 1.0e-4);
    Lorentzian_Part_On = true;
    EXPECT_NEAR(integral(ic(0.4f), -W, W, 1.0) + 2.0 * 0.4 * lorentz_tail(15.0, W), 1.0, 1.0e-4);
}

// Very fast exponentials leave the Gaussian of FWHM H, with half its maximum at H / 2. The
// products exp(u) erfc(y) are then far beyond the range where erfc can be formed (y about
// 150 at the peak).
TEST_F(TofShapes, FastExponentialsTendToTheGaussian) {
    const float H = 10.0f, alpha = 50.0f, beta = 50.0f;
    for (float d : {0.0f, 2.0f, -3.5f, 5.0f, 8.0f}) {
        const double g = 0.93943727 / H * std::exp(-4.0 * std::log(2.0) * d * d / (H * H));
        EXPECT_NEAR(Calc_B2B_Exp_Gauss(d, alpha, beta, H, 0.0f), g, 1.0e-3 * g) << d;
    }
    const float top = Calc_B2B_Exp_Gauss(0.0f, alpha, beta, H, 0.0f);
    EXPECT_NEAR(Calc_B2B_Exp_Gauss(H / 2, alpha, beta, H, 0.0f), top / 2, 1.0e-3f * top);
    EXPECT_NEAR(Calc_B2B_Exp_Gauss(-H / 2, alpha, beta, H, 0.0f), top / 2, 1.0e-3f * top);
}

TEST_F(TofShapes, SwitchTailsAndRefusedInput) {
    B2B_Gauss_Derivs d1, d2;
    const float v1 = Calc_B2B_Exp_Gauss(3.0f, 0.2f, 0.05f, 20.0f, 0.0f, &d1);
    const float v2 = Calc_B2B_Exp_Gauss(3.0f, 0.2f, 0.05f, 20.0f, 0.9f, &d2);
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(d2[5], 0.0f);

    // Far from the peak (u and v in the thousands) the value is finite and tiny, and the
    // derivatives are zero below 1e-30.
    for (float delta : {-20000.0f, -2500.0f, 6000.0f, 50000.0f}) {
        B2B_Gauss_Derivs d;
        const float v = Calc_B2B_Exp_Gauss(delta, 0.2f, 0.05f, 20.0f, 0.0f, &d);
        EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v < 1.0e-30f) << delta;
        for (float x : d) EXPECT_EQ(x, 0.0f) << delta;
        B2B_Gauss_Var_Derivs dv;
        EXPECT_TRUE(std::isfinite(Calc_B2B_Exp_Gauss_Var(delta, 0.2f, 0.05f, 72.0f, &dv)));
        for (float x : dv) EXPECT_EQ(x, 0.0f) << delta;
        B2B_PV_Derivs dp;
        const float p = Calc_B2B_Exp_PV(delta, 1.5f, 0.3f, 0.03f, 15.0f, 0.0f, 80.0f, 1.0f, &dp);
        EXPECT_TRUE(std::isfinite(p) && std::fabs(p) < 1.0e-30f) << delta;
    }

    // Inputs without a value give 0, never NaN.
    B2B_PV_Derivs dp;
    EXPECT_EQ(Calc_B2B_Exp_Gauss(1.0f, 0.2f, 0.05f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(Calc_B2B_Exp_Gauss(1.0f, 0.2f, -0.2f, 5.0f, 0.0f), 0.0f);
    EXPECT_EQ(Calc_B2B_Exp_Gauss_Var(1.0f, 0.2f, 0.05f, -1.0f), 0.0f);
    EXPECT_EQ(Calc_B2B_Exp_PV(1.0f, 1.5f, 0.3f, 0.3f, 15.0f, 0.0f, 80.0f, 1.0f, &dp), 0.0f);
    EXPECT_EQ(Calc_B2B_Exp_PV(1.0f, 1.5f, 0.3f, 0.03f, 15.0f, 0.0f, 0.0f, 1.0f, &dp), 0.0f);
    EXPECT_EQ(Calc_B2B_Exp_PV(1.0f, 0.0f, 0.3f, 0.03f, 15.0f, 0.0f, 80.0f, 1.0f, &dp), 0.0f);
    for (float x : dp) EXPECT_EQ(x, 0.0f);
}

// The Gaussian convolution of the back-to-back exponentials, A (exp(u) erfc(y) + exp(v) erfc(z)),
// written out with the run time's erfc, where neither factor of a product leaves double range.
double Direct_B2B_Gauss(double delta, double alpha, double beta, double sigma2) {
    const double g = std::sqrt(2.0 * sigma2);
    const double u = alpha / 2.0 * (alpha * sigma2 + 2.0 * delta);
    const double v = beta / 2.0 * (beta * sigma2 - 2.0 * delta);
    const double y = (alpha * sigma2 + delta) / g, z = (beta * sigma2 - delta) / g;
    return alpha * beta / (2.0 * (alpha + beta)) *
           (std::exp(u) * std::erfc(y) + std::exp(v) * std::erfc(z));
}

// exp(u) is taken in factors of some exp(333): where u asks for two, the value is still the
// direct product; and a decay constant so far below 0 that u is some 1e17, whose integral has no
// bound, gives infinity from a few factors, not from 1e15 of them.
TEST_F(TofShapes, LargeExponentsEndInTheirValue) {
    struct Case {
        float delta, alpha, beta, sigma2;
    };
    // u from 500 to 700 with erfc(y) about exp(-u): two factors.
    for (const Case c : {Case{0.0f, 1.0f, 0.05f, 1000.0f}, Case{-200.0f, 1.5f, 0.05f, 800.0f},
                         Case{100.0f, 1.0f, 0.05f, 1200.0f}}) {
        const double want = Direct_B2B_Gauss(c.delta, c.alpha, c.beta, c.sigma2);
        ASSERT_TRUE(std::isfinite(want) && want > 0.0) << c.delta;
        EXPECT_NEAR(Calc_B2B_Exp_Gauss_Var(c.delta, c.alpha, c.beta, c.sigma2), want, 1.0e-5 * want)
            << c.delta;
    }
    for (const float alpha : {-1.0e4f, -1.0e6f, -3.0e38f})
        for (const float sigma2 : {50.0f, 1.0e6f}) {
            B2B_Gauss_Var_Derivs dv;
            EXPECT_EQ(Calc_B2B_Exp_Gauss_Var(0.0f, alpha, 0.03f, sigma2, &dv),
                      std::numeric_limits<float>::infinity())
                << alpha << " " << sigma2;
            B2B_Gauss_Derivs d;
            const float H = std::sqrt(sigma2 / 0.18033688f);
            EXPECT_EQ(Calc_B2B_Exp_Gauss(0.0f, alpha, 0.03f, H, 0.0f, &d),
                      std::numeric_limits<float>::infinity())
                << alpha << " " << sigma2;
            B2B_PV_Derivs dp;
            EXPECT_FALSE(
                std::isfinite(Calc_B2B_Exp_PV(0.0f, 1.5f, alpha, 0.03f, H, 0.0f, 80.0f, 1.0f, &dp)))
                << alpha << " " << sigma2;
        }
}

TEST_F(TofShapes, DerivativesAgreeWithFiniteDifferences) {
    using test::Derivative_Row;
    std::vector<Derivative_Row> rows;
    auto f = [](double v) { return static_cast<float>(v); };
    for (bool lorentz : {false, true}) {
        Lorentzian_Part_On = lorentz;
        const std::string sw = lorentz ? " (Lorentzian on)" : "";
        const float a = 0.2f, b = 0.05f, H = 20.0f, e = 0.4f;
        for (float d : {-30.0f, -8.0f, 0.0f, 6.0f, 25.0f, 90.0f}) {
            B2B_Gauss_Derivs g;
            const float top = Calc_B2B_Exp_Gauss(0.0f, a, b, H, e);
            Calc_B2B_Exp_Gauss(d, a, b, H, e, &g);
            const std::string at = " delta=" + std::to_string(d) + sw;
            // The switch is read at evaluation time: each function sets it for itself.
            auto G = [lorentz](float d_, float a_, float b_, float H_, float e_) {
                Lorentzian_Part_On = lorentz;
                return double(Calc_B2B_Exp_Gauss(d_, a_, b_, H_, e_));
            };
            const double s = 0.01 * top;
            rows.push_back({"B2B d/dalpha" + at, a, 2e-3,
                            [=](double v) { return G(d, f(v), b, H, e); }, g[0], s / a});
            rows.push_back({"B2B d/dbeta" + at, b, 5e-4,
                            [=](double v) { return G(d, a, f(v), H, e); }, g[1], s / b});
            rows.push_back({"B2B d/ddelta" + at, d, 0.05,
                            [=](double v) { return G(f(v), a, b, H, e); }, g[2], s / H});
            rows.push_back({"B2B d/dH" + at, H, 0.05, [=](double v) { return G(d, a, b, f(v), e); },
                            g[4], s / H});
            rows.push_back({"B2B d/dsigma2" + at, 0.18033688 * H * H, 0.2,
                            [=](double v) { return G(d, a, b, f(std::sqrt(v / 0.18033688)), e); },
                            g[3], s / (H * H)});
            if (lorentz) {
                rows.push_back({"B2B d/deta" + at, e, 0.01,
                                [=](double v) { return G(d, a, b, H, f(v)); }, g[5], s});
            }

            if (!lorentz) {
                B2B_Gauss_Var_Derivs gv;
                const float s2 = 0.18033688f * H * H;
                Calc_B2B_Exp_Gauss_Var(d, a, b, s2, &gv);
                auto GV = [](float d_, float a_, float b_, float s2_) {
                    return double(Calc_B2B_Exp_Gauss_Var(d_, a_, b_, s2_));
                };
                rows.push_back({"Var d/dalpha" + at, a, 2e-3,
                                [=](double v) { return GV(d, f(v), b, s2); }, gv[0], s / a});
                rows.push_back({"Var d/dbeta" + at, b, 5e-4,
                                [=](double v) { return GV(d, a, f(v), s2); }, gv[1], s / b});
                rows.push_back({"Var d/ddelta" + at, d, 0.05,
                                [=](double v) { return GV(f(v), a, b, s2); }, gv[2], s / H});
                rows.push_back({"Var d/dsigma2" + at, s2, 0.2,
                                [=](double v) { return GV(d, a, b, f(v)); }, gv[3], s / s2});
                rows.push_back({"Var d/dH" + at, H, 0.05,
                                [=](double v) { return GV(d, a, b, f(0.18033688 * v * v)); }, gv[4],
                                s / H});
            }

            B2B_PV_Derivs p;
            const float dd = 1.5f, k = 80.0f, ff = 1.0f, pa = 0.3f, pb = 0.03f, pH = 15.0f;
            const float ptop = Calc_B2B_Exp_PV(0.0f, dd, pa, pb, pH, e, k, ff);
            Calc_B2B_Exp_PV(d, dd, pa, pb, pH, e, k, ff, &p);
            auto IC = [lorentz, dd, ff](float d_, float a_, float b_, float H_, float e_,
                                        float k_) {
                Lorentzian_Part_On = lorentz;
                return double(Calc_B2B_Exp_PV(d_, dd, a_, b_, H_, e_, k_, ff));
            };
            const double ps = 0.01 * ptop;
            rows.push_back({"IC d/dalpha" + at, pa, 2e-3,
                            [=](double v) { return IC(d, f(v), pb, pH, e, k); }, p[0], ps / pa});
            rows.push_back({"IC d/dbeta" + at, pb, 2e-4,
                            [=](double v) { return IC(d, pa, f(v), pH, e, k); }, p[1], ps / pb});
            rows.push_back({"IC d/ddelta" + at, d, 0.05,
                            [=](double v) { return IC(f(v), pa, pb, pH, e, k); }, p[2], ps / pH});
            rows.push_back({"IC d/dH" + at, pH, 0.05,
                            [=](double v) { return IC(d, pa, pb, f(v), e, k); }, p[4], ps / pH});
            rows.push_back(
                {"IC d/dsigma2" + at, 0.18033688 * pH * pH, 0.2,
                 [=](double v) { return IC(d, pa, pb, f(std::sqrt(v / 0.18033688)), e, k); }, p[3],
                 ps / (pH * pH)});
            rows.push_back({"IC d/dkappa" + at, k, 0.5,
                            [=](double v) { return IC(d, pa, pb, pH, e, f(v)); }, p[6], ps / k});
            if (lorentz) {
                rows.push_back({"IC d/deta" + at, e, 0.01,
                                [=](double v) { return IC(d, pa, pb, pH, f(v), k); }, p[5], ps});
            }
        }
    }
    test::Check_Derivative_Table(rows);
}

}  // namespace
}  // namespace engine
