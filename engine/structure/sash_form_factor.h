#pragma once
// Form factors in symmetry-adapted spherical harmonics: an atom whose Typ is "SASH" and whose
// species number in the pattern is negative scatters with a density described by real ("ylmp")
// or cubic ("klj") harmonics of the SASH record chosen by its Spc, on a radial Bessel function.
// Atom slots: 19 the radius R (angstrom), 20 the population P20, 21 .. 20 + count the term
// coefficients.

#include "engine/structure/object_form_factors.h"
#include "numerics/array.h"

namespace engine {

// G = Gr + i Gi at the rotated indices hp, with its derivatives by slot when both arrays are
// given and derivatives are wanted (each given array is cleared first).
void Calc_SASH_Form_Factor(int ipat, int iph, int sp, int iat, float s2, const quarnel::Vec3& hp,
                           float& Gr, float& Gi, Slot_Derivs* dGr = nullptr,
                           Slot_Derivs* dGi = nullptr);

}  // namespace engine
