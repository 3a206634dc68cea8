// Time-of-flight peak shapes: back-to-back exponentials convolved with a Gaussian or a
// pseudo-Voigt, and the Ikeda-Carpenter moderator function convolved with a pseudo-Voigt, with
// their derivatives by the peak parameters; and the special functions they need (the
// complementary error function, its derivative and the scaled complex exponential integral).
//
// delta is the distance of the point from the peak in microseconds, alpha and beta the rise and
// decay constants (1/microsecond), H the FWHM of the Gaussian (and of the Lorentzian) in
// microseconds, sigma^2 = H^2 / (8 ln 2). The shapes take and return single precision and work
// in double precision inside. Inputs for which a shape has no value (a width that is not
// positive, alpha + beta = 0, a zero denominator of the Ikeda-Carpenter weights) give a value of
// 0 and zero derivatives.
#pragma once

#include <array>
#include <complex>

namespace engine {

// When true the shapes add the Lorentzian part and mix with eta; the refinement cycle sets it
// per reflection (its HALFL above 0.001). It is the default of the shapes' `lorentzian`
// argument: callers outside the cycle pass their own choice instead of setting it.
inline bool Lorentzian_Part_On = false;

// erfc by the rational-exponential approximation of Numerical Recipes (fractional error below
// 1.2e-7), in double and in single precision, and its derivative -2/sqrt(pi) exp(-x^2).
double Calc_Erfc_dp(double x);
float Calc_Erfc(float x);
double Calc_Erfc_Deriv_dp(double x);
float Calc_Erfc_Deriv(float x);

// The time of flight of a reflection of d-spacing d on an instrument that sees epithermal and
// thermal neutrons: T = n Te + (1 - n) Tt, with the epithermal position Te = zero + dtt1 d, the
// thermal one Tt = ztherm + dtt1t d - dtt2t / d and the epithermal fraction
// n = erfc(wcross (xcross - 1/d)) / 2. The reflection list and the profile cycle both place
// their peaks with it, each with its own zeros.
struct Thermal_TOF_Position {
    float n = 0.0f, Te = 0.0f, Tt = 0.0f, T = 0.0f;
};
Thermal_TOF_Position Calc_Thermal_TOF_Position(float d, float zero, float dtt1, float ztherm,
                                               float dtt1t, float dtt2t, float xcross,
                                               float wcross);

// exp(z) E1(z): continued fraction for |z| > 10 (right half plane, or |z| >= 20), power series
// otherwise; (1e300, 0) at z = 0.
std::complex<double> Calc_Scaled_E1(std::complex<double> z);

// Derivative slots: d/dalpha, d/dbeta, d/ddelta, d/dsigma^2, d/dH, d/deta.
using B2B_Gauss_Derivs = std::array<float, 6>;
// Derivative slots: d/dalpha, d/dbeta, d/ddelta, d/dsigma^2, d/dH.
using B2B_Gauss_Var_Derivs = std::array<float, 5>;
// Derivative slots: d/dalpha, d/dbeta, d/ddelta, d/dsigma^2, d/dH, d/deta, d/dkappa.
using B2B_PV_Derivs = std::array<float, 7>;

// Back-to-back exponentials convolved with a Gaussian of FWHM H, plus (with the switch on) eta
// times their convolution with a Lorentzian of FWHM H.
float Calc_B2B_Exp_Gauss(float delta, float alpha, float beta, float H, float eta,
                         B2B_Gauss_Derivs* deriv = nullptr,
                         bool lorentzian = Lorentzian_Part_On);
// The Gaussian convolution alone, from sigma^2.
float Calc_B2B_Exp_Gauss_Var(float delta, float alpha, float beta, float sigma2,
                             B2B_Gauss_Var_Derivs* deriv = nullptr);
// The Ikeda-Carpenter function (moderator constant kappa in meV) convolved with a pseudo-Voigt;
// d is the reflection's d-spacing and f the factor with lambda = d f.
float Calc_B2B_Exp_PV(float delta, float d, float alpha, float beta, float H, float eta,
                      float kappa, float f, B2B_PV_Derivs* deriv = nullptr,
                      bool lorentzian = Lorentzian_Part_On);

}  // namespace engine
