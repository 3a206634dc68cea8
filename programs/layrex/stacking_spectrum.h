// Stacking-fault core: the raw powder spectrum, integrated along the streaks (h, k fixed, l
// continuous) step by step of theta, with the Bragg positions met on the way.
#pragma once

#include <array>
#include <complex>
#include <string>

namespace layrex {

// Integral of the intensity along l from l_a to l_b on the row (h, k).
using Streak_Integrator = double (*)(int h, int k, double l_a, double l_b, bool& ok);

bool GETSPC(Streak_Integrator integrate);
// The largest |h| and |k| of the rows within the calculated range and its largest Q, from the
// core's cell, wavelength and range; false when the cell spans no rows.
bool Streak_Row_Bounds(double& h_max, double& k_max, double& Q_max);
// Whether the streak integration of the core's model is a calculation a run can make: the rows
// within the range times the points of the range, the longer the more the streaks reach along
// l. False, with the reason, beyond that (a cell edge of a million angstrom, say).
bool Streak_Work_Bounded(std::string& why);
// The estimate's limit, in rows times points: about a minute of calculation.
inline constexpr double Max_Streak_Work = 4.0e7;
void L_STEP(bool& ok);
double AGLQ16(int h, int k, double l_a, double l_b, bool& ok);
double GLQ16(int h, int k, double l_a, double l_b, bool& ok);
void APPR_F(int h, int k, bool& ok);
void POLINT(const double* xa, const std::complex<double>* ya, int n, double x,
            std::complex<double>& y, std::complex<double>& dy, bool& ok);
void Add_Finite_Width_Broadening(int h, int k, double l0, double l1, double x, int m, int n_max);
void Add_Bragg_Position(int h, int k, double l);

// The 16-point Gauss-Legendre rule: abscissas x_1 < ... < x_8 and their weights.
inline constexpr std::array<double, 8> GL16_Abscissas{
    0.0950125098376374, 0.2816035507792589, 0.4580167776572274, 0.6178762444026438,
    0.7554044083550030, 0.8656312023878318, 0.9445750230732326, 0.9894009349916499};
inline constexpr std::array<double, 8> GL16_Weights{
    0.1894506104550685, 0.1826034150449236, 0.1691565193950025, 0.1495959888165767,
    0.1246289712555339, 0.0951585116824928, 0.0622535239386479, 0.0271524594117541};

// Set by L_STEP: the stacking vectors allow sharp spots.
inline bool Sharp_Spots = false;

}  // namespace layrex
