#pragma once
// User scattering factors: species whose factor the control file gives as a table of
// (abscissa, value) points, interpolated linearly; and the fit of Gaussian coefficients to a
// list of tabulated points (a Davidon-Fletcher-Powell minimisation), which no step of the run
// calls.
//
// The table of species j in pattern n: Pattern_Block.Scatt_Table_Count(j, n) points, abscissae
// Scatt_Table_X(1.., j, n) (the structure-factor routines pass 2000 sin(theta)/lambda) and
// values Scatt_Table_Y(1.., j, n).

#include "engine/storage/engine_limits.h"
#include "numerics/array.h"

namespace engine {

// f at x, clamped to the first and last values outside the table; an interior x that falls in
// no interval (abscissae that do not increase) leaves f as the caller set it, as does a table
// without points.
void Interpolate_Scatt_Factor(int ipat, float x, int species, float& f);

// Points (s, f) of the coefficient fit of each pattern, up to N_FORM, s = sin(theta)/lambda.
inline quarnel::Array<float, 2> Fit_Points_S{N_FORM, NPATT};
inline quarnel::Array<float, 2> Fit_Points_F{N_FORM, NPATT};

// Fits a1, b1, ..., a4, b4, c to the first N fit points of pattern ipat and stores them, with
// f(0), as values 1 to 10 of species j.
void Fit_Scatt_Coeffs(int j, int N, int ipat);

// The objective and gradient of the fit over the points last set by Fit_Scatt_Coeffs.
void Fit_Residual_Sum(const double* x, double& F);
void Fit_Gradient(const double* x, double* g);

// Minimises Fit_Residual_Sum over x(1..n) by the variable-metric method with cubic
// interpolation, for the given number of iterations.
void Minimize_DFP(double* x, int n, int iterations);

}  // namespace engine
