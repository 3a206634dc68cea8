/*
 * Holds what the peak fits share: one static record with the points of the fitting range, the
 * parameter vector, the run conditions and the calculated curve. Copy_Fit_Points fills the point
 * arrays from a profile and must run before Run_Fit_With_Continue, which hands the model routine
 * to the least-squares driver. Fit_Residuals turns a point model into the residuals or the
 * Jacobian, using Put_Free_Values to unpack the free parameters, and leaves the curve in the
 * shared record. Show_Fit_Result then reads that curve back into profile 1 and plots it, and
 * Value_Sigma_Text formats the parameters for a report.
 */
#include "fitting/tvsk_peak_fit.h"

#include <algorithm>
#include <cmath>

#include "frontend/file_names.h"
#include "lsq/lsq_drivers.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "winkit/winkit.h"

namespace tervisk {

namespace rt = quarnel::runtime;

// Built on the first call and kept until the program ends, so a new fit overwrites the points,
// curve and parameters of the one before it.
Peak_Fit_Data& Peak_Fit() {
    static Peak_Fit_Data d;
    return d;
}

std::string Fit_Base_Name(const std::string& file_name) {
    return quarnel::frontend::Without_Extension(quarnel::Trimmed(file_name));
}

// x holds the free parameters alone, packed without gaps. With codes 1, 0, 1 and x = (5, 7),
// parameters 1 and 3 become 5 and 7 while parameter 2 keeps its value. Free parameters beyond the
// end of x also stay as they are.
void Put_Free_Values(quarnel::LM_State_Vector& state, const quarnel::Array<float, 1>& x) {
    int j = 0;
    for (int i = 1; i <= state.npar; ++i)
        if (state.code(i) != 0 && j < x.size()) state.value(i) = x(++j);
}

void Report_Fit_Progress(float chi2) {
    Peak_Fit_Data& f = Peak_Fit();
    // The negated test also turns away a chi-square that is not a number. An equal value still
    // passes, so nfev counts the progress lines, not the residual evaluations.
    if (!(chi2 <= f.Lowest_Chi2)) return;
    ++f.Fit_Conditions.nfev;
    std::string line = rt::Format_Text("(a,i6,a,f16.6)", " => Iteration number: ",
                                       f.Fit_Conditions.nfev, "  Chi2=", chi2);
    quarnel::Append_Info_Text(line, 0);
    f.Lowest_Chi2 = chi2;
}

void Copy_Fit_Points(const quarnel::Diffraction_Pattern& p, float x_low, float x_high,
                     quarnel::Array<float, 1>& weights) {
    Peak_Fit_Data& f = Peak_Fit();
    const int n = std::min(p.npts, p.x.size());
    // An observation that is not a number takes no part.
    auto inside = [&](int i) {
        // Both limits are excluded. Show_Fit_Result repeats the same tests to match its points
        // with the fitted ones, so a change here must be made there too.
        return p.x(i) > x_low && p.x(i) < x_high && i <= p.y.size() && std::isfinite(p.y(i));
    };
    // The first pass counts so that the arrays get their exact size; the second must use the same
    // test, or k would run past m.
    int m = 0;
    for (int i = 1; i <= n; ++i)
        if (inside(i)) ++m;
    f.Fit_Npts = m;
    f.Fit_X = quarnel::Array<float, 1>(m);
    f.Fit_Yobs = quarnel::Array<float, 1>(m);
    f.Fit_Sigma = quarnel::Array<float, 1>(m);
    f.Fit_Ycalc = quarnel::Array<float, 1>(m);
    weights = quarnel::Array<float, 1>(m);
    int k = 0;
    for (int i = 1; i <= n; ++i) {
        if (!inside(i)) continue;
        ++k;
        // The profile's sigma array holds variances, hence the root below: a variance of 4 gives a
        // standard deviation of 2 and a weight of 0.25. A missing, zero, negative or non-finite
        // variance gives 1 for both, which keeps the divisions in Fit_Residuals defined.
        const float var = i <= p.sigma.size() ? p.sigma(i) : 0.0f;
        const bool usable = var > 0.0f && std::isfinite(var);
        f.Fit_X(k) = p.x(i);
        f.Fit_Yobs(k) = p.y(i);
        f.Fit_Sigma(k) = usable ? std::sqrt(var) : 1.0f;
        weights(k) = usable ? 1.0f / var : 1.0f;
    }
}

void Run_Fit_With_Continue(const quarnel::LM_Model_Der& model, std::string& message) {
    Peak_Fit_Data& f = Peak_Fit();
    quarnel::LM_Der(model, f.Fit_Npts, f.Fit_Conditions, f.Fit_State, f.Fit_Chi2, true, message);
    if (f.Fit_Conditions.reached) return;
    // Starts far from an ordinary chi-square, so that the first comparison does not take the first
    // run for a stalled one.
    float previous = 1.0e8f;
    for (;;) {
        // Stops without asking once another run changed chi-square by no more than the tolerance.
        // Otherwise the user decides, and each further run starts from the parameters left in
        // Fit_State.
        if (f.Fit_Conditions.tol >= std::fabs(previous - f.Fit_Chi2)) break;
        previous = f.Fit_Chi2;
        quarnel::Show_Info_Box("Convergence not reached! Do you want to continue?");
        if (winkit::Last_Box_Result() != winkit::Result_Yes_Or_OK) break;
        quarnel::LM_Der(model, f.Fit_Npts, f.Fit_Conditions, f.Fit_State, f.Fit_Chi2, true,
                        message);
        if (f.Fit_Conditions.reached) break;
    }
}

}  // namespace tervisk

#include "numerics/runtime_units.h"
#include "numerics/strings_format.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"

namespace tervisk {

void Show_Fit_Result(const std::vector<float>& positions) {
    Peak_Fit_Data& f = Peak_Fit();
    const Fitting_Tables& t = Fitting();
    Profile_Store& s = Store();
    if (s.nperfiles < 1) return;
    Diffraction_Pattern& p = s.Profiles[1];
    // Room for the whole pattern is needed, not just the fitting range, because the loop below
    // writes every point up to npts.
    if (!p.ycalc.allocated() || p.ycalc.size() < p.npts) {
        p.ycalc = Array<float, 1>(std::max(p.npts, 0));
        p.ycalc_allocated = true;
    }
    // k walks the fitted points in the order Copy_Fit_Points stored them. Outside the range the
    // observed value is copied, which makes the difference curve zero there; the bound on k
    // prevents reading past the fitted points if the range has since been widened.
    int k = 0;
    for (int i = 1; i <= p.npts; ++i) {
        if (p.x(i) > t.Fit_Range_Low_X && p.x(i) < t.Fit_Range_High_X && std::isfinite(p.y(i)) &&
            k < f.Fit_Npts)
            p.ycalc(i) = f.Fit_Ycalc(++k);
        else
            p.ycalc(i) = p.y(i);
    }
    p.ycalc_given = true;
    float ymin = 0.0f, ymax = 0.0f;
    for (int i = 1; i <= f.Fit_Npts; ++i) {
        const float lo = std::min(f.Fit_Yobs(i), f.Fit_Ycalc(i));
        const float hi = std::max(f.Fit_Yobs(i), f.Fit_Ycalc(i));
        // The first point sets both extremes, so the starting zeros do not pull the plot range
        // down to zero.
        ymin = i == 1 ? lo : std::min(ymin, lo);
        ymax = i == 1 ? hi : std::max(ymax, hi);
    }
    const float span = ymax - ymin;
    Profile_Extras& e = s.Extras[1];
    const int n = static_cast<int>(positions.size());
    e.nphases = 1;
    e.nrefl = n;
    e.refl_pos = Array<float, 1>(n);
    e.refl_phase = Array<int, 1>(n);
    e.refl_code = Array<int, 1>(n);
    e.refl_ivk = Array<int, 1>(n);
    e.refl_label = std::vector<std::string>(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) {
        (*e.refl_pos)(r) = positions[static_cast<std::size_t>(r - 1)];
        (*e.refl_phase)(r) = 1;
        (*e.refl_code)(r) = 0;
        (*e.refl_ivk)(r) = 0;
        (*e.refl_label)[static_cast<std::size_t>(r - 1)] = "Peak #" + rt::Format_Text("(i4)", r);
    }
    s.ProfilePRFactive = 1;
    s.PRF_Loaded = true;
    s.Show_Ycalc = s.Show_Difference = s.Show_Reflections = true;
    if (s.Profile_Has_Calc.size() > 1) s.Profile_Has_Calc[1] = true;
    Graph_State& g = Graph();
    // The marks lie in a band below the curves, sized by the intensity span. For a span of 1000
    // the band is 140 high and starts 140 below ymin, the tick step is 5, and the first phase's
    // ticks have their top at 90 and bottom at 55. The plot itself starts 300 below ymin, which
    // leaves room under the band.
    g.Refl_Band_Height = 0.14f * span;
    g.Refl_Band_Base = ymin - 0.14f * span;
    g.PRF_Nphases = 1;
    g.Tick_Step = g.Refl_Band_Height / 28.0f;
    g.Tick_Top[1] = g.Refl_Band_Height * (1.0f - 10.0f / 28.0f);
    g.Tick_Bottom[1] = g.Refl_Band_Height * (1.0f - 17.0f / 28.0f);
    g.Plot_Xmin = t.Fit_Range_Low_X;
    g.Plot_Xmax = t.Fit_Range_High_X;
    g.Plot_Ymin = ymin - 0.3f * span;
    g.Plot_Ymax = ymax + 0.05f * span;
    plot_graph2d(1, g.Plot_Xmin, g.Plot_Xmax, g.Plot_Ymin, g.Plot_Ymax);
}

int Open_Fit_Report(const std::string& path) {
    const int unit = rt::First_Free_Unit();
    if (unit < 0) return -1;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (rt::Open_Unit(unit, path, o) != rt::IO_OK) return -1;
    return unit;
}

std::string Value_Sigma_Text(int parameter, float scale, int length) {
    const Peak_Fit_Data& f = Peak_Fit();
    const auto& v = f.Fit_State;
    const bool undetermined =
        std::find(f.Undetermined.begin(), f.Undetermined.end(), parameter) != f.Undetermined.end();
    std::string text;
    // An undetermined parameter gets a NaN in place of its standard deviation, so no meaningless
    // number can be printed; the word appended below tells the reader why.
    quarnel::Format_Value_Sigma(v.value(parameter) * scale,
                                undetermined ? std::nanf("") : v.sigma(parameter) * scale, text,
                                length);
    if (undetermined) text = std::string(quarnel::Trimmed(text)) + "(undetermined)";
    return std::string(quarnel::Trimmed_Both(text));
}

void Fit_Residuals(Point_Model model, int m, int n, quarnel::Array<float, 1>& x,
                   quarnel::Array<float, 1>& fvec, quarnel::Array<float, 2>& fjac, int& iflag) {
    Peak_Fit_Data& f = Peak_Fit();
    // The trial values go into a copy, so an evaluation leaves the parameters in Fit_State alone.
    // Being static, the copy is shared by all calls, and the function cannot be entered by two
    // threads at once.
    static quarnel::LM_State_Vector copy;
    copy = f.Fit_State;
    Put_Free_Values(copy, x);
    if (iflag == 1) {
        double chi = 0.0;
        for (int i = 1; i <= m; ++i) {
            float y = 0.0f;
            model(i, f.Fit_X(i), y, copy, false);
            f.Fit_Ycalc(i) = y;
            fvec(i) = (f.Fit_Yobs(i) - y) / f.Fit_Sigma(i);
            chi += static_cast<double>(fvec(i)) * fvec(i);
        }
        // Reduced chi-square: the weighted sum over the points less the free parameters, so 100
        // points and 4 parameters divide by 96. The lower bound of 1 covers a range with no more
        // points than parameters.
        Report_Fit_Progress(static_cast<float>(chi / std::max(1, m - n)));
    } else if (iflag == 2) {
        for (int i = 1; i <= m; ++i) {
            float y = 0.0f;
            model(i, f.Fit_X(i), y, copy, true);
            f.Fit_Ycalc(i) = y;
            int j = 0;
            // The residual is (observed - calculated) / sigma, so its derivative is the model's
            // with the sign changed, over sigma. Columns are counted over non-zero codes in the
            // same order as in Put_Free_Values; the two must agree, or the fitter would move the
            // wrong parameters.
            for (int q = 1; q <= copy.npar && j < n; ++q)
                if (copy.code(q) != 0) fjac(i, ++j) = -copy.derivative(q) / f.Fit_Sigma(i);
        }
        ++f.Fit_Conditions.njev;
    }
}

}  // namespace tervisk
