/*
 * Runs the steps that peak fits with different profile models share: it prepares the tables, lays
 * out and names the parameter vector, evaluates the background, judges the result and reports it.
 * The functions work on the state reached through Fitting(), Peak_Fit() and Store(), and a model
 * enters as a count of globals, a count of parameters per peak and a callback. The vector is
 * 1-based: globals, then N_Fit_Background heights, then one block per peak, so that count must be
 * set before an index is formed. After the solver, Fit_Faults yields the text by which
 * Keep_Sound_Fit keeps the result or has Reject_Fit restore the state from before the fit.
 */
#include "fitting/tvsk_fit_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/tvsk_shell.h"
#include "lsq/lsq_reports.h"
#include "messages/messages_window.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"

namespace tervisk {

namespace rt = quarnel::runtime;
using quarnel::LM_State_Vector;

namespace {

// At least one blank before the text, so that long fields stay apart.
std::string Right(const std::string& s, std::size_t width) {
    // A text that fills the width is lengthened rather than cut: 18 characters in a width of 18
    // come back as 19, so the column shifts but no digit is lost.
    return s.size() >= width ? " " + s : std::string(width - s.size(), ' ') + s;
}

// Six significant digits without padding (40, 132.3, -0.03, -5.9e+18).
std::string Trimmed_Number(float x) {
    // The longest finite float in this format, such as -1.23457e+38, takes 12 characters, so the
    // buffer leaves ample room.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(x));
    return text;
}

}  // namespace

const char* const Sigma_Scaling_Note =
    " => Standard deviations from the weights alone: not multiplied by sqrt(Chi2)";

// Derives the count from the vector length, so npar has to match the layout. With 9 globals, 4
// background heights, 4 parameters per peak and npar 21 it gives (21 - 9 - 4) / 4 = 2. An
// incomplete block is dropped, and a vector too short for the globals and background gives 0.
int Fitted_Peak_Count(const LM_State_Vector& s, int globals, int per_peak) {
    return std::max(0, (s.npar - globals - Peak_Fit().N_Fit_Background) / per_peak);
}

// Takes the first and last background points as the range ends, so the points must be in ascending
// order and at least one must exist. Begin_Fit copies the other way, from the range to the end
// nodes.
void Set_Fit_Range_From_Background() {
    Fitting_Tables& t = Fitting();
    const auto& first = t.Background_Points[1];
    const auto& last = t.Background_Points[static_cast<std::size_t>(Store().N_Background_Points)];
    t.Fit_Range_Low_X = first.Position;
    t.Fit_Range_Low_Y = first.Value;
    t.Fit_Range_High_X = last.Position;
    t.Fit_Range_High_Y = last.Value;
}

// Chooses between the background points already set and a line rebuilt from the range and the
// selected peaks. Both refusals return before a table is changed, so the user can correct the
// selection and start again.
bool Prepare_Fit_Tables() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    Profile_Store& s = Store();
    // The two range clicks give a background line of their own: their ends are its nodes.
    const bool range_clicked = t.Fit_Range_Low_Set && t.Fit_Range_High_Set;
    if (s.N_Background_Points < 1 && !range_clicked) {
        Show_Error("ERROR: The background line is not yet selected!");
        return false;
    }
    // An empty selection does not reset the count, so peaks already in the fitting tables can be
    // fitted again without selecting them anew.
    if (s.N_Selected_Peaks != 0) t.N_Fit_Peaks = s.N_Selected_Peaks;
    if (t.N_Fit_Peaks == 0) {
        Show_Error("ERROR: No peak has been selected!");
        return false;
    }
    if (s.N_Background_Points > 2) {
        d.N_Fit_Background = s.N_Background_Points;
        Set_Fit_Range_From_Background();
    } else {
        // Every second selected peak lends its background point as an inner node, between the two
        // range ends. With 5 selected peaks n is 2: peaks 1 and 3 become nodes 2 and 3, and the
        // high range end becomes node 4. With no peak or one peak the line has just the two ends.
        const int n = s.N_Selected_Peaks / 2;
        t.Background_Points[1] = {t.Fit_Range_Low_X, t.Fit_Range_Low_Y};
        int j = 1;
        for (int i = 2; i <= n + 1; ++i) {
            const Selected_Peak& p = t.Selected_Peaks[static_cast<std::size_t>(j)];
            t.Background_Points[static_cast<std::size_t>(i)] = {p.Peak_Position,
                                                                p.Peak_Background};
            j = std::min(j + 2, s.N_Selected_Peaks);
        }
        t.Background_Points[static_cast<std::size_t>(n + 2)] = {t.Fit_Range_High_X,
                                                                t.Fit_Range_High_Y};
        // Both counts are set together because the tables and the parameter vector index the same
        // nodes. Once this gives three or more, the next call takes the branch above and keeps the
        // nodes instead of rebuilding them.
        s.N_Background_Points = d.N_Fit_Background = n + 2;
    }
    d.Background_Codes.fill(1);
    return true;
}

// Resets the whole entry, so that no deviation or multiplier of an earlier fit stays with the new
// value. Any nonzero code is stored as 1, which Count_Free_Parameters counts as free.
void Put_Start_Value(LM_State_Vector& v, int i, float value, int code) {
    v.value(i) = value;
    v.code(i) = static_cast<std::int16_t>(code != 0 ? 1 : 0);
    v.sigma(i) = 0.0f;
    v.multiplier(i) = 1.0f;
}

void Name_Fit_Parameters(std::span<const char* const> global_names, int nbac,
                         std::span<const char* const> peak_names, int npeaks) {
    auto& v = Peak_Fit().Fit_State;
    // The names are cleared up to the array limit, not just to the new length, because an earlier
    // fit with more peaks would otherwise leave its names behind the new ones.
    for (int i = 1; i <= quarnel::LM_Max_Params; ++i) v.name(i).clear();
    const int globals = static_cast<int>(global_names.size());
    const int per_peak = static_cast<int>(peak_names.size());
    for (int i = 1; i <= globals; ++i) v.name(i) = global_names[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= nbac; ++j) v.name(globals + j) = "background_" + std::to_string(j);
    // Peak names carry the peak number as suffix. With 9 globals, 3 background heights and 4 names
    // per peak, the first parameter of peak 2 lands at 9 + 3 + 4 + 0 + 1 = 17.
    for (int k = 1; k <= npeaks; ++k)
        for (int q = 0; q < per_peak; ++q)
            v.name(globals + nbac + per_peak * (k - 1) + q + 1) =
                peak_names[static_cast<std::size_t>(q)] + std::to_string(k);
}

// Interpolates between node heights that are fit parameters, while the node positions come from
// the tables and stay fixed. Without background nodes it returns 0 and leaves the derivatives
// alone.
float Polyline_Background(float x, int globals, LM_State_Vector& s, bool derivatives) {
    const Fitting_Tables& t = Fitting();
    const int nbac = Peak_Fit().N_Fit_Background;
    float bg = 0.0f;
    if (nbac >= 2) {
        int seg = 0;
        for (int i = 1; i <= nbac - 1; ++i) {
            const float a = t.Background_Points[static_cast<std::size_t>(i)].Position;
            const float b = t.Background_Points[static_cast<std::size_t>(i + 1)].Position;
            // Both ends count as inside, so an x exactly on an inner node is taken by the segment
            // to its left. The segment to its right would give the same height there.
            if (a <= x && x <= b) {
                seg = i;
                break;
            }
        }
        int i1 = seg, i2 = seg + 1;
        float x1 = 0, x2 = 0;
        if (seg == 0) {
            i1 = 1, i2 = 2;
            x1 = t.Background_Points[1].Position;
            x2 = t.Background_Points[static_cast<std::size_t>(nbac)].Position;
        } else {
            x1 = t.Background_Points[static_cast<std::size_t>(i1)].Position;
            x2 = t.Background_Points[static_cast<std::size_t>(i2)].Position;
        }
        // Two nodes at the same position would divide by zero; the fraction 0 then selects the
        // height of the first. For nodes at 20 and 30 with heights 100 and 140, x = 25 gives fr =
        // 0.5 and a background of 120.
        const float fr = x2 != x1 ? (x - x1) / (x2 - x1) : 0.0f;
        const float b1 = s.value(globals + i1), b2 = s.value(globals + i2);
        bg = b1 + fr * (b2 - b1);
        if (derivatives) {
            // The height is linear in both node values, so the slopes are the interpolation
            // weights, which sum to 1. They are added to what the array holds, so the caller must
            // have cleared these entries for the current point.
            s.derivative(globals + i1) += 1.0f - fr;
            s.derivative(globals + i2) += fr;
        }
    } else if (nbac == 1) {
        bg = s.value(globals + 1);
        if (derivatives) s.derivative(globals + 1) = 1.0f;
    }
    return bg;
}

// Positions are read from the tables but heights and flags from the parameter vector, so the
// listing shows the vector's heights even when they have not been stored back.
void Write_Background_Listing(int unit, int globals) {
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    rt::Write_Line(unit, " => Background parameters");
    rt::Write_Line(unit, "      Scatt. Variable     Background  Flag");
    for (int j = 1; j <= d.N_Fit_Background; ++j)
        rt::Write_Line(unit, rt::Format_Text("(2f18.4,i4)",
                                             t.Background_Points[static_cast<std::size_t>(j)].Position,
                                             v.value(globals + j),
                                             static_cast<int>(v.code(globals + j))));
}

void Write_Fit_Results(const Fit_Results_Listing& listing) {
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    const int globals = static_cast<int>(listing.global_labels.size());
    const int per_peak = listing.per_peak;
    const int npeaks = Fitted_Peak_Count(v, globals, per_peak);
    // The info window drops the trailing blanks of every line.
    auto out = [](const std::string& s) { quarnel::Append_Info_Text(s, 0); };
    for (const char* l : {"  ----------------------------------------",
                          "  Final parameters and Standard Deviations",
                          "  ----------------------------------------", Sigma_Scaling_Note, "  ",
                          "  Global Profile Parameters:  "})
        out(l);
    for (int i = 1; i <= globals; ++i)
        out(listing.global_labels[static_cast<std::size_t>(i - 1)] + Value_Sigma_Text(i));
    out(" ");
    out("  Background Parameters:");
    out(listing.background_head);
    for (int j = 1; j <= nbac; ++j)
        out(rt::Format_Text("(f14.4)", t.Background_Points[static_cast<std::size_t>(j)].Position) +
            "   " + Value_Sigma_Text(globals + j));
    // The second parameter of each peak block is taken as the integrated intensity. The largest
    // one sets a common factor that keeps the column narrow: a maximum of 50000 gives 0.2, and an
    // intensity of 25000 is then listed as 5000. Smaller maxima leave the factor at 1, and the
    // stored values do not change.
    float imax = 0.0f;
    for (int k = 1; k <= npeaks; ++k)
        imax = std::max(imax, v.value(globals + nbac + per_peak * (k - 1) + 2));
    const float scale = imax > 10000.0f ? 10000.0f / imax : 1.0f;
    if (scale != 1.0f) {
        out(" ");
        out(rt::Format_Text("(a,f12.7)", "  Scale factor applied to all integrated intensities:",
                            scale));
        out(" ");
    }
    out(" ");
    out("  Reflection Parameters:");
    out(listing.reflection_head);
    for (int k = 1; k <= npeaks; ++k) {
        const int p = globals + nbac + per_peak * (k - 1);
        std::string l;
        for (int q = 1; q <= per_peak; ++q)
            l += Right(Value_Sigma_Text(p + q, q == 2 ? scale : 1.0f, 18), 18);
        out(l);
    }
}

// Clears the outcome of the previous fit and sets the solver's limits. N_Fit_Background must
// already be set, since it picks the last node.
void Begin_Fit() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& c = d.Fit_Conditions;
    c.reached = false;
    d.Undetermined.clear();
    c.corrmax = 70;
    c.tol = 1.0e-5f;
    d.Fit_Chi2 = 0.0f;
    const int nbac = d.N_Fit_Background;
    // The outer nodes are moved onto the range ends so that, with the nodes in ascending order,
    // Polyline_Background finds a segment for each x in the range. With a single node the second
    // assignment wins.
    if (nbac >= 1) {
        t.Background_Points[1].Position = t.Fit_Range_Low_X;
        t.Background_Points[static_cast<std::size_t>(nbac)].Position = t.Fit_Range_High_X;
    }
}

// Counts from zero over the first npar codes, so it has to run again after a code or npar changes.
// Reject_Fit uses the count for its degrees of freedom.
void Count_Free_Parameters() {
    Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    d.Fit_Conditions.nfree = 0;
    for (int i = 1; i <= v.npar; ++i)
        if (v.code(i) != 0) ++d.Fit_Conditions.nfree;
}

// Stops a fit that has no points or no peaks. When both are missing, the message about the points
// is the one shown.
bool Fit_Can_Run(int npeaks) {
    const Peak_Fit_Data& d = Peak_Fit();
    if (d.Fit_Npts != 0 && npeaks != 0) return true;
    Show_Error(d.Fit_Npts == 0 ? "No point of the profile lies inside the fitting range!"
                               : "No peak takes part in the fit!");
    return false;
}

// Tests Chi2 and each value and deviation, stopping at the first that is infinite or NaN. The
// caller must copy the state into `before` ahead of the solver, since the whole state is put back
// from it.
bool Keep_Finite_Fit(const LM_State_Vector& before) {
    Peak_Fit_Data& d = Peak_Fit();
    auto& v = d.Fit_State;
    bool finite = std::isfinite(d.Fit_Chi2);
    for (int i = 1; i <= v.npar && finite; ++i)
        finite = std::isfinite(v.value(i)) && std::isfinite(v.sigma(i));
    if (finite) return true;
    // A fit that ran into numbers without meaning stores nothing.
    v = before;
    Show_Error("The fit gave values that are not numbers: the tables are as before the fit.");
    return false;
}

std::string Outside_Range_Text(float low, float high,
                               const std::vector<std::pair<std::string, float>>& peaks) {
    std::string lines;
    for (const auto& [label, x] : peaks) lines += label + " " + Trimmed_Number(x) + "\n";
    return "these peaks lie outside the fitting range " + Trimmed_Number(low) + " to " +
           Trimmed_Number(high) + ", where no point can constrain them:\n" + lines +
           "Move them into the range or clear their use boxes.";
}

// Looks at the start positions, the first parameter of each peak block, whether or not they are
// free. All offenders are gathered first, so one message names them together.
bool Peaks_Inside_Range(int globals, int per_peak) {
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    const int npeaks = Fitted_Peak_Count(v, globals, per_peak);
    std::vector<std::pair<std::string, float>> outside;
    for (int k = 1; k <= npeaks; ++k) {
        const float x = v.value(globals + d.N_Fit_Background + per_peak * (k - 1) + 1);
        // The range ends belong to the range. A position that is NaN fails both comparisons and is
        // therefore reported as outside.
        if (x >= t.Fit_Range_Low_X && x <= t.Fit_Range_High_X) continue;
        outside.emplace_back(rt::Format_Text("(a,i4,a)", "Peak #", k, " at"), x);
    }
    if (outside.empty()) return true;
    Show_Error("The fit was not started: " +
               Outside_Range_Text(t.Fit_Range_Low_X, t.Fit_Range_High_X, outside));
    return false;
}

// Collects the reasons to discard a finished fit; an empty text means it can be kept. Each reason
// ends with a line break, which Finish_Fit_Report splits on and Reject_Fit relies on to start its
// closing sentence on a new line.
std::string Fit_Faults(Point_Model model, int globals, int per_peak, const Peak_Shape_Of& shape,
                       const char* width_name) {
    Peak_Fit_Data& d = Peak_Fit();
    d.Undetermined.clear();
    // The derivatives are evaluated on a copy, so this check does not overwrite the derivative
    // array of the fitted state.
    LM_State_Vector copy = d.Fit_State;
    std::vector<double> norm(static_cast<std::size_t>(copy.npar + 1), 0.0);
    for (int i = 1; i <= d.Fit_Npts; ++i) {
        float y = 0.0f;
        // Absolute slopes are summed because signed ones could cancel: +2 at one point and -2 at
        // another would give 0 although the parameter matters, while here they give 4.
        model(i, d.Fit_X(i), y, copy, true);
        for (int q = 1; q <= copy.npar; ++q)
            norm[static_cast<std::size_t>(q)] += std::fabs(static_cast<double>(copy.derivative(q)));
    }
    std::string lines, names;
    // A free parameter whose slope is exactly zero at all fitted points has no influence on the
    // calculated curve. Fixed parameters are passed over, since the fit does not determine them.
    for (int q = 1; q <= copy.npar; ++q)
        if (copy.code(q) != 0 && norm[static_cast<std::size_t>(q)] == 0.0) {
            d.Undetermined.push_back(q);
            names += (names.empty() ? "" : ", ") + copy.name(q);
        }
    // The per-peak work of the model is left as the final values give it.
    Store_Fit_Curve(model);
    const int npeaks = Fitted_Peak_Count(d.Fit_State, globals, per_peak);
    for (int k = 1; k <= npeaks; ++k) {
        const Fitted_Peak_Shape s = shape(k);
        const std::string head = rt::Format_Text("(a,i4,a)", "Peak #", k, ": ");
        // The conditions are written as negations so that a NaN width or eta, which fails every
        // comparison, is reported as well.
        if (!(s.width > 0.0f))
            lines += head + width_name + " became " + Trimmed_Number(s.width) + " (not positive)\n";
        if (!(s.eta >= 0.0f && s.eta <= 1.0f))
            lines += head + "eta became " + Trimmed_Number(s.eta) + " (outside 0 to 1)\n";
    }
    if (!names.empty())
        lines += "Not determined by the fitted points (no standard deviation): " + names + "\n";
    return lines;
}

// Besides restoring the parameters, it recalculates the curve and Chi2 from them, so that what is
// shown belongs to the restored values. Running the model from point 1 also refreshes the per-peak
// widths that it keeps.
void Reject_Fit(const LM_State_Vector& before, Point_Model model, const std::string& faults) {
    Peak_Fit_Data& d = Peak_Fit();
    d.Fit_State = before;
    double chi = 0.0;
    for (int i = 1; i <= d.Fit_Npts; ++i) {
        float y = 0.0f;
        model(i, d.Fit_X(i), y, d.Fit_State, false);
        d.Fit_Ycalc(i) = y;
        const double r = (d.Fit_Yobs(i) - y) / d.Fit_Sigma(i);
        chi += r * r;
    }
    // The weighted sum of squares is divided by points minus free parameters, 188 for 200 points
    // and 12 free. The lower bound of 1 avoids a zero or negative divisor when there are too few
    // points.
    d.Fit_Chi2 = static_cast<float>(chi / std::max(1, d.Fit_Npts - d.Fit_Conditions.nfree));
    // The starting values have standard deviations of no fit.
    d.Undetermined.clear();
    Show_Error("The fit was not kept:\n" + faults + "The tables are as before the fit.");
}

// Evaluates the points in order from 1, because a model may compute its per-peak widths at point 1
// and reuse them for the rest. Fit_Faults needs this pass before it asks for the peak shapes.
void Store_Fit_Curve(Point_Model model) {
    Peak_Fit_Data& d = Peak_Fit();
    for (int i = 1; i <= d.Fit_Npts; ++i) {
        float y = 0.0f;
        model(i, d.Fit_X(i), y, d.Fit_State, false);
        d.Fit_Ycalc(i) = y;
    }
}

std::string Final_Chi2_Text() {
    return rt::Format_Text("(a,f15.5)", " => Final   Chi2:", Peak_Fit().Fit_Chi2);
}

// Writes the closing part of the report and closes the unit, so nothing can be added to it
// afterwards. It reads the fitted state, Chi2 and the undetermined list, and must run before
// Reject_Fit replaces them.
void Finish_Fit_Report(int report, const quarnel::Array<float, 1>& weights,
                       const std::string& faults) {
    Peak_Fit_Data& d = Peak_Fit();
    rt::Write_Line(report, Final_Chi2_Text());
    // An undetermined parameter leaves the list of refined values with their deviations; it is
    // named below instead.
    LM_State_Vector listed = d.Fit_State;
    // The codes are cleared in the copy alone; the fitted state keeps its own codes for later
    // fits.
    for (int q : d.Undetermined) listed.code(q) = 0;
    quarnel::Write_Marquardt_Results(d.Fit_Chi2, 0.0f, d.Fit_Npts, d.Fit_X, d.Fit_Yobs, d.Fit_Ycalc,
                                     weights, report, d.Fit_Conditions, listed);
    rt::Write_Line(report, Sigma_Scaling_Note);
    if (!faults.empty()) {
        rt::Write_Line(report, "");
        rt::Write_Line(report, " => The fit was not kept; the tables are as before the fit:");
        std::size_t b = 0;
        // Prints one report line per line of the fault text. If the last line has no line break,
        // find returns npos, substr runs to the end of the text and the loop ends.
        while (b < faults.size()) {
            const std::size_t e = faults.find('\n', b);
            rt::Write_Line(report, "    " + faults.substr(b, e - b));
            b = e == std::string::npos ? faults.size() : e + 1;
        }
    }
    rt::Close_Unit(report);
}

// Returns true when the caller may store the result in the tables. A negative `report` means that
// no report is open, and the judgement is then made without writing.
bool Keep_Sound_Fit(int report, const quarnel::Array<float, 1>& weights, const std::string& faults,
                    const LM_State_Vector& before, Point_Model model) {
    // The report comes first because it documents the values the fit reached, which the rejection
    // below overwrites.
    if (report >= 0) Finish_Fit_Report(report, weights, faults);
    if (faults.empty()) return true;
    Reject_Fit(before, model, faults);
    return false;
}

// Copies the fitted heights to the nodes and leaves their positions as they are. It belongs after
// a fit that was kept, since it overwrites the heights from before the fit.
void Store_Fitted_Background(int globals) {
    Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    for (int j = 1; j <= nbac; ++j)
        t.Background_Points[static_cast<std::size_t>(j)].Value = v.value(globals + j);
    // The range ends share their heights with the outer nodes, so they are updated too; a later
    // rebuild in Prepare_Fit_Tables starts from them. With one node both ends get the same height.
    if (nbac >= 1) {
        t.Fit_Range_Low_Y = v.value(globals + 1);
        t.Fit_Range_High_Y = v.value(globals + nbac);
    }
}

}  // namespace tervisk
