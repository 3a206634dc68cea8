#pragma once
// Time-of-flight single-peak fitting: back-to-back exponentials convolved with a Gaussian (or
// a pseudo-Voigt) on a linearly interpolated background, by Levenberg-Marquardt least squares.
//
// Parameter vector: 1 Global-Alpha, 2 Global-Beta, 3 Sig-2, 4 Sig-1, 5 Sig-0, 6 Global-Eta,
// 6 + j the background heights, and per peak from 7 + Nbac + 6(k - 1) the position, the
// intensity and the shifts of sigma squared, alpha, beta and eta.

#include <string>

#include "lsq/lsq_core.h"
#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"

namespace tervisk {

void Calc_TOF_Profile(int point, float x, float& y, quarnel::LM_State_Vector& state,
                      bool derivatives);
void TOF_Fit_Residuals(int m, int n, quarnel::Array<float, 1>& x, quarnel::Array<float, 1>& fvec,
                       quarnel::Array<float, 2>& fjac, int& iflag);

// The dialog's start steps on the tables (checks, background rebuilt, seeds of a search,
// codes, default decay constants); false (after the message) when the fit cannot start.
bool Prepare_TOF_Fit();
// The dialog's acceptance once its grids are back in the tables: the parameter vector.
void Load_TOF_Vector();
void Set_TOF_Param_Names(int nbac, int npeaks);

void Fit_TOF_Peaks(const std::string& data_file, quarnel::Diffraction_Pattern& profile,
                   int& failure);
void Write_TOF_Fit_Results();

}  // namespace tervisk
