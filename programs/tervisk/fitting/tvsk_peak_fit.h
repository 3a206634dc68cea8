#pragma once
// What the two single-peak fits share beside the fitting tables: the parameter vector and the
// conditions of the least-squares run, the points of the fitting range, the counts of the
// progress lines, and the few switches of the fitting job the tables do not hold.

#include <array>
#include <string>
#include <vector>

#include "lsq/lsq_core.h"
#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"
#include "profiles/tvsk_fitting.h"

namespace tervisk {

// Height times this and the FWHM is a pseudo-Voigt's integrated intensity.
constexpr float Height_Width_To_Area = 1.6064467f;

// The width that turns a peak's stored height into its integrated intensity: the whole width
// the last fit formed the height with, or else the width shift.
inline float Height_Width(const Fit_Peak_Record& p) {
    return p.Fitted_FWHM > 0.0f ? p.Fitted_FWHM : p.Width_Shift;
}
constexpr int Max_Pik_Background = 120;

struct Peak_Fit_Data {
    quarnel::LM_State_Vector Fit_State;
    quarnel::LM_Conditions Fit_Conditions;
    float Fit_Chi2 = 0.0f;
    int Fit_Npts = 0;
    quarnel::Array<float, 1> Fit_X, Fit_Yobs, Fit_Sigma, Fit_Ycalc;
    // The fitting job beside the tables.
    std::string Fit_Title;
    int N_Fit_Background = 0;
    std::array<int, 301> Background_Codes{};  // 1..300
    int Fit_Inst = 0, Fit_Jobt = 0, Fit_Cont = 0;
    bool Intensities_Integrated = false;
    bool Make_IRF = false, Make_IPC = false;
    bool Peaks_From_Search = false;
    float Lambda_Ratio = 0.0f;
    // The progress lines of both fits: the lowest chi-square reported and the counts, kept for
    // the whole run.
    float Lowest_Chi2 = 1.0e30f;
    // The free parameters of the last fit that its points do not constrain (every derivative
    // zero): their standard deviations mean nothing and are never written as numbers.
    std::vector<int> Undetermined;
};
Peak_Fit_Data& Peak_Fit();

// The data file's name up to its last "." (the whole trimmed name when it has none, or only
// as its first character), directory included.
std::string Fit_Base_Name(const std::string& file_name);

// The parameters with a non-zero code take the next free value, in order.
void Put_Free_Values(quarnel::LM_State_Vector& state, const quarnel::Array<float, 1>& x);

// The progress line of a residual evaluation when its chi-square is a new lowest one.
void Report_Fit_Progress(float chi2);

// The least-squares callback of a fit whose model gives the intensity at point i (with
// derivatives into the state when asked): iflag 1 the weighted residuals, 2 the Jacobian.
using Point_Model = void (*)(int point, float x, float& y, quarnel::LM_State_Vector& state,
                             bool derivatives);
void Fit_Residuals(Point_Model model, int m, int n, quarnel::Array<float, 1>& x,
                   quarnel::Array<float, 1>& fvec, quarnel::Array<float, 2>& fjac, int& iflag);

// The points of the profile strictly inside (x_low, x_high), but for observations that are
// not numbers, into the point arrays: the
// standard deviation is the root of the stored variance (1 where the variance is not
// positive, so that no point gets an infinite weight), the weights 1/variance likewise.
void Copy_Fit_Points(const quarnel::Diffraction_Pattern& p, float x_low, float x_high,
                     quarnel::Array<float, 1>& weights);

// Runs the fitter and, while it has not converged and the chi-square still moves, asks
// whether to go on. The model is a residual routine of the fitter's form.
void Run_Fit_With_Continue(const quarnel::LM_Model_Der& model, std::string& message);

}  // namespace tervisk

namespace tervisk {

// After a fit: the calculated curve of profile 1 (fitted values inside the range, observed
// ones elsewhere), the fitted positions as one phase of marks, and the plot of the range with
// observed, calculated and difference curves.
void Show_Fit_Result(const std::vector<float>& positions);

// Opens the report on a free unit, replacing an older file; -1 when it cannot.
int Open_Fit_Report(const std::string& path);

// The value(sd) text of a parameter of the vector, without surrounding blanks; the value and
// "(undetermined)" for a parameter the last fit could not determine.
std::string Value_Sigma_Text(int parameter, float scale = 1.0f, int length = 150);

}  // namespace tervisk
