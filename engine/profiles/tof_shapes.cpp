/*
 * Computes time-of-flight peak shapes, in which exponential decays are convolved with a Gaussian,
 * a Lorentzian or a mixture of the two, together with their parameter derivatives. Gaussian parts
 * are built from exp(u) erfc(y) products, Lorentzian parts from the imaginary part of exp(z)
 * E1(z), and the two are mixed by eta. The profile functions take and return single precision but
 * work in double, because the exponentials span a huge range and partly cancel. No state is kept
 * between calls. A further function blends two position formulas through erfc.
 */
#include "engine/profiles/tof_shapes.h"

#include <cmath>

namespace engine {

namespace {

using cplx = std::complex<double>;

constexpr double Sigma2_Per_H2 = 0.18033688011112042;    // 1 / (8 ln 2)
// Twice Sigma2_Per_H2, so this times H is d(sigma^2)/dH; dividing a derivative by H by it gives
// the derivative by sigma^2.
constexpr double Sigma2_Per_H2x2 = 0.36067376022224085;  // 1 / (4 ln 2)
constexpr double Two_Over_Pi = 0.6366197723675814;
constexpr double Pi = 3.14159265358979323846;
constexpr double Sqrt_Pi = 1.7724538509055159;
constexpr double Euler_Gamma = 0.5772156649015328;
constexpr double Two_Over_Sqrt_Pi = 1.128379167096;
constexpr double Neutron_Energy = 81.799;
// Relative spread of the split decay rates in Calc_B2B_Exp_PV: alpha = 2 gives 1.9, 2.1 and 2.
constexpr double IC_K = 0.05;
// Beyond this argument erfc underflows in double precision; exp(u) erfc(y) is then taken from
// the asymptotic expansion of erfc.
constexpr double Asymptotic_Y = 27.0;

// The Numerical Recipes Chebyshev fit of erfc, with a relative error of about 1.2e-7 even when T
// is double. It is fitted for |x| and mirrored by erfc(-x) = 2 - erfc(x).
template <class T>
T nr_erfc(T x) {
    const T z = std::fabs(x);
    const T t = T(1) / (T(1) + T(0.5) * z);
    const T r =
        t *
        std::exp(-z * z - T(1.26551223) +
                 t * (T(1.00002368) +
                      t * (T(0.37409196) +
                           t * (T(0.09678418) +
                                t * (T(-0.18628806) +
                                     t * (T(0.27886807) +
                                          t * (T(-1.13520398) +
                                               t * (T(1.48851587) + t * (T(-0.82215223) +
                                                                         t * T(0.17087277))))))))));
    return x < T(0) ? T(2) - r : r;
}

// exp(u) erfc(y) and exp(u) erfc'(y), without overflow: exp(u) is applied in N equal factors of
// at most about exp(333). Where erfc(y) would underflow, both come from the asymptotic
// expansion, in which exp(u - y^2) stays finite.
struct Exp_Erfc {
    double value, deriv;
};

Exp_Erfc exp_erfc(double u, double y) {
    // The callers' arguments satisfy u - y^2 = -delta^2 / (2 sigma^2), so this exponent is never
    // positive however large u is. At y = 27, v is 1458 and the first term left out of the series,
    // 105 / v^4, is about 2e-11.
    if (y >= Asymptotic_Y) {
        const double e = std::exp(u - y * y);
        const double v = 2.0 * y * y;
        return {e / (Sqrt_Pi * y) * (1.0 - 1.0 / v + 3.0 / (v * v) - 15.0 / (v * v * v)),
                -Two_Over_Sqrt_Pi * e};
    }
    // u = 1000 gives 3 factors of exp(333.3); u = 400 gives 1.2, rounded to a single factor
    // exp(400), still below the double overflow near exp(709). A negative u also takes one factor,
    // which can at worst underflow to 0.
    long n = std::lround(0.003 * u);
    if (n < 2) n = 1;
    const double e = std::exp(u / static_cast<double>(n));
    // The small erfc value meets the first factor here and the others one by one, so a huge exp(u)
    // is never formed on its own. The loop below therefore starts at 1.
    double value = Calc_Erfc_dp(y) * e;
    double deriv = Calc_Erfc_Deriv_dp(y) * e;
    // Below Asymptotic_Y erfc(y) and its derivative are at least some 1e-318 or exactly 0, and
    // each factor is about exp(333): within a few factors both stand at 0, at infinity or at no
    // number, where the rest cannot move them. A decay constant of -1e4 makes a u that calls for
    // millions of factors, and a run would spend minutes a point on them.
    const auto settled = [](double x) { return x == 0.0 || !std::isfinite(x); };
    for (long i = 1; i < n && !(settled(value) && settled(deriv)); ++i) {
        value *= e;
        deriv *= e;
    }
    return {value, deriv};
}

// Im w(z) and the derivative of w: dw/dz = w - 1/z.
struct Scaled_E1_Im {
    double im;
    cplx dw;
};

Scaled_E1_Im scaled_e1_im(cplx z) {
    const cplx w = Calc_Scaled_E1(z);
    return {w.imag(), w - 1.0 / z};
}

}  // namespace

double Calc_Erfc_dp(double x) {
    return nr_erfc(x);
}

float Calc_Erfc(float x) {
    return nr_erfc(x);
}

// Blends two position formulas with the weight n. For positive wcross, n tends to 1 at small d,
// where Te rules, and to 0 at large d, where Tt rules; at 1/d = xcross it is about 0.5 and T is
// the mean of both. d must not be 0.
Thermal_TOF_Position Calc_Thermal_TOF_Position(float d, float zero, float dtt1, float ztherm,
                                               float dtt1t, float dtt2t, float xcross,
                                               float wcross) {
    Thermal_TOF_Position p;
    p.n = 0.5f * Calc_Erfc(wcross * (xcross - 1.0f / d));
    p.Te = zero + dtt1 * d;
    p.Tt = ztherm + dtt1t * d - dtt2t / d;
    p.T = p.n * p.Te + (1.0f - p.n) * p.Tt;
    return p;
}

// The analytic derivative of erfc, not that of the fit in nr_erfc, so value and derivative agree
// only to the accuracy of the fit.
double Calc_Erfc_Deriv_dp(double x) {
    return -Two_Over_Sqrt_Pi * std::exp(-x * x);
}

float Calc_Erfc_Deriv(float x) {
    return -1.1283792f * std::exp(-x * x);
}

// Returns exp(z) E1(z) as one quantity, since for large positive real parts exp(z) overflows while
// E1 underflows and only the product stays usable.
cplx Calc_Scaled_E1(cplx z) {
    const double a = std::abs(z);
    // log(z) is singular at 0; a huge real value with no imaginary part stands in for the
    // infinity.
    if (a == 0.0) return {1.0e300, 0.0};
    // With a positive real part the power series loses digits to cancellation as |z| grows, so the
    // continued fraction takes over beyond 10. Towards the negative real axis the fraction
    // converges slowly, and the series is kept up to 20.
    if (a > 10.0 && (z.real() > 0.0 || a >= 20.0)) {
        cplx t = 0.0;
        // The fraction is evaluated from its innermost level outwards, at a fixed depth of 120.
        for (int j = 120; j >= 1; --j) t = double(j) / (1.0 + double(j) / (z + t));
        cplx w = 1.0 / (z + t);
        // E1 has its branch cut on the negative real axis, where the fraction yields only the real
        // principal value. Subtracting i pi exp(z) gives the value just above the cut, the side
        // that log(z) in the series takes for an imaginary part of +0.
        if (z.real() <= 0.0 && std::fabs(z.imag()) <= 1.0e-9) {
            w -= cplx(0.0, Pi) * std::exp(z);
        }
        return w;
    }
    cplx s = 1.0, c = 1.0;
    for (int j = 1; j <= 150; ++j) {
        // Terms (-z)^j / ((j+1) (j+1)!) by recurrence: 1, -z/4, z^2/18 and so on.
        c = -c * double(j) * z / double((j + 1) * (j + 1));
        s += c;
        if (std::abs(c) <= 1.0e-15 * std::abs(s)) break;
    }
    return std::exp(z) * (-Euler_Gamma - std::log(z) + z * s);
}

namespace {

// The Gaussian convolution G of the back-to-back exponentials and its derivatives by delta,
// alpha, beta and sigma^2 (the derivatives only when G > 1e-30 and asked for).
struct B2B_Gauss_Terms {
    double G = 0.0, dG_ddelta = 0.0, dG_dalpha = 0.0, dG_dbeta = 0.0, dG_dsigma2 = 0.0;
};

// The alpha term shapes the side of negative delta and the beta term that of positive delta; A is
// the common normalisation. The derivatives follow by the chain rule through u, y, v, z and A.
B2B_Gauss_Terms b2b_gauss(double delta, double alpha, double beta, double sigma2, bool derivs) {
    B2B_Gauss_Terms r;
    const double g = std::sqrt(2.0 * sigma2);
    const double u = alpha / 2.0 * (alpha * sigma2 + 2.0 * delta);
    const double v = beta / 2.0 * (beta * sigma2 - 2.0 * delta);
    const double y = (alpha * sigma2 + delta) / g;
    const double z = (beta * sigma2 - delta) / g;
    const double A = alpha * beta / (2.0 * (alpha + beta));
    const Exp_Erfc ta = exp_erfc(u, y);
    const Exp_Erfc tb = exp_erfc(v, z);
    r.G = A * (ta.value + tb.value);
    // Written as a negation so that a G that is not a number also leaves with zero derivatives.
    if (!derivs || !(r.G > 1.0e-30)) return r;
    const double ab2 = 2.0 * (alpha + beta) * (alpha + beta);
    r.dG_ddelta = A * (alpha * ta.value + ta.deriv / g - beta * tb.value - tb.deriv / g);
    // beta^2 / ab2 is dA/dalpha; the second part carries du/dalpha = alpha sigma2 + delta and
    // dy/dalpha = sigma2 / g.
    r.dG_dalpha = beta * beta / ab2 * (ta.value + tb.value) +
                  A * ((alpha * sigma2 + delta) * ta.value + ta.deriv * sigma2 / g);
    r.dG_dbeta = alpha * alpha / ab2 * (ta.value + tb.value) +
                 A * ((beta * sigma2 - delta) * tb.value + tb.deriv * sigma2 / g);
    const double g2 = g * g;
    r.dG_dsigma2 = A * (alpha * alpha / 2.0 * ta.value + ta.deriv * (alpha / g - y / g2) +
                        beta * beta / 2.0 * tb.value + tb.deriv * (beta / g - z / g2));
    return r;
}

}  // namespace

// A width that is not positive, or alpha + beta = 0, gives 0 with all derivatives 0. Without
// lorentzian the result is the pure Gaussian convolution, eta is ignored and its derivative is 0.
float Calc_B2B_Exp_Gauss(float delta, float alpha, float beta, float H, float eta,
                         B2B_Gauss_Derivs* deriv, bool lorentzian) {
    if (deriv) deriv->fill(0.0f);
    if (!(H > 0.0f) || alpha + beta == 0.0f) return 0.0f;
    const double dl = delta, al = alpha, be = beta, h = H, et = eta;
    const double sigma2 = Sigma2_Per_H2 * h * h;
    const B2B_Gauss_Terms gt = b2b_gauss(dl, al, be, sigma2, deriv != nullptr);
    const double dsigma2_dH = 2.0 * Sigma2_Per_H2 * h;

    double value = gt.G;
    double d_alpha = gt.dG_dalpha, d_beta = gt.dG_dbeta, d_delta = gt.dG_ddelta;
    double d_H = gt.dG_dsigma2 * dsigma2_dH, d_eta = 0.0;
    if (lorentzian) {
        const double A = al * be / (2.0 * (al + be));
        // The arguments are alpha (delta + i H/2) and beta (-delta + i H/2); the opposite signs of
        // delta are why the wq term is subtracted in dL_ddelta.
        const cplx p(al * dl, al * h / 2.0);
        const cplx q(-be * dl, be * h / 2.0);
        const Scaled_E1_Im wp = scaled_e1_im(p);
        const Scaled_E1_Im wq = scaled_e1_im(q);
        const double L = -Two_Over_Pi * A * (wp.im + wq.im);
        value = (1.0 - et) * gt.G + et * L;
        if (deriv) {
            const double ab2 = 2.0 * (al + be) * (al + be);
            const double dL_ddelta =
                -Two_Over_Pi * A * (std::imag(wp.dw * al) - std::imag(wq.dw * be));
            const double dL_dalpha = -Two_Over_Pi * (be * be / ab2 * (wp.im + wq.im) +
                                                     A * std::imag(wp.dw * cplx(dl, h / 2.0)));
            const double dL_dbeta = -Two_Over_Pi * (al * al / ab2 * (wp.im + wq.im) +
                                                    A * std::imag(wq.dw * cplx(-dl, h / 2.0)));
            const double dL_dH =
                -Two_Over_Pi * A *
                (std::imag(wp.dw * cplx(0.0, al / 2.0)) + std::imag(wq.dw * cplx(0.0, be / 2.0)));
            // Where G is too small for its derivatives they enter as 0, and the slowly falling
            // Lorentzian tail still contributes its share.
            d_alpha = (1.0 - et) * d_alpha + et * dL_dalpha;
            d_beta = (1.0 - et) * d_beta + et * dL_dbeta;
            d_delta = (1.0 - et) * d_delta + et * dL_ddelta;
            d_H = (1.0 - et) * d_H + et * dL_dH;
            d_eta = L - gt.G;
        }
    }
    // Order: alpha, beta, delta, sigma^2, H, eta. The sigma^2 entry is the whole derivative by H
    // divided by d(sigma^2)/dH, so it includes the Lorentzian part.
    if (deriv) {
        *deriv = {static_cast<float>(d_alpha), static_cast<float>(d_beta),
                  static_cast<float>(d_delta), static_cast<float>(d_H / (Sigma2_Per_H2x2 * h)),
                  static_cast<float>(d_H),     static_cast<float>(d_eta)};
    }
    return static_cast<float>(value);
}

float Calc_B2B_Exp_Gauss_Var(float delta, float alpha, float beta, float sigma2,
                             B2B_Gauss_Var_Derivs* deriv) {
    if (deriv) deriv->fill(0.0f);
    if (!(sigma2 > 0.0f) || alpha + beta == 0.0f) return 0.0f;
    const double s2 = sigma2;
    const B2B_Gauss_Terms gt = b2b_gauss(delta, alpha, beta, s2, deriv != nullptr);
    // The last entry is the derivative by H, with d(sigma^2)/dH written in terms of sigma^2: at
    // sigma2 = 1 the factor is 2 sqrt(0.18034) = 0.849.
    if (deriv) {
        *deriv = {static_cast<float>(gt.dG_dalpha), static_cast<float>(gt.dG_dbeta),
                  static_cast<float>(gt.dG_ddelta), static_cast<float>(gt.dG_dsigma2),
                  static_cast<float>(2.0 * gt.dG_dsigma2 * std::sqrt(Sigma2_Per_H2 * s2))};
    }
    return static_cast<float>(gt.G);
}

// Sums four one-sided decays with rates a[j] and weights N[j], each convolved with the Gaussian
// and, if asked, the Lorentzian. The nearly equal rates around alpha form a second difference that
// stands for a t^2 exp(-alpha t) pulse, and R moves part of it into the slower or faster decay
// beta.
float Calc_B2B_Exp_PV(float delta, float d, float alpha, float beta, float H, float eta,
                      float kappa, float f, B2B_PV_Derivs* deriv, bool lorentzian) {
    if (deriv) deriv->fill(0.0f);
    const double dl = delta, al = alpha, be = beta, h = H, et = eta, ka = kappa;
    const double lambda = static_cast<double>(d) * f;
    const double a[4] = {al * (1.0 - IC_K), al * (1.0 + IC_K), al, be};
    // The weights divide by the differences between beta and the three alpha rates, so an exact
    // match, such as alpha = beta = 2, returns 0 with zero derivatives.
    if (!(H > 0.0f) || ka == 0.0 || lambda == 0.0 || a[0] == be || a[1] == be || al == be) {
        return 0.0f;
    }
    const double sigma2 = Sigma2_Per_H2 * h * h;
    const double g = std::sqrt(2.0 * sigma2);
    const double g2 = g * g;
    const double lam2 = lambda * lambda;
    const double R = std::exp(-Neutron_Energy / (ka * lam2));
    const double k2 = IC_K * IC_K;
    // Brings the Gaussian sum to unit area whatever R is; with IC_K = 0.05 it equals 99.75 alpha.
    const double Q = 0.25 * al * (1.0 - k2) / k2;

    const double d1 = a[0] - be, d2 = a[1] - be, d3 = al - be;
    const double N4_per_R = 2.0 * al * al * be * k2 / (d1 * d3 * d2);
    // The weights sum to 0 for any R, so the decays cancel at the start of the pulse. For alpha =
    // 1, beta = 0.5 and R = 1 the first three add up to -0.0202 and the last is 0.0202. A change
    // to one weight must keep this balance.
    const double N[4] = {1.0 - R * a[0] / d1, 1.0 - R * a[1] / d2, -2.0 * (1.0 - R * al / d3),
                         R * N4_per_R};
    // Derivatives of the weights by alpha, beta and R.
    const double N4 = N[3];
    const double dN_dalpha[4] = {
        (1.0 - IC_K) * R * be / (d1 * d1), (1.0 + IC_K) * R * be / (d2 * d2),
        -2.0 * R * be / (d3 * d3),
        N4 * (2.0 / al - (1.0 - IC_K) / d1 - 1.0 / d3 - (1.0 + IC_K) / d2)};
    const double dN_dbeta[4] = {-R * a[0] / (d1 * d1), -R * a[1] / (d2 * d2),
                                2.0 * R * al / (d3 * d3),
                                N4 * (1.0 / be + 1.0 / d1 + 1.0 / d3 + 1.0 / d2)};
    const double dN_dR[4] = {-a[0] / d1, -a[1] / d2, 2.0 * al / d3, N4_per_R};
    const double da_dalpha[4] = {1.0 - IC_K, 1.0 + IC_K, 1.0, 0.0};
    const double da_dbeta[4] = {0.0, 0.0, 0.0, 1.0};
    const double dR_dkappa = R * Neutron_Energy / (ka * ka * lam2);

    double S = 0.0, dS_ddelta = 0.0, dS_dalpha = 0.0, dS_dbeta = 0.0, dS_dsigma2 = 0.0, dS_dR = 0.0;
    for (int j = 0; j < 4; ++j) {
        const double y = (a[j] * sigma2 - dl) / g;
        const double u = a[j] / 2.0 * (a[j] * sigma2 - 2.0 * dl);
        const Exp_Erfc t = exp_erfc(u, y);
        S += N[j] * t.value;
        const double dT_ddelta = -a[j] * t.value - t.deriv / g;
        const double dT_da = (a[j] * sigma2 - dl) * t.value + t.deriv * sigma2 / g;
        const double dT_dsigma2 = a[j] * a[j] / 2.0 * t.value + t.deriv * (a[j] / g - y / g2);
        dS_ddelta += N[j] * dT_ddelta;
        // Both the weight and the rate depend on alpha; da_dalpha is 0 for the beta term, which
        // then changes through its weight alone.
        dS_dalpha += dN_dalpha[j] * t.value + N[j] * dT_da * da_dalpha[j];
        dS_dbeta += dN_dbeta[j] * t.value + N[j] * dT_da * da_dbeta[j];
        dS_dsigma2 += N[j] * dT_dsigma2;
        dS_dR += dN_dR[j] * t.value;
    }
    const double dsigma2_dH = 2.0 * Sigma2_Per_H2 * h;
    const bool gauss_derivs = deriv && S > 1.0e-35;
    double d_delta = 0.0, d_alpha = 0.0, d_beta = 0.0, d_H = 0.0, d_kappa = 0.0;
    if (gauss_derivs) {
        d_delta = dS_ddelta;
        d_alpha = dS_dalpha;
        d_beta = dS_dbeta;
        d_H = dS_dsigma2 * dsigma2_dH;
        d_kappa = dS_dR * dR_dkappa;
    }

    double value = Q * S, d_eta = 0.0;
    if (lorentzian) {
        double L = 0.0, dL_ddelta = 0.0, dL_dalpha = 0.0, dL_dbeta = 0.0, dL_dH = 0.0, dL_dR = 0.0;
        for (int j = 0; j < 4; ++j) {
            const Scaled_E1_Im w = scaled_e1_im(cplx(-a[j] * dl, a[j] * h / 2.0));
            // On the same scale as exp(u) erfc(y): both tend to 2 exp(-a delta) far out on the
            // decay side as H shrinks, so the same N and Q serve both parts.
            const double P = -Two_Over_Pi * w.im;
            L += N[j] * P;
            if (!deriv) continue;
            const double dP_ddelta = -Two_Over_Pi * std::imag(w.dw * (-a[j]));
            const double dP_da = -Two_Over_Pi * std::imag(w.dw * cplx(-dl, h / 2.0));
            const double dP_dH = -Two_Over_Pi * std::imag(w.dw * cplx(0.0, a[j] / 2.0));
            dL_ddelta += N[j] * dP_ddelta;
            dL_dalpha += dN_dalpha[j] * P + N[j] * dP_da * da_dalpha[j];
            dL_dbeta += dN_dbeta[j] * P + N[j] * dP_da * da_dbeta[j];
            dL_dH += N[j] * dP_dH;
            dL_dR += dN_dR[j] * P;
        }
        value = Q * ((1.0 - et) * S + et * L);
        d_delta = (1.0 - et) * d_delta + et * dL_ddelta;
        d_alpha = (1.0 - et) * d_alpha + et * dL_dalpha;
        d_beta = (1.0 - et) * d_beta + et * dL_dbeta;
        d_H = (1.0 - et) * d_H + et * dL_dH;
        d_kappa = (1.0 - et) * d_kappa + et * dL_dR * dR_dkappa;
        d_eta = Q * (L - S);
    }
    // Q is proportional to alpha, which adds value / al to the first entry. d_eta already contains
    // Q and is not multiplied again.
    if (deriv) {
        *deriv = {static_cast<float>(Q * d_alpha + value / al),
                  static_cast<float>(Q * d_beta),
                  static_cast<float>(Q * d_delta),
                  static_cast<float>(Q * d_H / (Sigma2_Per_H2x2 * h)),
                  static_cast<float>(Q * d_H),
                  static_cast<float>(d_eta),
                  static_cast<float>(Q * d_kappa)};
    }
    return static_cast<float>(value);
}

}  // namespace engine
