// Peak shapes of one variable for the powder-pattern calculator: each shape as a value function
// f(x; par) and as a derivative routine that also gives der(1) = df/dx and der(1 + k) =
// df/dpar(k). x is the signed distance from the peak centre in the units of the widths.
//
// Everything is single precision. A shape whose widths cannot describe a peak (a width that is
// not positive, alpha + beta not positive, alpha = beta for Ikeda-Carpenter) is refused: the
// value is 0 and every derivative slot is 0, instead of a division by zero.
#pragma once

#include <span>

namespace difrago {

inline constexpr float Gauss_Norm = 0.93943727f;    // 2 sqrt(ln 2 / pi)
inline constexpr float Four_Ln2 = 2.7725887f;       // 4 ln 2
inline constexpr float Lorentz_Norm = 0.63661975f;  // 2 / pi
inline constexpr float Gauss_Area = 2.128934f;      // sqrt(pi / ln 2)
inline constexpr float Lorentz_Area = 1.0126586f;   // pi - sqrt(pi / ln 2)
inline constexpr float Eta_Floor = 1.0e-6f;

// Each value function reads par from its first element; a derivative routine given der writes
// one slot more than par has, and with der empty computes only f.
float Calc_Bk2Bk_Exp(float x, std::span<const float> par);  // alpha, beta
float Calc_Exponential(float x, std::span<const float> par);  // p
float Calc_Gaussian(float x, std::span<const float> par);  // H
float Calc_Box_Profile(float x, std::span<const float> par);  // H
float Calc_Ikeda_Carpenter(float x, std::span<const float> par);  // alpha, beta, R
float Calc_Lorentzian(float x, std::span<const float> par);  // H
float Calc_Pseudo_Voigt(float x, std::span<const float> par);  // H, eta
float Calc_Split_PV(float x, std::span<const float> par);  // H1, H2, eta1, eta2
float Calc_TCH_PV(float x, std::span<const float> par);  // HG, HL

void Calc_Bk2Bk_Exp_Deriv(float x, std::span<const float> par, float& f, std::span<float> der = {});
void Calc_Exponential_Deriv(float x, std::span<const float> par, float& f,
                            std::span<float> der = {});
void Calc_Gaussian_Deriv(float x, std::span<const float> par, float& f, std::span<float> der = {});
void Calc_Box_Profile_Deriv(float x, std::span<const float> par, float& f,
                            std::span<float> der = {});
void Calc_Ikeda_Carpenter_Deriv(float x, std::span<const float> par, float& f,
                                std::span<float> der = {});
void Calc_Lorentzian_Deriv(float x, std::span<const float> par, float& f,
                           std::span<float> der = {});
void Calc_Pseudo_Voigt_Deriv(float x, std::span<const float> par, float& f,
                             std::span<float> der = {});
void Calc_Split_PV_Deriv(float x, std::span<const float> par, float& f, std::span<float> der = {});
void Calc_TCH_PV_Deriv(float x, std::span<const float> par, float& f, std::span<float> der = {});

// The Thompson-Cox-Hastings total width H and mixing eta (eta at least Eta_Floor) of the
// Gaussian and Lorentzian widths HG and HL.
void TCH_Width_And_Mixing(float HG, float HL, float& H, float& eta);

}  // namespace difrago
