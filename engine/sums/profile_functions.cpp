/*
 * Evaluates one peak's shape at one point, scaled by its width, for a numbered choice of profile
 * functions, with the slopes a least-squares refinement needs. Calc_Profile_Function takes the
 * peak from the shared Current_Peak and its shape values from Shape_Work, and hands back slopes
 * through Current_Peak as well as the value it returns. Code 6 reads constants that
 * Get_PearsonVII_Norm must have stored beforehand for the same phase and n. The slopes for the
 * triple peak and for the numerical table's column parameter come from separate functions, called
 * with the same peak state.
 */
#include "engine/sums/profile_functions.h"

#include <algorithm>
#include <cmath>

#include "engine/io/run_io.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/tof_shapes.h"
#include "engine/storage/data_model.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

constexpr float Four_Ln2 = 2.7725887f;
constexpr float Gauss_Height = 0.93943727f;    // 2 sqrt(ln2/pi)
constexpr float Lorentz_Height = 0.63661975f;  // 2/pi
constexpr int Listing = 7;

// The tabulated dR/dm at the nodes of R.
constexpr std::array<float, PVII_Nodes> Ratio_Deriv = {
    1.390576f, 1.334036f, 1.282282f, 1.234747f, 1.190975f, 1.150537f, 1.113079f, 1.078304f,
    1.045950f, 1.015831f, 0.987556f, 0.961144f, 0.936314f, 0.913013f, 0.891052f, 0.870228f,
    0.850726f, 0.832193f, 0.814684f, 0.798032f, 0.782274f, 0.767112f, 0.752807f, 0.739098f,
    0.726022f, 0.713542f, 0.701621f, 0.690110f, 0.679232f, 0.668690f, 0.658669f, 0.648871f,
    0.639521f, 0.630580f, 0.621825f, 0.613555f, 0.605434f, 0.597760f, 0.590086f, 0.582896f,
    0.575967f, 0.569075f, 0.562482f, 0.555962f, 0.549890f, 0.543743f, 0.538044f, 0.532381f,
    0.526905f, 0.521578f, 0.516400f, 0.511296f};

// Node k stands at m = 0.6 + 0.02 k, so both gamma arguments stay positive (m - 0.5 starts at
// 0.1). Values are rounded to six decimals: k = 20 gives m = 1 and 1 / sqrt(pi) = 0.564190.
std::array<float, PVII_Nodes> ratio_table() {
    std::array<float, PVII_Nodes> r{};
    for (int k = 0; k < PVII_Nodes; ++k) {
        const double m = 0.6 + 0.02 * k;
        r[k] =
            static_cast<float>(std::round(std::tgamma(m) / std::tgamma(m - 0.5) * 1.0e6) / 1.0e6);
    }
    return r;
}

// psi(x) for x > 0: the recurrence up to 6, then the asymptotic series.
double Digamma(double x) {
    double psi = 0.0;
    // Uses psi(x) = psi(x + 1) - 1 / x to move x to where the series is accurate; x = 0.1 takes
    // six steps to 6.1.
    while (x < 6.0) {
        psi -= 1.0 / x;
        x += 1.0;
    }
    const double r = 1.0 / (x * x);
    return psi + std::log(x) - 0.5 / x -
           r * (1.0 / 12.0 - r * (1.0 / 120.0 - r * (1.0 / 252.0 - r / 240.0)));
}

float pv(float eta, float x) {
    return Calc_PV_Shape(eta, x);
}

// The numerical profile of code 8 at u = Delta/H for the column parameter ref: F, and J, the
// slope dF/du, and the slope dF/dref across the columns; all 0 outside the tabulated abscissae.
void numerical_profile(float u, float ref, float& F, float& J, float* by_ref = nullptr) {
    const auto& rc = Run_Controls;
    F = J = 0.0f;
    if (by_ref) *by_ref = 0.0f;
    // The counts are held to the table's dimensions; interpolation needs at least two abscissae
    // and one column.
    const int nu = std::clamp(rc.Shape_Points, 0, NPR);
    const int nt = std::clamp(rc.Shape_Count, 0, INPR);
    if (nu < 2 || nt < 1) return;
    const auto& t = rc.Shape_Values;
    const auto& a = rc.Shape_Abscissa;
    const auto& Y = rc.Shape_Table_1;
    int j = 1;
    float K = 0.0f, dK = 0.0f;
    if (nt > 1) {
        // The bracket is clamped so that column j + 1 exists, but K is not: a ref beyond the end
        // columns extrapolates linearly. With columns at 10 and 20, ref = 25 gives K = 1.5.
        j = std::clamp(quarnel::Find_Bracket_Index(t, nt, ref), 1, nt - 1);
        const float dt = t(j + 1) - t(j);
        K = dt != 0.0f ? (ref - t(j)) / dt : 0.0f;
        dK = dt != 0.0f ? 1.0f / dt : 0.0f;
    }
    // The range is half open, so the last abscissa itself gives 0; the negated comparisons also
    // turn away a NaN.
    if (!(u >= a(1)) || !(u < a(nu))) return;
    const int i = std::clamp(quarnel::Find_Bracket_Index(a, nu, u), 1, nu - 1);
    const int j2 = nt > 1 ? j + 1 : j;
    // L and U are the values at the two abscissae around u, each blended between the columns
    // first; F is then linear in u, and J is constant within an interval.
    const float L = (1.0f - K) * Y(i, j) + K * Y(i, j2);
    const float U = (1.0f - K) * Y(i + 1, j) + K * Y(i + 1, j2);
    const float du = a(i + 1) - a(i);
    J = du != 0.0f ? (U - L) / du : 0.0f;
    F = L + (u - a(i)) * J;
    if (by_ref && nt > 1 && du != 0.0f) {
        const float w = (u - a(i)) / du;
        *by_ref = dK * ((1.0f - w) * (Y(i, j2) - Y(i, j)) + w * (Y(i + 1, j2) - Y(i + 1, j)));
    }
}

}  // namespace

// The slope is that of F before Calc_Profile_Function divides it by H. It is 0 off the table or
// with a single column.
float Numerical_Profile_Column_Slope(float u, float ref) {
    float F = 0.0f, J = 0.0f, by_ref = 0.0f;
    numerical_profile(u, ref, F, J, &by_ref);
    return by_ref;
}

const std::array<float, PVII_Nodes>& PVII_Ratio_Table() {
    static const std::array<float, PVII_Nodes> table = ratio_table();
    return table;
}

const std::array<float, PVII_Nodes>& PVII_Ratio_Deriv_Table() {
    return Ratio_Deriv;
}

// Both functions are odd in z, so they change sign across the peak centre. At z = 0.5, Fa =
// exp(-0.25) = 0.7788 and Fb = Fa (1 - 3) = -1.5576.
void Calc_Asym_Functions(float z, float& Fa, float& Fb) {
    Fa = 2.0f * z * std::exp(-z * z);
    Fb = Fa * (4.0f * z * z - 3.0f);
}

void Get_PearsonVII_Norm(int n) {
    auto& w = Shape_Work;
    const int p = Current_Peak.Refl_Phase;
    const float m = w.Shape_Cur(p, n);
    // Written as a negation so that a NaN is refused too. On this path the stored constants for
    // (p, n) are not updated.
    if (!(m >= 0.6f)) {
        quarnel::runtime::Write_Formatted(
            Listing, "(a,g14.6)", " => Unacceptable M value in calculating Pearson VII function",
            m);
        Show_Stop_Warning(" Pearson VII M-value unacceptable!", 1);
        return;
    }
    // R = Gamma(m)/Gamma(m - 1/2) and dR/dm = R (psi(m) - psi(m - 1/2)) from the functions
    // themselves: they agree with the tables at the nodes, and the derivative is then that of
    // the value between the nodes too (the tables' linear interpolation, carried up by the
    // recurrence, has a slope that differs from the tabulated derivative by up to a third).
    const double md = m;
    // The difference of logarithms avoids the overflow of Gamma itself, which leaves double range
    // a little above m = 171.
    const float R = static_cast<float>(std::exp(std::lgamma(md) - std::lgamma(md - 0.5)));
    const float dR = R * static_cast<float>(Digamma(md) - Digamma(md - 0.5));
    const float u = std::pow(2.0f, 1.0f / m);
    const float ww = std::sqrt(u - 1.0f);
    // With B = 4 (2^(1/m) - 1), PVII_K2 is -m dB/dm, PVII_A is m B, and PVII_DlnC is d ln C / dm.
    // Check at m = 1: u = 2, ww = 1, B = 4 and C = 2/pi, which is the Lorentzian of code 1.
    w.PVII_K2(p, n) = u * Four_Ln2 / m;
    w.PVII_K1(p, n) = 0.6931472f * u / (2.0f * ww * ww);
    w.PVII_C(p, n) = 2.0f * R * ww / 1.7724538f;
    w.PVII_W(p, n) = ww;
    w.PVII_A(p, n) = 4.0f * m * ww * ww;
    w.PVII_DlnC(p, n) = dR / R - w.PVII_K1(p, n) / (m * m);
    w.PVII_B(p, n) = 4.0f * ww * ww;
}

// Derivatives of the three-peak sum of code 4, before its division by H: mode 1 by eta, 2 by W1, 3
// by W2, 4 by Sep. The central weight is 1 - W1 - W2, hence the subtracted central term in modes 2
// and 3. Any other mode leaves value as it was.
void Calc_Triple_PV_Deriv(int n, int mode, float& value) {
    const Engine_Current_Peak& c = Current_Peak;
    const float eta = Shape_Work.Shape_Cur(c.Refl_Phase, n);
    const float b = c.Delta / c.H, s = c.Sep / c.H;
    const float xp = (b + s) * (b + s), x0 = b * b, xm = (b - s) * (b - s);
    switch (mode) {
        case 1:
            value = c.W1 * Calc_PV_Eta_Deriv(xp) + (1.0f - c.W1 - c.W2) * Calc_PV_Eta_Deriv(x0) +
                    c.W2 * Calc_PV_Eta_Deriv(xm);
            break;
        case 2:
            value = pv(eta, xp) - pv(eta, x0);
            break;
        case 3:
            value = pv(eta, xm) - pv(eta, x0);
            break;
        case 4:
            value = 2.0f *
                    (c.W2 * (b - s) * Calc_PV_Shape_Deriv(eta, xm) -
                     c.W1 * (b + s) * Calc_PV_Shape_Deriv(eta, xp)) /
                    c.H;
            break;
        default:
            break;
    }
}

// x is (Delta / H) squared and must agree with Current_Peak, since some codes use Delta and H
// directly. DLog is -d ln F / dx, so the slope of ln F by Delta is -2 DLog Delta / H^2. Only code
// 8 uses ref.
float Calc_Profile_Function(int n, int code, float x, float ref) {
    Engine_Current_Peak& c = Current_Peak;
    // Cleared first because several codes never set it; a value from the previous peak or point
    // would otherwise remain.
    c.DLog = 0.0f;
    const int p = c.Refl_Phase;
    const float H = c.H;
    const float eta = Shape_Work.Shape_Cur(p, n);
    switch (code) {
        case 0:
            c.DLog = Four_Ln2;
            return Gauss_Height * std::exp(-Four_Ln2 * x) / H;
        case 1:
            c.DLog = 4.0f / (1.0f + 4.0f * x);
            return Lorentz_Height / (1.0f + 4.0f * x) / H;
        // Pearson VII with the exponent fixed at 2, as code 3 has it at 1.5. At half the width x =
        // 0.25, so b = 1.4142 and b^2 = 2: half the height.
        case 2: {
            const float b = 1.0f + 1.6568543f * x;
            c.DLog = 3.3137085f / b;
            return 0.81944966f / (b * b) / H;
        }
        case 3: {
            const float b = 1.0f + 2.3496041f * x;
            c.DLog = 3.5244062f / b;
            return 0.76642096f / (b * std::sqrt(b)) / H;
        }
        case 4: {
            const float b = c.Delta / H, s = c.Sep / H;
            const float xp = (b + s) * (b + s), xm = (b - s) * (b - s);
            const float w0 = 1.0f - c.W1 - c.W2;
            const float F = c.W1 * pv(eta, xp) + w0 * pv(eta, x) + c.W2 * pv(eta, xm);
            if (F != 0.0f)
                c.DLog = (c.W1 * Calc_PV_Shape_Deriv(eta, xp) + w0 * Calc_PV_Shape_Deriv(eta, x) +
                          c.W2 * Calc_PV_Shape_Deriv(eta, xm)) /
                         F;
            return F / H;
        }
        case 5: {
            const float F = pv(eta, x);
            if (F > 0.0f) c.DLog = Calc_PV_Shape_Deriv(eta, x) / F;
            return F / H;
        }
        // Here eta holds the exponent m, not a mixing fraction.
        case 6: {
            const auto& w = Shape_Work;
            const float b = 1.0f + w.PVII_B(p, n) * x;
            c.DLog = w.PVII_A(p, n) / b;
            return w.PVII_C(p, n) * std::pow(b, -eta) / H;
        }
        // x is not used: the shape is computed from the point and peak positions, and its slopes
        // go to Axial_Der1 to Axial_Der5 instead of DLog. The value is returned without a further
        // division by H.
        case 7:
        case 12: {
            if (!Axial_Tables_Ready) Init_Axial_Asym_Tables();
            float value = 0.0f;
            Calc_Axial_Asym_Profile(eta, H, c.SL, c.DL, c.TT_Point, c.TT_Peak, c.Axial_Der1,
                                    c.Axial_Der2, c.Axial_Der3, c.Axial_Der4, c.Axial_Der5, value,
                                    c.Asym_Flag != 0, c.Axial_Mode != 0, c.TT_Peak_Low,
                                    c.Asym_Order);
            return value;
        }
        case 8: {
            const float u = c.Delta / H;
            float F, J;
            numerical_profile(u, ref, F, J);
            // Converts the slope by u to one by x = u^2, which divides by 2u; close to the centre
            // or where F vanishes, DLog stays 0.
            if (std::fabs(u) > 1.0e-5f && F > 1.0e-5f) c.DLog = -J / (2.0f * u * F);
            return F / H;
        }
        // The time-of-flight shapes take Delta unscaled, and no division by H or DLog follows
        // here.
        case 9:
        case 10: {
            const auto& t = c.TOF_Shape;
            return Calc_B2B_Exp_Gauss(c.Delta, t[0], t[1], t[2], t[3]);
        }
        // Each side of the peak has its own mixing, and N adds the areas of the two halves so that
        // the whole integrates to 1. With both mixings 0 and both widths 1, N = 1.064467 and the
        // peak value is 0.939437, that of code 0.
        case 11: {
            const float eta_r = Shape_Work.Shape_Right(p, n);
            const float e = c.Delta <= 0.0f ? eta : eta_r;
            const float ex = std::exp(-Four_Ln2 * x);
            const float F = e / (1.0f + 4.0f * x) + (1.0f - e) * ex;
            const float N = ((1.0126586f * eta + 2.128934f) * H +
                             (1.0126586f * eta_r + 2.128934f) * c.H_Right) /
                            4.0f;
            if (std::fabs(F) > 1.0e-6f) {
                const float l = 1.0f + 4.0f * x;
                c.DLog = (e * 4.0f / (l * l) + (1.0f - e) * Four_Ln2 * ex) / F;
            }
            return N != 0.0f ? F / N : 0.0f;
        }
        case 13: {
            const auto& t = c.TOF_Shape;
            return Calc_B2B_Exp_PV(c.Delta, t[5], t[0], t[1], t[2], t[3], t[4],
                                   Global_Params.Global_Param_Values(global_slot::TOF_2Theta, n));
        }
        default:
            Show_Stop_Warning(" Illegal profile function request", 1);
            return 0.0f;
    }
}

}  // namespace engine
