#pragma once
// Atomic spin-density models of the flipping-ratio and spin-density phases: the magnetic form
// factor of one atom for one scattering direction in the atom's local frame.
// - One orbital with complex coefficients: "DIPO" (p, slots 19-25), "QUAD" (d, slots 19-29),
//   "HXAP" (f, slots 19-33): Occ, then the coefficients A and phases Phi (degrees) of the real
//   harmonics in the order (l,l,+), (l,l,-), ..., (l,0,+) (the first coefficient without a phase),
//   then Zeff. The density |psi|^2 is expanded in real harmonics of even L up to 2l with the
//   real Gaunt coefficients (integrals of three real harmonics over the sphere).
// - "MULT": a multipole expansion up to l = 4 on normalised Slater functions (slots 19-50).
// - "DISP": one sp-hybrid orbital (slots 19-28).
// The radial functions follow the model record of the atom (Density_Model_Number): its second
// integer for the orbitals (negative: Slater of that power; 0 or 1: the tabulated <jL> of the
// atom's magnetic species; 2 or more: hydrogen-like of that principal number).
//
// The models return the form factor in electrons; Calc_Spin_Density_Model multiplies by
// 0.269542. Derivatives go by atom slot.

#include <vector>

#include "engine/structure/object_form_factors.h"
#include "numerics/array.h"

namespace engine {

// A real harmonic Y(L, M, P), P = +1 cosine type, -1 sine type.
struct Real_Harmonic {
    int L = 0, M = 0, P = 1;
};

// One term of the density of an orbital: kappa u_j u_k cos(Phi_j - Phi_k) in the coefficient of
// harmonic K (kappa the Gaunt coefficient G(j, k, K), doubled for j < k).
struct Density_Term {
    int K = 0;
    int j = 0, k = 0;
    double kappa = 0.0;
};

// The orbital of angular momentum l (1, 2 or 3): its basis functions in slot order, the
// harmonics of L = 2, ..., 2l of its density (highest L first; within an L, M = L down to 1 of
// the sine type, then M = 0 up to L of the cosine type), and the terms, built once.
struct Orbital_Expansion {
    int l = 0;
    std::vector<Real_Harmonic> basis;
    std::vector<Real_Harmonic> harmonics;
    std::vector<Density_Term> terms;
};
const Orbital_Expansion& Orbital_Density_Expansion(int l);

void Calc_DIPO_Form_Factor(int ipat, int iat, float s2, const quarnel::Vec3& h, float& F, float& F2,
                           Slot_Derivs* dF = nullptr, Slot_Derivs* dF2 = nullptr);
void Calc_QUAD_Form_Factor(int ipat, int iat, float s2, const quarnel::Vec3& h, float& F, float& F2,
                           Slot_Derivs* dF = nullptr, Slot_Derivs* dF2 = nullptr);
void Calc_HXAP_Form_Factor(int ipat, int iat, float s2, const quarnel::Vec3& h, float& F, float& F2,
                           Slot_Derivs* dF = nullptr, Slot_Derivs* dF2 = nullptr);
void Calc_MULT_Form_Factor(int iat, float s2, const quarnel::Vec3& v, float& F_re, float& F_im,
                           Slot_Derivs* dF_re = nullptr, Slot_Derivs* dF_im = nullptr);
void Calc_DISP_Form_Factor(int iat, float s2, const quarnel::Vec3& v, float& F_re, float& F_im,
                           Slot_Derivs* dF_re = nullptr, Slot_Derivs* dF_im = nullptr);

// The dispatch by the atom's Typ (the form-factor keyword), in units of 10^-12 cm.
void Calc_Spin_Density_Model(int ipat, int iat, float s2, const quarnel::Vec3& direction,
                             float& F_re, float& F_im, Slot_Derivs* dF_re = nullptr,
                             Slot_Derivs* dF_im = nullptr);

// The magnetic structure factor of one reflection of a spin-density phase: |F| and its phase in
// [0, 2 pi) in amp_phase, and A = Re F, B = Im F in AB when given.
void Calc_Spin_Density_Grid(int ipat, int iph, int nops, int Nat, int offset, int cen,
                            const quarnel::Vec3& hkl, float s2, float amp_phase[2],
                            float* AB = nullptr);

}  // namespace engine
