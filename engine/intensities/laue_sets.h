#pragma once
// The correction factor of one observation of a pattern of sets of single crystals or Laue
// photographs (Lorentz base, satellite factor, extinction, incident spectrum, detector
// efficiency) with its relative derivatives, and what the cycle of such a pattern leaves for
// the reports. The set files, the unique reflections and the assignment are in
// engine/data/set_reflections.h; the cycle and the agreement pass in set_intensities.cpp.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Engine_Warning_Text`, `Engine_Warning_Flag`: `Extinction_Warning_Text`,
//   `Extinction_Warning` (sxtal_extinction.h)

#include <vector>

#include "engine/data/set_reflections.h"
#include "numerics/array.h"

namespace engine {

// The structure factors the last call of Calc_Integrated_Sets computed (one per measured unique
// reflection of its phases), for the reports and the tests.
inline int Set_Structure_Factor_Count = 0;

// The correction factor CORR(i) of observation i of set pattern `pat` (phase `ph`), with the
// relative derivatives d ln CORR / d p of its own parameters written into DERIV, and entry `n`
// of the correction lists. H: the real indices; s: sin(theta)/lambda of the unique
// reflection; F2: its unscaled calculated F^2. Returns d ln CORR / d ln F2 (the extinction's
// dependence on the intensity), which the structural derivatives carry.
float Calc_Laue_Extinction(int pat, int i, int ph, const quarnel::Vec3& H, float s, float lambda,
                           float F2, int n);

// For each phase q of set pattern `pat`, ratios[q] = the sum of the observed intensities over the
// sum of the calculated ones (set scale x FF x the single-crystal extinction at the
// observation's wavelength), over the observations above the threshold, members of a group
// counted with the observation that closes it; 0 for a phase without such observations. The
// pattern's CORR is left as it was.
void Calc_Sets_Obs_Calc_Ratio(int pat, std::vector<float>& ratios);

// The Chebyshev term D_j = T_j(x) - T_j(x0) of wavelength lambda in pattern pat, x limited to
// [-1, 1] (a wavelength outside [Lambda_min, Lambda_max] raises the pattern's warning).
double Laue_Chebyshev_Term(int pat, int j, float lambda);

}  // namespace engine
