#pragma once
// The steps the constant-wavelength and the time-of-flight single-peak fits take alike. Both
// parameter vectors hold the global parameters first, then the background heights, then a
// block of parameters per peak; `globals` is the number of global parameters (the index just
// before the first background height) and `per_peak` the length of a peak's block.

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fitting/tvsk_peak_fit.h"
#include "lsq/lsq_core.h"
#include "numerics/array.h"

namespace tervisk {

// The number of peaks the vector holds beside its globals and background heights.
int Fitted_Peak_Count(const quarnel::LM_State_Vector& s, int globals, int per_peak);

// The fitting range from the first and the last background node.
void Set_Fit_Range_From_Background();

// The dialog's first steps on the tables: the start checks (a background line is either
// selected or given by both range clicks), the fitting range from the background nodes (or,
// with fewer than three, nodes rebuilt from the range ends and every other selected peak),
// all background codes 1. False (after the message) when the fit
// cannot start.
bool Prepare_Fit_Tables();

// One parameter of the vector from the tables: its value and refinement code (any non-zero
// code refines), no standard deviation, multiplier 1.
void Put_Start_Value(quarnel::LM_State_Vector& v, int i, float value, int code);

// The parameter names: the globals, "background_<j>", and per peak each block name followed
// by the peak's number. All other names are cleared.
void Name_Fit_Parameters(std::span<const char* const> global_names, int nbac,
                         std::span<const char* const> peak_names, int npeaks);

// The background at x: the polyline segment holding x (an inner node on its left segment),
// outside the nodes the line through the first two heights; one node is a constant. With
// `derivatives` the weights of the heights are added to the derivative array.
float Polyline_Background(float x, int globals, quarnel::LM_State_Vector& s, bool derivatives);

// The background block of the report's input listing: each node's abscissa, starting height
// and code.
void Write_Background_Listing(int unit, int globals);

// The final parameters in the info window: the globals under their labels, the background
// heights and a line per peak, the intensities scaled to a largest one of 10000 when larger.
struct Fit_Results_Listing {
    std::span<const char* const> global_labels;
    const char* background_head;
    const char* reflection_head;
    int per_peak;
};
void Write_Fit_Results(const Fit_Results_Listing& listing);

// Before a fit: the least-squares conditions, no chi-square yet, and the first and last
// background nodes at the ends of the range.
void Begin_Fit();
// The number of parameters the fit refines, into the conditions.
void Count_Free_Parameters();

// False, after the message, when the range holds no point or no peak takes part.
bool Fit_Can_Run(int npeaks);
// False, after the message and with the vector put back to `before`, when the fit ended on a
// value, a standard deviation or a chi-square that is not a number.
bool Keep_Finite_Fit(const quarnel::LM_State_Vector& before);

// False, after the message, when a peak that takes part lies outside the fitting range: the
// points cannot constrain it, so the fit would move it anywhere.
bool Peaks_Inside_Range(int globals, int per_peak);
// The text that names such peaks (each a label and its position) and the range low..high,
// beginning "these peaks lie outside the fitting range".
std::string Outside_Range_Text(float low, float high,
                               const std::vector<std::pair<std::string, float>>& peaks);

// What the fitted peak k has become: its width (the FWHM, or in time of flight the variance)
// and its Lorentzian fraction.
struct Fitted_Peak_Shape {
    float width = 0.0f, eta = 0.0f;
};
using Peak_Shape_Of = std::function<Fitted_Peak_Shape(int k)>;

// After a fit, with the curve stored: the free parameters whose derivatives vanish at every
// fitted point go into the fit's undetermined list, and the returned lines name them and
// every peak whose width is not positive or whose eta is outside [0, 1]. Empty when the fit
// can be kept.
std::string Fit_Faults(Point_Model model, int globals, int per_peak, const Peak_Shape_Of& shape,
                       const char* width_name);

// A fit with faults is not kept: the vector is put back to `before` (the tables were not yet
// touched), its chi-square recomputed at those values, and the faults shown.
void Reject_Fit(const quarnel::LM_State_Vector& before, Point_Model model,
                const std::string& faults);

// The calculated values at the fitted points from the parameters the fit ended with (its last
// evaluation may have been a rejected trial).
void Store_Fit_Curve(Point_Model model);

// The final chi-square line, of the info window and the report.
std::string Final_Chi2_Text();
// The report's end: the final chi-square, the least-squares listing (undetermined parameters
// listed by name, without a standard deviation), the faults that keep the fit from being
// stored when there are any; the unit is closed.
void Finish_Fit_Report(int report, const quarnel::Array<float, 1>& weights,
                       const std::string& faults);

// The report finished (when it is open), then a fit with faults rejected: false when it was.
bool Keep_Sound_Fit(int report, const quarnel::Array<float, 1>& weights, const std::string& faults,
                    const quarnel::LM_State_Vector& before, Point_Model model);

// How the standard deviations of both fits are formed, said under their listings.
extern const char* const Sigma_Scaling_Note;

// The fitted background heights back into the nodes and the range ends.
void Store_Fitted_Background(int globals);

}  // namespace tervisk
