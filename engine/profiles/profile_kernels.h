// Pseudo-Voigt and Thompson-Cox-Hastings kernels: the total width and Lorentzian fraction of a
// pseudo-Voigt from its Gaussian and Lorentzian widths, the normalised shape of unit FWHM and its
// derivatives, and the widths of the equivalent Voigt function.
//
// Widths are full widths at half maximum in the unit of the scattering variable, single
// precision; the shape is taken at x = (delta / H)^2. The kernels keep no state and report
// nothing; they run for every reflection at every point, so they stay branch-light and allocate
// nothing.
#pragma once

#include <cstdint>

#include "numerics/vector_lanes.h"

namespace engine {

namespace pv_constants {
inline constexpr float Four_Ln2 = 2.7725887f;
// Heights of the unit-FWHM Gaussian and Lorentzian.
inline constexpr float Gauss_Height = 0.93943727f;
inline constexpr float Lorentz_Height = 0.63661975f;
inline constexpr float Sqrt_Pi_Over_Ln2 = 2.1289341f;
}  // namespace pv_constants

// H from HG and HL by the Thompson-Cox-Hastings fifth-power sum, and eta = f(HL / H) with its
// floor of 1.0e-6.
void Calc_TCH_Width_Eta(float HG, float HL, float& H, float& eta);

// dH/dHG, dH/dHL, deta/dHG, deta/dHL at the given H.
void Calc_TCH_Width_Eta_Deriv(float HG, float HL, float H, float& dH_dHG, float& dH_dHL,
                              float& deta_dHG, float& deta_dHL);

// The pieces of the combination for callers that need them at different times:
// mode 0 sets H and q = HL / H (and eta when asked); mode 1 sets dH/dHG and dH/dHL (both asked)
// at the H passed in; mode 2 sets deta/dq at the q passed in; other modes do nothing.
void Calc_TCH_Mode(int mode, float HG, float HL, float& H, float& q, float* eta = nullptr,
                   float* dH_dHG = nullptr, float* dH_dHL = nullptr, float* deta_dq = nullptr);

// Normalised pseudo-Voigt of unit FWHM at x = (delta / H)^2 (divide by H for unit area).
float Calc_PV_Shape(float eta, float x);
// The mixture of the unit-FWHM Gaussian part `gauss` and the Lorentzian at x, on one value or on
// lanes.
template <class F>
[[gnu::always_inline]] inline F PV_Mix(float eta, F gauss, F x) {
    return (1.0f - eta) * gauss + eta * pv_constants::Lorentz_Height / (1.0f + 4.0f * x);
}
// Calc_PV_Shape with its Gaussian part in base 2, exp(-4 ln 2 x) = 2^-(4 x), whose reduction is
// exact: the same series in every lane and on one value, to a relative 2.1e-7 of
// Calc_PV_Shape's, for the kernels that take many points of one peak.
template <class F>
[[gnu::always_inline]] inline F PV_Shape_Base2(float eta, F x) {
    return PV_Mix(eta, pv_constants::Gauss_Height * quarnel::lanes::exp2_minus(4.0f * x, 125.0f),
                  x);
}
// PV_Shape_Base2 at count values x[i] into shape[i] (which may be x itself).
void Calc_PV_Shapes(float eta, const float* x, float* shape, int count);
// Minus the derivative of Calc_PV_Shape with respect to x.
float Calc_PV_Shape_Deriv(float eta, float x);
// Derivative of Calc_PV_Shape with respect to eta.
float Calc_PV_Eta_Deriv(float x);
// Derivative with respect to eta of the shape normalised to unit height.
float Calc_PV_Eta_Deriv_Raw(float x);

// The pseudo-Voigt peaks of profile function 5 at the point X, with the asymmetry factor of the
// fast nuclear path: A = 1 - (b_a Fa + b_b Fb), Fa = 2 z exp(-z^2), Fb = Fa (4 z^2 - 3) at
// z = (X - X0) / H, held at 1.0e-4 where it is not positive; b_a = Asym1 / tan theta + Asym3 /
// tan 2theta and b_b = Asym2 / tan theta + Asym4 / tan 2theta inside the asymmetry range, 0
// beyond it. Per peak: Value = A Calc_PV_Shape(eta, z^2) / H, the relative derivatives of Value
// by H and by the peak position, of the shape by eta, and Fa / A and Fb / A (0 where A is held).
// A peak whose shape is not positive has relative derivatives of 0, and with Window2 > 0 a peak
// with z^2 > Window2 has all six 0. The inputs are per peak, so a caller may point them into its
// arrays of reflections at the first that covers the point.
//
// In_Asym_Range, where given, marks the peaks inside the asymmetry range (not 0); beyond it b_a
// and b_b are 0 and so are Fa / A and Fb / A, which the asymmetry parameters do not reach there.
// Without it every peak counts as inside. Blocks of lanes wholly beyond the range spare the
// asymmetry's terms.
//
// The peaks are taken side by side in vector lanes. The arrays have room for
// PV_Batch_Room(Count) entries: the last block of lanes is taken whole, its spare lanes read
// (and made harmless) and their outputs set to 0, so a caller may sum whole blocks.
inline constexpr int PV_Batch_Lanes = 16;
inline constexpr int PV_Batch_Room(int count) {
    return (count + PV_Batch_Lanes - 1) / PV_Batch_Lanes * PV_Batch_Lanes;
}
struct PV_Asym_Peaks {
    int Count = 0;
    float X = 0.0f;
    float Window2 = 0.0f;
    const float* X0 = nullptr;
    // Where given, the part of each peak position below the last place of X0 (the position is
    // X0 + X0_Low): X - X0 is then formed as (X - X0) - X0_Low, which keeps the digits of a
    // position calculated in double precision.
    const float* X0_Low = nullptr;
    const float* Inv_H = nullptr;
    const float* Eta = nullptr;
    const float* Asym_A = nullptr;
    const float* Asym_B = nullptr;
    const std::int32_t* In_Asym_Range = nullptr;
    float* Value = nullptr;
    float* Width = nullptr;
    float* Position = nullptr;
    float* Mixing = nullptr;
    float* Asym_Fa = nullptr;
    float* Asym_Fb = nullptr;
};
// The kernel is built for each quarnel::detail::Vector_Path and runs on the one in use (tests
// run it through each path with Vector_Path_Limit).
void Calc_PV_Asym_Profiles(const PV_Asym_Peaks& peaks);

// Gaussian and Lorentzian FWHM of the Voigt function equivalent to the pseudo-Voigt (H, eta),
// by the integral-breadth formulas of De Keijser.
void Calc_PV_To_Voigt_Widths(float H, float eta, float& HG, float& HL);

}  // namespace engine
