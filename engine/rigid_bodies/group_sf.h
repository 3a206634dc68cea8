#pragma once
// The structure factor of a phase of rigid groups for the callers that need no derivatives: the
// cost of a trial configuration in a global search and the intensities of a simulated
// single-crystal data set.
//
// The phase's groups are placed once per cycle and phase, silently (the same flags as the
// refinement's structure factor, so whichever of the two comes first in a cycle does it). Every
// atom gets an isotropic factor exp(-B s2); free atoms also their betas; group atoms no
// anisotropic part, TLS groups included.

#include "numerics/array.h"

namespace engine {

// With the arguments of Calc_Crystal_SF: the atoms offset + 1 .. offset + Nat of phase iph,
// Nsym operators of its group, Cen 1 for the sine sums. The real and imaginary parts are stored
// in ASFA and BSFA of the reflection (with Irf 3 or -4 the stored ones are added instead);
// `result` is the Friedel average of |F|^2 (|F(h)|^2 for integrated single-crystal data) times
// the phase's lattice factor squared. s2 must be above 0 for electron patterns.
void Calc_SF_With_Groups(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                         const quarnel::Vec3& h, float s2, float& result);

}  // namespace engine
