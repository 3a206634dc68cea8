#pragma once
// Routines of other engine folders that the run sequence and the cycle loop call and whose
// headers are not yet part of the tree. Each declaration is the interface its owner gives; when
// that header arrives, it replaces the line here.

#include "numerics/array.h"

namespace engine {

// engine/cycle (profile sums of the other kinds of data): the peak parameters of one reflection
// and the profile at one point. The flags are set to -1 by a negative squared width; the point
// may be advanced.
void Calc_Peaks_PV_Mode(int refl, int pat, int& gauss_flag, int& lorentz_flag);
void Calc_Profile_PV_Mode(int& point, int pat, float x);

// engine/intensities (integrated data): intensities of a pattern with their normal-equation
// terms, and the phase's agreement factors with its chi-square.
void Calc_Integrated_Sets(int pat, int nref);
void Calc_Integrated_Sets_Twin(int pat, int nref);
void Calc_Integrated_Intensities(int pat, int nref);
void Calc_Integrated_Intensities_Twin(int pat, int nref);
void Simulate_Flipping_Ratios(int pat);
void Simulate_Sxtal_Intensities(int pat);
// The integrated chi-square of phase ph in pattern pat after the call.
float RFactors_Integrated(int pat, int ph, int option, int cycle);
float RFactors_Integrated_Sets(int pat, int ph, int option, int cycle);
// The structure factor of a phase of rigid groups (kind 4), with the arguments of
// Calc_Crystal_SF.
void Apply_Rigid_Groups(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                        const quarnel::Vec3& h, float s2, float& result);

// What the run sequence completes between the reader and the cycles while no part sets it: the
// structure-factor factors of each crystal phase from its space group (the operators summed, the
// centric code, the factors of the stored parts and of F^2), where they are still unset; and the
// background-refined flag of every pattern whose background coefficients carry refined
// parameters.
void Set_Phase_SF_Factors();
void Set_Background_Refined_Flags();

}  // namespace engine

#include <string>

namespace engine {

// engine/intensities (extinction of integrated intensities): raised when a correction was fixed
// to 1.0, with the last such warning.
inline bool Extinction_Warning = false;
inline std::string Extinction_Warning_Text;  // 120 characters

}  // namespace engine
