// Random deviates: the module frame (error state, set-up stores), the run time's uniform
// generator, and the continuous distributions. The discrete distributions and the seeding
// dialogue are in random_discrete.h.
//
// Routines whose method needs constants derived from the parameters take `first`: true
// computes the set-up and keeps it, false reuses the kept one (a set-up is computed anyway
// when none has been kept yet). Routines that can fail clear the error state at entry and, on
// failure, set it and leave their output argument as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

namespace runtime {

// The run time's uniform generator: a permuted congruential generator (PCG32, 64-bit state,
// output by xor-shift and random rotation), one value per call. Its seed is the state, as
// `Uniform_Seed_Size` 32-bit integers; every seed is valid and putting back a seed that was
// got restores the sequence from that point.
constexpr int Uniform_Seed_Size = 2;
using Uniform_Seed = std::array<std::int32_t, Uniform_Seed_Size>;

// One single-precision value in (0, 1): a multiple of 2^-24 from 2^-24 to 1 - 2^-24.
float Uniform_Random();
void Get_Uniform_Seed(Uniform_Seed& seed);
void Put_Uniform_Seed(const Uniform_Seed& seed);

}  // namespace runtime

// Error state of the random-deviates module.
inline Error_State Random_Error_State;
inline bool& Random_Error = Random_Error_State.Flag;
inline std::string& Random_Error_Text = Random_Error_State.Text;  // up to 150 characters

void Clear_Random_Error();

// The smallest positive normal and the largest single-precision values, as the tests of the
// methods use them.
constexpr float Random_Vsmall = 1.1754944e-38f;
constexpr float Random_Vlarge = 3.4028235e38f;

// Standard normal deviate by Box-Muller (method 2) or the Kinderman-Monahan ratio of uniforms
// (method 3); any other method leaves x as it was.
void Normal_Deviate(int method, float& x);
// Standard normal deviate by Leva's ratio of uniforms with quadratic bounds.
float Standard_Normal_Deviate();
float Exponential_Deviate();

// Gamma deviate of shape s and scale 1.
void Gamma_Deviate(float s, bool first, float& x);
void Gamma_Deviate_Large_Shape(float s, bool first, float& x);  // s > 1, Best's method
void Gamma_Deviate_Small_Shape(float s, bool first, float& x);  // 0 < s < 1
void Chi_Square_Deviate(int ndf, bool first, float& x);
// Beta deviate on [0, 1], density proportional to x^(a-1) (1-x)^(b-1) (Cheng).
void Beta_Deviate(float a, float b, bool first, float& x);
// Student t deviate with m degrees of freedom; the set-up of the last m is kept.
void Student_T_Deviate(int m, float& x);
float Cauchy_Deviate();
float Weibull_Deviate(float a);
// Von Mises deviate in (-pi, pi) with concentration k (Forsythe's method on intervals).
void random_von_Mises(float k, bool first, float& x);
// Integral of exp(k cos x) over [a, b] by six-point Gauss-Legendre quadrature.
void Integrate_Exp_Kcos(float a, float b, float& result, double k);
// Deviate of the density proportional to x^(h-1) exp(-b (x + 1/x) / 2), x > 0.
void Inverse_Gaussian_Deviate(float h, float b, bool first, float& x);
// Normal n-vector with the given mean and covariance (upper triangle packed by columns). The
// caller keeps `factor`, the Cholesky factor packed by rows, between calls; ier = 1 reports a
// covariance that is not positive definite. Arrays are read from their first element; x and
// (at set-up) factor are reallocated when too short.
void Multivariate_Normal_Deviate(int n, const Array<float, 1>& mean, const Array<float, 1>& cov,
                                 Array<float, 1>& factor, bool first, Array<float, 1>& x, int& ier);

namespace detail {
// Sets the module error state with the given message.
void Set_Random_Error(const std::string& text);
}  // namespace detail

}  // namespace quarnel
