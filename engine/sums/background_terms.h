#pragma once
// The terms of the background models that the cycle's background curve and the background
// derivatives of the profile sums share, so that each derivative is that of the value the
// background step computed.

namespace engine {

inline constexpr float Deg_To_Rad = 0.017453292f;

// sin(x)/x, 1 at 0.
float Sinc(float x);

// The argument u of the Chebyshev polynomials at x: x mapped from [Thmin, Thmax] onto [-1, 1]
// and clamped there.
float Chebyshev_Argument(int n, float x);

// The factor of the cosine series' angle j w x (degrees): 180/Thmax for time of flight, else 1.
float Cosine_Frequency(int n);

// The terms of Bck_1 .. Bck_11 of the polynomial background at x: t, t^2, ..., t^8 with
// t = x/Bkpos - 1, then 1/x, 1/x^2, 1/x^3, with x raised to at least 0.1.
struct Polynomial_Terms {
    float term[12] = {};  // term[1] .. term[11]
};
// Only the powers up to `powers` and, with `inverse`, the inverse terms are formed (the others
// stay 0), for callers that need the refined terms alone.
Polynomial_Terms Polynomial_Background_Terms(int n, float x, int powers = 8, bool inverse = true);

// The points of an interpolated background of pattern n that take the height of the first
// background point (those up to it), 0 when it lies before the pattern.
int Bkg_Leading_Points(int n);

// A background read from a file at point i of pattern n: the file's curve, interpolated at
// (1 + Bck_2) x + Bck_3, before its scale Bck_0 and offset Bck_1, and its slope with respect to
// that abscissa.
struct File_Background_Place {
    float value = 0.0f;
    float slope = 0.0f;
};
File_Background_Place File_Background_At(int i, int n);

}  // namespace engine
