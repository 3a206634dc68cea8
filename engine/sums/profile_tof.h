#pragma once
// The profile of a time-of-flight pattern in a least-squares cycle: the peak parameters of each
// reflection (position, Gaussian variance, Lorentzian width, rise and decay constants, once per
// cycle), the calculated Bragg intensity of each point with its derivatives by every refined
// parameter, and the point's share of the normal equations. Profile codes 7 (pseudo-Voigt), 9
// and 10 (back-to-back exponentials with a pseudo-Voigt, 10 with the epithermal-thermal
// crossover) and 13 (Ikeda-Carpenter with a pseudo-Voigt); any other code stops the run.
//
// Derivatives come in two factors, as for constant wavelength: Calc_TOF_Peak_Params leaves in
// DERSTO, per refined parameter, the corrected intensity I times the derivative of the one peak
// quantity the parameter acts on (for the position with the sign of the shape's convention:
// -dT/dp for codes 9, 10 and 13, +dT/dp for code 7), and Calc_TOF_Profile multiplies it by the
// point's contribution over I and by the shape's sensitivity to that quantity. The position's
// class of the cell and propagation-vector coefficients also carries the widths' and decay
// constants' change with d, that of the crossover parameters (code 10) the decay constants'
// change with the crossover weight.

#include <array>
#include <cstdint>

#include "engine/sums/slot_store.h"

namespace engine {

// Reflection refl of pattern pat. flag_gauss and flag_lorentz are set to -1 when the Gaussian
// variance or the Lorentzian width had to be fixed at 1.0e-10, and left as they are otherwise.
void Calc_TOF_Peak_Params(int refl, int pat, int& flag_gauss, int& flag_lorentz);

// Point `point` of pattern pat at abscissa x (microseconds): YC and DERIV, and for a refined
// pattern VX, RJAC (upper triangle) and, with Iwg 1, VAR. The point's contributing reflections
// are read from Pattern_Block.First_Refl_At_Point and Last_Refl_At_Point; their peak parameters
// must have been computed in this cycle.
void Calc_TOF_Profile(int& point, int pat, float x);

// The point loop of time-of-flight pattern pat in one cycle.
void Run_TOF_Pattern_Step(int pat, int& flag_gauss, int& flag_lorentz);

// The Thompson-Cox-Hastings combination's derivatives from sigma^2 and gamma at the total width
// H: dH/dHG, dH/dHL, deta/dsigma^2, deta/dHL (H following HL) and deta/dH (HL fixed). Without a
// Lorentzian part (gamma at most 0.001) H is HG: dH/dHG = 1 and the others are 0.
void Calc_TOF_TCH_Derivs(float sigma2, float gamma, float H, float& dH_dHG, float& dH_dHL,
                         float& deta_dsigma2, float& deta_dHL, float& deta_dH);

namespace profile {

// The classes of the time-of-flight peak quantities a coefficient belongs to: the row of time of
// flight in the vocabulary.
using TOF_Sens = Peak_Rows::TOF;

inline constexpr int Max_TOF_Entries = 128;
using TOF_Entry = Class_Entry<TOF_Sens>;
using TOF_Slot_Entries = Class_Entries<TOF_Sens, Max_TOF_Entries>;

// The values of one reflection that every point of its window uses, kept with its overlap slot.
struct TOF_Slot_Terms {
    int refl = 0, pat = 0;  // the reflection they belong to; 0 for none
    int phase = 0, code = 0;
    float T = 0.0f;      // the peak position at the point's scale
    float T_Low = 0.0f;  // the part of it below T's last place (T + T_Low, in double)
    float d = 0.0f, sigma2 = 0.0f, gamma = 0.0f, H = 0.0f, eta = 0.0f;
    float alpha = 0.0f, beta = 0.0f, kappa = 0.0f, bank = 0.0f;
    bool lorentz = false;  // gamma above 0.001
    bool sigma2_fixed = false, gamma_fixed = false;
    float dH_dHG = 1.0f, dH_dHL = 0.0f, deta_dHG = 0.0f, deta_dHL = 0.0f;
    float hss = 0.0f, strain_sign = 1.0f, S = 0.0f, lor_str = 0.0f;
    // The changes of sigma^2, gamma, alpha and beta per unit of position change through d, with
    // the position's sign convention; and of alpha and beta through the crossover weight.
    float d_sigma2 = 0.0f, d_gamma = 0.0f, d_alpha = 0.0f, d_beta = 0.0f;
    // Code 13: the moderator term's change through lambda = d (2 sin theta), as a change of kappa.
    float d_kappa = 0.0f;
    float n_alpha = 0.0f, n_beta = 0.0f;
    float I = 0.0f;  // FF CORR
    // REFS Intensity_Factor times Scale: the contribution is Omega q_factor I.
    float q_factor = 0.0f;
    int entries = 0;
};

// The cycle's per-reflection terms and entries, slots 1 .. MaxOVERL.
inline Slot_Store<TOF_Slot_Terms, TOF_Sens, Max_TOF_Entries> TOF_Slots;

}  // namespace profile

}  // namespace engine
