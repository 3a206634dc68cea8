#pragma once
// A pattern as a pair of plain files for general plotting programs (Prf 4, 5 and 6): the
// profile (".pl1": abscissa, observed, calculated, difference and, in B and C, background) and
// the reflections (".pl2": position and tick height, in B and C also the indices and the
// propagation-vector index). The names are the job code, "_" and the pattern number in a job
// of several patterns, and the extension.

namespace engine {

// `nref` reflections of pattern n, its smallest background and largest intensity (YC already
// holds the total calculated profile).
// A: free-format numbers; points in excluded regions become zero in the engine's Y and YC.
void Write_Plot_Pair_A(int n, int nref, float bmin, float imax);
// B: whole-number intensities, the difference and background shifted down.
void Write_Plot_Pair_B(int n, int nref, float bmin, float imax);
// C: as B in real numbers.
void Write_Plot_Pair_C(int n, int nref, float bmin, float imax);

}  // namespace engine
