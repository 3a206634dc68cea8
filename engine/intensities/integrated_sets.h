#pragma once
// The cycle's work on integrated data: the calculated intensities of a pattern of integrated
// intensities (sets of reflections or single reflections, with or without twins) with their
// share of the normal equations and the agreement factors of a phase in such a pattern. The
// single reflections are in integrated_intensities.cpp and rfactors_integrated.cpp, the sets of
// data type 10 in set_intensities.cpp (with laue_sets.h); the simulated single-crystal
// intensities in engine/optimisation/sxtal_simulation.h.

namespace engine {

void Calc_Integrated_Sets(int pat, int nref);
void Calc_Integrated_Sets_Twin(int pat, int nref);
void Calc_Integrated_Intensities(int pat, int nref);
void Calc_Integrated_Intensities_Twin(int pat, int nref);

// The agreement factors of phase ph in pattern pat: option 2 the cycle pass (computes only),
// 0 the report pass (the factors to the screen and the listing), 1 the final pass (with the
// reflection listing, the .prf, .fou, .hkl and bad-reflection files). Returns the phase's
// chi-square, kept for the next pass.
float RFactors_Integrated(int pat, int ph, int option, int cycle);
float RFactors_Integrated_Sets(int pat, int ph, int option, int cycle);

}  // namespace engine
