/*
 * Evaluates powder peak shapes at one point, giving the value and, on request, the slopes by x and
 * by each parameter. A derivative routine zeroes the slots, turns away unusable widths, computes
 * f, and stops there when der is too short for its shape. The value functions made by the macro
 * are calls of these routines without der. The pseudo-Voigt runs the other way round: its
 * derivative routine takes f from its value function. Nothing is kept between calls.
 */
#include "powder_profiles.h"

#include <algorithm>
#include <cmath>

namespace difrago {

namespace {

// Called before a refusal or an early return can happen, so the caller never reads slopes left
// over from the point before.
void clear(std::span<float> der) {
    std::fill(der.begin(), der.end(), 0.0f);
}

// Unit-area Gaussian and Lorentzian of FWHM H, with their derivatives by x and by H.
struct Shape {
    float f = 0.0f, dx = 0.0f, dH = 0.0f;
};

// H must be above 0, which the callers test first. With H = 2, kh is 0.693, so x = 1 gives
// exp(-0.693) = 0.5 of the peak height, half the width from the centre.
Shape gaussian(float x, float H) {
    Shape s;
    const float kh = Four_Ln2 / (H * H);
    s.f = (Gauss_Norm / H) * std::exp(-kh * x * x);
    s.dx = -2.0f * kh * x * s.f;
    s.dH = s.f * (2.0f * kh * x * x - 1.0f) / H;
    return s;
}

Shape lorentzian(float x, float H) {
    Shape s;
    const float c = Lorentz_Norm / H, d = 4.0f / (H * H);
    s.f = c / (1.0f + d * x * x);
    // 1 / (1 + d x x) equals f / c, so both slopes reuse f instead of building the denominator
    // again. At x = H / 2 that ratio is 0.5 and the slope by H is 0.
    s.dx = -2.0f * d * x * s.f * s.f / c;
    s.dH = s.f * (2.0f * d * x * x * s.f / c - 1.0f) / H;
    return s;
}

}  // namespace

void TCH_Width_And_Mixing(float HG, float HL, float& H, float& eta) {
    const float g2 = HG * HG, l2 = HL * HL;
    const float sum = g2 * g2 * HG + 2.69269f * g2 * g2 * HL + 2.42843f * g2 * HG * l2 +
                      4.47163f * g2 * l2 * HL + 0.07842f * HG * l2 * l2 + l2 * l2 * HL;
    H = std::pow(std::fabs(sum), 0.2f);
    const float q = H > 0.0f ? HL / H : 0.0f;
    eta = std::max(1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, Eta_Floor);
}

void Calc_Bk2Bk_Exp_Deriv(float x, std::span<const float> par, float& f, std::span<float> der) {
    clear(der);
    const float a = par[0], b = par[1];
    f = 0.0f;
    if (a + b <= 0.0f || a == 0.0f || b == 0.0f) return;
    const float n = 0.5f * a * b / (a + b);
    // a shapes the rise before x = 0 and b the decay after it. Both branches give n at x = 0, so
    // the curve has no jump there; a = b = 1 makes n 0.25.
    if (x < 0.0f) {
        f = n * std::exp(a * x);
        if (der.size() < 3) return;
        der[0] = a * f;
        // b / (a (a + b)) is the relative change of n with a. The x comes from the exponent, so it
        // appears only on the side whose exponent holds the parameter.
        der[1] = f * (b / (a * (a + b)) + x);
        der[2] = f * a / (b * (a + b));
    } else {
        f = n * std::exp(-b * x);
        if (der.size() < 3) return;
        der[0] = -b * f;
        der[1] = f * b / (a * (a + b));
        der[2] = f * (a / (b * (a + b)) - x);
    }
}

void Calc_Exponential_Deriv(float x, std::span<const float> par, float& f, std::span<float> der) {
    clear(der);
    const float p = par[0];
    f = 0.0f;
    if (x < 0.0f || p <= 0.0f) return;
    f = p * std::exp(-p * x);
    if (der.size() < 2) return;
    der[0] = -p * f;
    der[1] = f * (1.0f / p - x);
}

void Calc_Gaussian_Deriv(float x, std::span<const float> par, float& f, std::span<float> der) {
    clear(der);
    f = 0.0f;
    if (par[0] <= 0.0f) return;
    const Shape g = gaussian(x, par[0]);
    f = g.f;
    if (der.size() < 2) return;
    der[0] = g.dx;
    der[1] = g.dH;
}

void Calc_Box_Profile_Deriv(float x, std::span<const float> par, float& f, std::span<float> der) {
    clear(der);
    const float H = par[0];
    f = 0.0f;
    // Both edges belong to the box: H = 2 gives 0.5 from -1 to 1 inclusive. The slope by x stays
    // at the 0 set by clear.
    if (H <= 0.0f || x < -0.5f * H || x > 0.5f * H) return;
    f = 1.0f / H;
    if (der.size() < 2) return;
    der[1] = -1.0f / (H * H);
}

void Calc_Ikeda_Carpenter_Deriv(float x, std::span<const float> par, float& f,
                                std::span<float> der) {
    clear(der);
    const float alpha = par[0], beta = par[1], R = par[2];
    f = 0.0f;
    const float D = alpha - beta;
    if (x < 0.0f || alpha <= 0.0f || beta <= 0.0f || D == 0.0f) return;
    const float g = std::exp(-alpha * x), l = std::exp(-beta * x);
    // l equals g exp(D x), and m is that exponential's series up to the square. So o begins with g
    // (D x)^3 / 6, which the D3 under t cancels.
    const float m = 1.0f + D * x + 0.5f * D * D * x * x, A = 1.0f + D * x;
    const float o = l - m * g, D3 = D * D * D, t = 2.0f * R * beta / D3;
    const float v = 0.5f * alpha * alpha * alpha;
    f = v * ((1.0f - R) * x * x * g + t * o);
    if (der.size() < 4) return;
    der[0] = v * ((2.0f * x - alpha * x * x) * g * (1.0f - R) + ((alpha * m - D * A) * g - beta * l) * t);
    // The first term comes from the cube of alpha in v. The others follow alpha through g, m and
    // t, since D moves with it.
    der[1] = 3.0f * f / alpha + v * (t * g * x * (m - A) - 3.0f * t * o / D - (1.0f - R) * x * x * x * g);
    der[2] = R * alpha * alpha * alpha / D3 * (beta * (A * x * g - x * l) + (1.0f + 3.0f * beta / D) * o);
    der[3] = v * (2.0f * beta * o / D3 - x * x * g);
}

void Calc_Lorentzian_Deriv(float x, std::span<const float> par, float& f, std::span<float> der) {
    clear(der);
    f = 0.0f;
    if (par[0] <= 0.0f) return;
    const Shape s = lorentzian(x, par[0]);
    f = s.f;
    if (der.size() < 2) return;
    der[0] = s.dx;
    der[1] = s.dH;
}

void Calc_Pseudo_Voigt_Deriv(float x, std::span<const float> par, float& f, std::span<float> der) {
    clear(der);
    const float H = par[0], eta = par[1];
    f = 0.0f;
    if (H <= 0.0f) return;
    const Shape g = gaussian(x, H), l = lorentzian(x, H);
    f = Calc_Pseudo_Voigt(x, par);
    if (der.size() < 3) return;
    der[0] = (1.0f - eta) * g.dx + eta * l.dx;
    der[1] = (1.0f - eta) * g.dH + eta * l.dH;
    der[2] = l.f - g.f;
}

void Calc_Split_PV_Deriv(float x, std::span<const float> par, float& f, std::span<float> der) {
    clear(der);
    const float H1 = par[0], H2 = par[1], e1 = par[2], e2 = par[3];
    f = 0.0f;
    if (H1 <= 0.0f || H2 <= 0.0f) return;
    const bool right = x >= 0.0f;
    const float H = right ? H2 : H1, eta = right ? e2 : e1;
    const float Hp = right ? H1 : H2, etap = right ? e1 : e2;
    // Each side is scaled to height 1 at the centre, so the halves meet, and area adds their two
    // half areas. H1 = H2 = 1 with both mixings 0 gives 1.0645, hence a peak of 0.9394, which is
    // Gauss_Norm.
    const float area = 0.25f * (H1 * (Gauss_Area + Lorentz_Area * e1) + H2 * (Gauss_Area + Lorentz_Area * e2));
    const float u = x * x / (H * H);
    const float sG = std::exp(-Four_Ln2 * u), sL = 1.0f / (1.0f + 4.0f * u);
    const float s = (1.0f - eta) * sG + eta * sL;
    f = s / area;
    if (der.size() < 5) return;
    // ds/dx and ds/dH of the unnormalised side shape.
    const float dsG_dx = -2.0f * Four_Ln2 * x / (H * H) * sG;
    const float dsL_dx = -8.0f * x / (H * H) * sL * sL;
    const float ds_dx = (1.0f - eta) * dsG_dx + eta * dsL_dx;
    // The side shape depends on x / H alone, so its slope by H is the slope by x times -x / H.
    const float ds_dH = -ds_dx * x / H;
    der[0] = ds_dx / area;
    const float dH = (ds_dH - f * 0.25f * (Gauss_Area + Lorentz_Area * eta)) / area;
    const float de = (sL - sG - f * 0.25316465f * H) / area;
    // The width and mixing of the other side reach f only through the area.
    const float dHp = -f * 0.25f * (Gauss_Area + Lorentz_Area * etap) / area;
    const float dep = -f * 0.25316465f * Hp / area;
    der[1] = right ? dHp : dH;
    der[2] = right ? dH : dHp;
    der[3] = right ? dep : de;
    der[4] = right ? de : dep;
}

void Calc_TCH_PV_Deriv(float x, std::span<const float> par, float& f, std::span<float> der) {
    clear(der);
    const float HG = par[0], HL = par[1];
    f = 0.0f;
    // One width may be 0, but not both: H divides below.
    if (HG < 0.0f || HL < 0.0f || HG + HL <= 0.0f) return;
    float H = 0.0f, eta = 0.0f;
    TCH_Width_And_Mixing(HG, HL, H, eta);
    const Shape g = gaussian(x, H), l = lorentzian(x, H);
    f = (1.0f - eta) * g.f + eta * l.f;
    if (der.size() < 3) return;
    const float q = HL / H, H4 = H * H * H * H;
    const float g2 = HG * HG, l2 = HL * HL;
    const float dH_dG = (5.0f * g2 * g2 + 10.77076f * g2 * HG * HL + 7.28529f * g2 * l2 +
                         8.94326f * HG * l2 * HL + 0.07842f * l2 * l2) / (5.0f * H4);
    const float dH_dL = (2.69269f * g2 * g2 + 4.85686f * g2 * HG * HL + 13.41489f * g2 * l2 +
                         0.31368f * HG * l2 * HL + 5.0f * l2 * l2) / (5.0f * H4);
    const float deta_dq = 1.36603f - 0.95438f * q + 0.33348f * q * q;
    const float df_dH = (1.0f - eta) * g.dH + eta * l.dH;
    const float diff = l.f - g.f;
    der[0] = (1.0f - eta) * g.dx + eta * l.dx;
    // HG moves the shape through H and also through eta, because q = HL / H falls as H grows. HL
    // has in addition its direct effect on q, the 1 in the next line.
    der[1] = df_dH * dH_dG - diff * deta_dq * (q / H) * dH_dG;
    der[2] = df_dH * dH_dL + diff * deta_dq * (1.0f - q * dH_dL) / H;
}

// Calc_Pseudo_Voigt must stay out of this list: its derivative routine calls the value function,
// so a macro version would call itself without end.
#define DIFRAGO_VALUE_FUNCTION(name)                          \
    float name(float x, std::span<const float> par) {         \
        float f = 0.0f;                                       \
        name##_Deriv(x, par, f);                              \
        return f;                                             \
    }

DIFRAGO_VALUE_FUNCTION(Calc_Bk2Bk_Exp)
DIFRAGO_VALUE_FUNCTION(Calc_Exponential)
DIFRAGO_VALUE_FUNCTION(Calc_Gaussian)
DIFRAGO_VALUE_FUNCTION(Calc_Box_Profile)
DIFRAGO_VALUE_FUNCTION(Calc_Ikeda_Carpenter)
DIFRAGO_VALUE_FUNCTION(Calc_Lorentzian)
DIFRAGO_VALUE_FUNCTION(Calc_Split_PV)
DIFRAGO_VALUE_FUNCTION(Calc_TCH_PV)

#undef DIFRAGO_VALUE_FUNCTION

// The calculator evaluates this one at every point of every reflection: no derivative work.
float Calc_Pseudo_Voigt(float x, std::span<const float> par) {
    const float H = par[0], eta = par[1];
    if (H <= 0.0f) return 0.0f;
    // The cut at u = 30 lies about 5.5 widths from the centre; beyond it only the Lorentzian part
    // is added.
    const float u = x * x / (H * H);
    // Far in the tails the Gaussian is below the smallest float: no exponential that underflows.
    const float gauss = u < 30.0f ? (Gauss_Norm / H) * std::exp(-Four_Ln2 * u) : 0.0f;
    return (1.0f - eta) * gauss + eta * (Lorentz_Norm / H) / (1.0f + 4.0f * u);
}

}  // namespace difrago
