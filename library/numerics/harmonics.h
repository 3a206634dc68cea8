// Angular and radial functions of form factors: real spherical harmonics (plain and scaled to
// the density normalisation of multipole models), cubic harmonics and the list a cubic point
// group allows, spherical Bessel functions and the Fourier-Bessel integrals of Slater-type
// radial functions.
//
// Real harmonic y(l, m, p) of the direction (theta, phi): N(l, m) P(l, m, cos theta) T(m phi),
// T = cos for p >= 1 and sin for p <= 0, P with the Condon-Shortley phase, N making the
// functions orthonormal over the sphere. Angles are in degrees.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// Error state of the module; only `pikout_lj_cubic` sets it.
inline Error_State Harmonics_Error_State;
inline bool& Harmonics_Error = Harmonics_Error_State.Flag;
inline std::string& Harmonics_Error_Text = Harmonics_Error_State.Text;  // up to 150 characters

void Clear_Harmonics_Error();

// Associated Legendre function P(l, m, x) with the Condon-Shortley phase; 0 for m < 0, m > l
// or |x| > 1.
float Assoc_Legendre(int l, int m, float x);

// y(l, m, p) of the direction of the Cartesian vector u; 0 for a vector of squared length up to
// 1.0e-5, except y(0, 0, p), which is 1/(2 sqrt(pi)) for every u and p.
float Calc_Real_Harmonic(int l, int m, int p, const Vec3& u);
float Calc_Real_Harmonic_Angles(int l, int m, int p, float theta, float phi);

// Density normalisation D(l, m, b), l and m from 0 to 10, b = 1 for the cosine and 2 for the
// sine harmonics: |D y| integrates over the sphere to 1 for l = 0 and to 2 otherwise. Entries
// with m > l and the sine entries with m = 0 are 0. Bounds (0:10, 0:10, 1:2).
const Array<float, 3>& Density_Norm_Table();

// D(l, m, b) y(l, m, p), b = 2 for p <= 0 and 1 otherwise; 0 for l or m outside 0 to 10 or
// m > l.
float Calc_Density_Harmonic(int l, int m, int p, const Vec3& u);

// Cubic harmonic K(l, j) of the direction of u (l up to 20) or of the angles (l up to 10); j = 1
// selects the first of the two harmonics of a degree that has two. Other degrees give 0.
float Calc_Cubic_Harmonic(int l, int j, const Vec3& u);
float Calc_Cubic_Harmonic_Angles(int l, int j, float theta, float phi);

// The (l, j) pairs of the cubic harmonics allowed by the cubic point group "23", "m3", "432",
// "-43m" or "m3m" (trailing blanks ignored, case significant): pair k in pairs(1, k) and
// pairs(2, k). Another group sets the error state and leaves pairs and count unchanged. With a
// unit of 1 or more, the group's heading, count line and pairs are written to it.
void pikout_lj_cubic(std::string_view group, Mat<int, 2, 11>& pairs, int& count,
                     std::optional<int> unit = std::nullopt);

// Spherical Bessel functions j_k(x) in sj(k) and their derivatives in dj(k), k = 0 to last, by
// Miller's backward recurrence; last is n, or less when j_n(x) would fall below about 10^-200.
// Orders 0 and 1 are always written; arrays that do not cover 0 to max(n, 1) are reallocated
// with bounds (0:max(n, 1)).
void Spherical_Bessel_J(int n, double x, int& last, Array<double, 1>& sj, Array<double, 1>& dj);

// Integral from 0 to infinity of r^(n+2) exp(-z r) j_l(k r) dr, in closed form (l = n + 1 and
// l = n) or by recurrence in the power of r; 0 for n < -1, l < 0 or l > n + 1.
float Slater_Bessel_Integral(int n, int l, float z, float k);

// Decimal logarithm of the reciprocal magnitude of J_n(a) for n well above a.
double Bessel_Envelope(int n, double a);
// The order at which J_n(|x|) is about 10^(-mp).
int Bessel_Start_Order(double x, int mp);
// A starting order for which the values up to order n have about mp significant digits.
int Bessel_Start_Order_Digits(double x, int n, int mp);

}  // namespace quarnel
