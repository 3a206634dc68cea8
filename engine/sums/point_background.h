#pragma once
// The background at a point of a pattern, as the profile sums, the R-factors, the agreement
// factors and the writers see it: the cycle's curve BK (background_cycle.h), or a background
// read from a file, scaled and shifted by the pattern's first background parameters.

namespace engine {

// The background at point i of pattern n: BK(i, n), or for a background read from a file the
// file's curve at (1 + Bck_2) x + Bck_3, times Bck_0, plus Bck_1.
float Get_Point_Background(int i, int n);
// The backgrounds of points 1..count of pattern n, into out[0..count).
void Get_Point_Backgrounds(int n, int count, float* out);

}  // namespace engine
