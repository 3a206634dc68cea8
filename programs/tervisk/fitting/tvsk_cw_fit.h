#pragma once
// Constant-wavelength single-peak fitting: pseudo-Voigt K-alpha1/K-alpha2 doublets with
// axial-divergence asymmetry, their widths and mixing on global Caglioti-type laws plus a shift
// per peak, on a polyline background, by Levenberg-Marquardt least squares.
//
// Parameter vector: 1 K-alpha2/K-alpha1 ratio, 2 S_L, 3 D_L, 4..9 U, V, W, Z, Eta0, X,
// 9 + i the background heights, and per peak from 10 + Nbac + 4(k - 1) the position, the
// integrated intensity, the FWHM shift and the eta shift.

#include <string>

#include "lsq/lsq_core.h"
#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"

namespace tervisk {

// The asymmetry switches the fit sets for the model.
struct CW_Model_Switches {
    bool Use_Asymmetry = true;
    bool No_DL = false;
};
CW_Model_Switches& CW_Switches();

// The K-alpha1 FWHM and mixing of peak k (1-based) of the last evaluation of point 1.
float CW_Peak_FWHM(int k);
float CW_Peak_Eta(int k);

// The calculated intensity at x; point 1 computes the widths of all peaks. With `derivatives`
// the derivative array of `state` holds dy/dp for every parameter. `peaks_only` receives the
// sum of the peaks without background.
void Calc_CW_Profile(int point, float x, float& y, quarnel::LM_State_Vector& state,
                     bool derivatives, float* peaks_only = nullptr);

// The fitter's callback: iflag 1 weighted residuals, 2 the Jacobian.
void CW_Fit_Residuals(int m, int n, quarnel::Array<float, 1>& x, quarnel::Array<float, 1>& fvec,
                      quarnel::Array<float, 2>& fjac, int& iflag);

// What the fitting dialog does before it shows the tables: the start checks, the background
// points rebuilt from the range and the detected peaks when fewer than three are set, all
// background codes 1. False (after the message) when the fit cannot start.
bool Prepare_CW_Fit();
// What the dialog does on "OK/Start Refinement" once its grids are back in the tables: the
// parameter vector from the fitting tables, the wavelength ratio, and the names.
void Load_CW_Vector();
void Set_CW_Parameter_Names(int nbac, int npeaks);

// The fit of the range of `profile` (profile 1 of the list): report, resolution lines, new
// parameter file, the result stored back in the tables and shown. `failure` is set when the
// range holds no point to fit.
void Fit_CW_Peaks(const std::string& data_file, quarnel::Diffraction_Pattern& profile,
                  int& failure);

// The final parameters in the info window.
void Write_CW_Fit_Results();

// Brent's root of f on [lower, upper]; `bracketed` tells whether the bounds bracket it.
float Find_Root_Brent(float (*f)(float, const float*), const float* args, float lower,
                      float upper, float tolerance, bool& bracketed);
// The Thompson-Cox-Hastings relations: the mixing of a Lorentzian share q, and the total FWHM
// of the Gaussian g with the Lorentzian args[1] against the target args[0].
float Eta_Residual(float q, const float* args);
float HG_Residual(float g, const float* args);

}  // namespace tervisk
