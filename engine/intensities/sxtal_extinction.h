#pragma once
// Extinction of integrated-intensity reflections: the correction factor CORR of a reflection
// from its phase's extinction model (Shelx-like isotropic and anisotropic, Becker-Coppens with a
// Gaussian or a Lorentzian mosaic), with the derivatives by the refined extinction parameters,
// and the Becker-Coppens factor alone for callers that give their own constants.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Engine_Warning_Text`, `Engine_Warning_Flag`: `Extinction_Warning_Text`, `Extinction_Warning`

#include <string>

#include "numerics/array.h"

namespace engine {

// The phase's Ext-Model.
enum Extinction_Model {
    Ext_None = 0,
    Ext_Shelx_Isotropic = 1,
    Ext_BC_Gaussian = 2,
    Ext_BC_Lorentzian = 3,
    Ext_Shelx_Anisotropic = 4
};

// CORR(i, ipat) of reflection i of phase iph, hkl its real indices (propagation vector added),
// s2 = (sin(theta)/lambda)^2 and lambda its wavelength. CORR is the base factor (Nvk for the
// satellites of a phase with EFF_MOMENT whose vectors stand with their opposites, times
// REFS TOF_Factor of time-of-flight data) times the extinction factor y; for powder peak
// clusters it is REFS Cluster_Correction. For every refined Ext1..Ext6 (phase slots 13-18)
// DERIV(number) is set to FF(i, ipat) (dCORR/dp) / CORR, so that the caller's multiplication by
// CORR gives the derivative of FF CORR. Where the geometry has no extinction factor (sin(theta)
// outside (0, 1)), CORR is the base factor, no derivative is written and Extinction_Warning_Text is
// kept for the caller.
void Calc_Sxtal_Extinction(int ipat, int i, int iph, const quarnel::Vec3& hkl, float s2,
                           float lambda);

// The Becker-Coppens factor y = (1 + 2x + A x^2 / (1 + B x))^(-1/2) of an intensity F2 with
// rec = (x0, L, A, B), L the length factor, and the mosaic parameters r and g: a = 1.5 r / L,
// phi = (1 + a^2 / (2 g^2))^(-1/2) (model 1, Gaussian) or 1 / (1 + a / (1.5 g)) (model 2,
// Lorentzian), x = (x0 F2 / 1.5) a phi. Any other model, g = 0 (an unbounded mosaic spread) or a
// length factor that is not positive gives y = 1. The derivatives by r, g and F2 are written
// where asked for.
void Calc_Extinction_Factor(float F2, const float (&rec)[4], float r, float g, int model, float& y,
                            float* dy_dr = nullptr, float* dy_dg = nullptr,
                            float* dy_dF2 = nullptr);

// d ln(CORR) / d FF of the reflection of the last Calc_Sxtal_Extinction call: the extinction
// factor falls as the intensity grows, so a structural parameter's derivative of FF CORR is its
// derivative of FF times CORR (1 + FF Extinction_Log_Slope).
inline float Extinction_Log_Slope = 0.0f;

// Raised when a correction was fixed to 1.0, with the last such warning.
inline bool Extinction_Warning = false;
inline std::string Extinction_Warning_Text;  // 120 characters

}  // namespace engine
