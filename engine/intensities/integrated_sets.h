#pragma once
// The cycle's work on integrated data: the calculated intensities of a pattern of integrated
// intensities (sets of reflections or single reflections, with or without twins) with their
// share of the normal equations, the agreement factors of a phase in such a pattern, and the
// simulated single-crystal intensities. Not part of this build yet: each stops the run, naming
// what is missing (Stop_Not_Available).

namespace engine {

void Calc_Integrated_Sets(int pat, int nref);
void Calc_Integrated_Sets_Twin(int pat, int nref);
void Calc_Integrated_Intensities(int pat, int nref);
void Calc_Integrated_Intensities_Twin(int pat, int nref);
void Simulate_Sxtal_Intensities(int pat);

// The integrated chi-square of phase ph in pattern pat after the call.
float RFactors_Integrated(int pat, int ph, int option, int cycle);
float RFactors_Integrated_Sets(int pat, int ph, int option, int cycle);

}  // namespace engine
