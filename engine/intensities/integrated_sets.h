#pragma once
// The cycle's work on integrated data: the calculated intensities of a pattern of integrated
// intensities (sets of reflections or single reflections, with or without twins) with their
// share of the normal equations, the agreement factors of a phase in such a pattern, and the
// simulated single-crystal intensities. The sets of data type 10 and the simulation are not part
// of this build yet: those routines stop the run, naming what is missing (Stop_Not_Available).
// The single reflections are in integrated_intensities.cpp and rfactors_integrated.cpp.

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
