#pragma once
// Radial integrals <j_L>(K) = integral of rho(r) j_L(K r) r^2 dr of the normalised radial
// densities of the orbital spin-density models, with their derivatives by the effective charge
// or exponent; K = 4 pi sin(theta)/lambda in inverse angstrom, a0 = 0.52917725 angstrom. And the
// magnetic form factor of an "MPOL" atom from the tabulated <j0>, <j2>, <j4>, <j6>.
//
// The value arrays hold the even orders 0, 2, ..., Lmax (element i order 2i) and are cleared
// over their whole length on entry, as are the derivative arrays.

#include <span>

#include "engine/structure/object_form_factors.h"

namespace engine {

constexpr double Bohr_Radius = 0.52917725;

// The density R_nl^2 of the hydrogen-like orbital (n, l) of effective charge Zeff; djl by Zeff.
// l >= n or a non-positive exponent stops the run.
void Hydrogen_Radial_Integrals(int n, int l, int Lmax, float Zeff, float K, std::span<float> jl,
                               std::span<float> djl);

// The density of the Slater orbital r^n exp(-zeta r) (zeta in inverse angstrom); djl by zeta.
void Slater_Radial_Integrals(int n, int Lmax, float zeta, float K, std::span<float> jl,
                             std::span<float> djl);

// <j1> of the product of the hydrogen-like ns and np orbitals of one n with their effective
// charges; dj1 its derivatives by Zeff_p and Zeff_s. n < 2 or a non-positive exponent stops.
void Hydrogen_SP_Cross_Integral(int n, float Zeff_s, float Zeff_p, float K, float& j1,
                                float dj1[2]);

// <j0>, <j2>, <j4>, <j6> of magnetic species `species` of the pattern from its four blocks of
// seven coefficients, for the first min(n, 4) entries of jl; djl cleared.
void Calc_Tabulated_Radial_Integrals(int ipat, int species, float s2, std::span<float> jl,
                                     std::span<float> djl);

// The "MPOL" form factor 0.269542 (W0 <j0> + W2 <j2> + W4 <j4> + W6 <j6>), the weights in slots
// 19-22 of atom iat; F_im = 0. The derivatives of the refined weights when dF_re is given.
void Calc_Magnetic_Form_Factor(int ipat, int species, int iat, float s2, float& F_re, float& F_im,
                               Slot_Derivs* dF_re = nullptr, Slot_Derivs* dF_im = nullptr);

}  // namespace engine
