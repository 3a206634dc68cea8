#pragma once
// The background of a profile pattern in each least-squares cycle: which points the profile
// sums evaluate, the background curve BK recomputed from the current background parameters
// (polynomial, Debye-like terms, cosine series, Chebyshev polynomials, linear interpolation
// between background points, user-given profiles). The background at a point, as the profile
// sums, the R-factors and the writers see it, is point_background.h.
//
// The background parameters of pattern n are Bck_0, Bck_1, ... in global slots 14, 15, ...;
// the height of background point k is Bck_(k-1).

namespace engine {

// Once per run, before the cycles: Profile_All_Points, Bkg_From_File and Bkg_Interpolated of
// pattern n from its background model (Nba, Nba_Sign).
void Set_Background_Flags(int n);

// The cycle's background of pattern n into BK(1 .. NPTS, n). For an interpolated background it
// also appends an end point at Thmax when the last background point is not beyond it.
void Calc_Cycle_Background(int n);

// The number of points of an interpolated background of pattern n, the appended end point
// included, and the height of point k (the end point takes the height of the last point).
int Bkg_Interpolation_Count(int n);
float Bkg_Point_Height(int n, int k);

// Q of the Debye-like terms at abscissa x of pattern n (0 where none can be formed).
float Debye_Q(int n, float x);

}  // namespace engine
