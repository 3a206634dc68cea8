#pragma once
// What the profile sums of the three kinds of data do alike at a point once its derivatives are
// formed: the point's weight by the pattern's scheme and its share of the normal equations; and
// the point loop of one pattern in a cycle, with the routines of the pattern's kind.

namespace engine {

// y[0 .. n) += a x[0 .. n), in blocks of eight that the compiler runs side by side.
inline void Add_Scaled(float* __restrict y, const float* __restrict x, float a, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) y[i + j] += a * x[i + j];
    for (; i < n; ++i) y[i] += a * x[i];
}

// The weight of point `point` of pattern pat whose calculated intensity (background included)
// is calc, by the pattern's weighting scheme (Iwg 1 stores the variance it computes in VAR);
// 0 where the variance gives none.
float Point_Weight(int point, int pat, float calc);

// Adds the point to VX and to the upper triangle of RJAC: D[0 .. refined) are the derivatives
// of its calculated intensity, bragg its Bragg sum (the background is taken at the point).
void Add_Point_To_Normal_Equations(int point, int pat, const float* D, int refined, float bragg);

// The point loop of pattern pat in one cycle: every point in increasing order; the peak
// parameters of each reflection when a point first reaches it, then the point. Excluded points
// (KR = MaxREFLX) and, unless the profile is evaluated everywhere, points that no reflection
// reaches get a calculated intensity of 0.
using Peak_Routine = void (*)(int refl, int pat, int& flag_gauss, int& flag_lorentz);
using Point_Routine = void (*)(int& point, int pat, float x);
void Run_Pattern_Points(int pat, Peak_Routine peaks, Point_Routine profile, int& flag_gauss,
                        int& flag_lorentz);

// The peak parameters of every reflection of pattern pat (positions, widths, what its window is
// made from), in increasing order as the point loop reaches them, with no point calculated: what
// windows made for the point being calculated are made from.
void Run_Pattern_Peaks(int pat, Peak_Routine peaks);

// The pair of routines that calculates a profile pattern: the peak parameters of a reflection
// (the two flags are raised by a negative squared Gaussian or Lorentzian width) and the profile
// at a point (which may advance the point). None for a pattern that is not profile-calculated.
struct Profile_Routines {
    void (*peaks)(int refl, int pat, int& gauss_flag, int& lorentz_flag) = nullptr;
    void (*profile)(int& point, int pat, float x) = nullptr;
};
// By the pattern's kind of data and, for constant wavelength, its calculation mode.
Profile_Routines Profile_Routines_Of(int pat);
}  // namespace engine
