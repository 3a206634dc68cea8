/*
 * Fits time-of-flight peaks on a background of straight segments by least squares. Prepare_TOF_Fit
 * completes the tables, Load_TOF_Vector packs them into one parameter vector, and Fit_TOF_Peaks
 * runs the fit and copies the results back; each step relies on the one before. Places 1 to 6 of
 * the vector hold the global parameters, the next nbac the background heights, then come six
 * places per peak. With nbac = 3, peak 1 fills 10 to 15 and peak 2 fills 16 to 21. This arithmetic
 * is repeated in several functions, which must change together.
 */
#include "tvsk_tof_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/profiles/tof_shapes.h"
#include "lsq/lsq_reports.h"
#include "messages/messages_window.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "tvsk_fitting.h"
#include "tvsk_peak_fit.h"
#include "tvsk_pik_file.h"
#include "tvsk_shell.h"
#include "tvsk_store.h"

namespace tervisk {

namespace rt = quarnel::runtime;
using quarnel::LM_State_Vector;

namespace {

// What Calc_TOF_Profile keeps for a peak from one point to the next: the intensity, the variance
// from the global Sig terms, and the factors of those terms in the derivatives.
struct TOF_Peak_Work {
    float s = 0, I = 0, w4 = 0, w2 = 0, w0 = 0;
};
std::vector<TOF_Peak_Work>& Work() {
    // One extra place, because peaks are counted from 1. The table outlives the call, so values
    // stored at point 1 serve the later points.
    static std::vector<TOF_Peak_Work> w(Max_Table_Entries + 1);
    return w;
}

// Works back from the vector length: npar = 21 with 3 background points gives (21 - 6 - 3) / 6 = 2
// peaks. A vector too short for this gives 0.
int Peak_Count(const LM_State_Vector& s) {
    return std::max(0, (s.npar - 6 - Peak_Fit().N_Fit_Background) / 6);
}

constexpr float Ln4 = 1.3862944f;

}  // namespace

// Computes the model at x as background plus peaks and, on request, its derivatives by the
// parameters. After a change of parameters point 1 must come first, because it refreshes the
// per-peak values that the other points reuse.
void Calc_TOF_Profile(int point, float x, float& y, LM_State_Vector& s, bool derivatives) {
    const Fitting_Tables& t = Fitting();
    const int nbac = Peak_Fit().N_Fit_Background;
    const int npeaks = std::min(Peak_Count(s), Max_Table_Entries);
    auto& work = Work();
    const int first = nbac + 7;
    if (point == 1) {
        // The Lorentzian part is switched on when some eta is non-zero or refined. An eta that
        // starts at 0 but is refined still needs its derivative.
        bool lorentz = std::fabs(s.value(6)) > 1.0e-5f || s.code(6) == 1;
        for (int k = 1; k <= npeaks && !lorentz; ++k) {
            const int p = first + 6 * (k - 1);
            if (std::fabs(s.value(p + 5)) > 1.0e-5f || s.code(p + 5) == 1) lorentz = true;
        }
        engine::Lorentzian_Part_On = lorentz;
        for (int k = 1; k <= npeaks; ++k) {
            const int p = first + 6 * (k - 1);
            TOF_Peak_Work& w = work[static_cast<std::size_t>(k)];
            w.I = s.value(p + 1);
            const float d = t.Fit_Dtt1 != 0.0f ? s.value(p) / t.Fit_Dtt1 : 0.0f;
            const float d2 = d * d;
            // This is Sig-2 * d^4 + Sig-1 * d^2 + Sig-0 in nested form. A position of 10000 with
            // Fit_Dtt1 = 5000 gives d = 2, hence 16 * Sig-2 + 4 * Sig-1 + Sig-0.
            w.s = (s.value(3) * d2 + s.value(4)) * d2 + s.value(5);
            if (w.s > 1.0e-4f) {
                w.w4 = d2 * d2, w.w2 = d2, w.w0 = 1.0f;
            } else {
                // With zero factors the peak adds nothing to the derivatives of the three Sig
                // parameters.
                w.w4 = w.w2 = w.w0 = 0.0f;
            }
        }
    }
    // Cleared first because the peaks below add to these sums; the global parameters gather a
    // share from each peak within reach.
    if (derivatives)
        for (int i = 1; i <= s.npar; ++i) s.derivative(i) = 0.0f;
    float bg = 0.0f;
    if (nbac >= 2) {
        int seg = 0;
        for (int j = 1; j <= nbac - 1; ++j) {
            const float a = t.Background_Points[static_cast<std::size_t>(j)].Position;
            const float b = t.Background_Points[static_cast<std::size_t>(j + 1)].Position;
            // The first match wins. An x exactly on a shared point takes the left segment with tt
            // = 1, which gives the same height as the right one with tt = 0.
            if (a <= x && x <= b) {
                seg = j;
                break;
            }
        }
        const int j1 = seg == 0 ? 1 : seg, j2 = j1 + 1;
        const float x1 = t.Background_Points[static_cast<std::size_t>(j1)].Position;
        const float x2 = seg == 0 ? t.Background_Points[static_cast<std::size_t>(nbac)].Position
                                  : t.Background_Points[static_cast<std::size_t>(j2)].Position;
        // Two points at one position would divide by zero; tt = 0 then takes the first height.
        const float tt = x2 != x1 ? (x - x1) / (x2 - x1) : 0.0f;
        const float b1 = s.value(6 + j1), b2 = s.value(6 + j2);
        bg = b1 + (b2 - b1) * tt;
        if (derivatives) {
            // The height is b1 * (1 - tt) + b2 * tt. Between 1000 and 2000, x = 1250 gives tt =
            // 0.25, so heights 40 and 80 make 50 with derivatives 0.75 and 0.25.
            s.derivative(6 + j1) += 1.0f - tt;
            s.derivative(6 + j2) += tt;
        }
    } else if (nbac == 1) {
        bg = s.value(7);
        if (derivatives) s.derivative(7) = 1.0f;
    }
    float sum = 0.0f;
    for (int k = 1; k <= npeaks; ++k) {
        const int p = first + 6 * (k - 1);
        const TOF_Peak_Work& w = work[static_cast<std::size_t>(k)];
        // Turns a variance into a full width at half maximum: 2.35482 is sqrt(8 ln 2), so a
        // variance of 4 gives 4.70964. The absolute value keeps the root real when a trial shift
        // makes the sum negative.
        const float H = 2.35482f * std::sqrt(std::fabs(w.s + s.value(p + 2)));
        const float alpha = s.value(1) + s.value(p + 3);
        const float beta = s.value(2) + s.value(p + 4);
        const float delta = x - s.value(p);
        // Alpha governs the side before the peak position and beta the side after it, so the reach
        // is judged by the one on which x lies.
        const float decay = delta <= 0.0f ? alpha : beta;
        // Skips a peak too far from x, and one whose decay is zero, negative or not a number, for
        // which the negated test holds. With decay 0.7 and H = 4.70964 the reach is 15 * (1.98 +
        // 4.71), about 100.
        if (!(decay > 0.0f) || std::fabs(delta) > 15.0f * (Ln4 / decay + H)) continue;
        const float eta = s.value(6) + s.value(p + 5);
        engine::B2B_Gauss_Derivs dr{};
        const float omega =
            engine::Calc_B2B_Exp_Gauss(delta, alpha, beta, H, eta, derivatives ? &dr : nullptr);
        sum += w.I * omega;
        if (!derivatives) continue;
        const float dA = w.I * dr[0], dB = w.I * dr[1], dS = w.I * dr[3], dE = w.I * dr[5];
        // The sign turns because delta is x minus the position.
        s.derivative(p) += -w.I * dr[2];
        s.derivative(p + 1) += omega;
        s.derivative(p + 2) += dS;
        s.derivative(p + 3) += dA;
        s.derivative(p + 4) += dB;
        s.derivative(p + 5) += dE;
        // A global value and the peak's own shift are simply added, so both take the same
        // derivative. For the Sig terms it is multiplied by the factors kept at point 1.
        s.derivative(1) += dA;
        s.derivative(2) += dB;
        s.derivative(6) += dE;
        s.derivative(3) += dS * w.w4;
        s.derivative(4) += dS * w.w2;
        s.derivative(5) += dS * w.w0;
    }
    y = bg + sum;
}

// Gives the fitting routine the call form it expects, with Calc_TOF_Profile as the model.
void TOF_Fit_Residuals(int m, int n, quarnel::Array<float, 1>& x, quarnel::Array<float, 1>& fvec,
                       quarnel::Array<float, 2>& fjac, int& iflag) {
    Fit_Residuals(Calc_TOF_Profile, m, n, x, fvec, fjac, iflag);
}

// Completes the background, the fitting range and the start values in the shared tables. It
// returns false, after telling the user, when there is no background point or no peak.
bool Prepare_TOF_Fit() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    Profile_Store& s = Store();
    if (s.N_Background_Points < 1) {
        Show_Error("ERROR: The background line is not yet selected!");
        return false;
    }
    if (s.N_Selected_Peaks != 0) t.N_Fit_Peaks = s.N_Selected_Peaks;
    if (t.N_Fit_Peaks == 0) {
        Show_Error("ERROR: No peak has been selected!");
        return false;
    }
    if (s.N_Background_Points > 2) {
        d.N_Fit_Background = s.N_Background_Points;
        t.Fit_Range_Low_X = t.Background_Points[1].Position;
        t.Fit_Range_Low_Y = t.Background_Points[1].Value;
        const auto& last = t.Background_Points[static_cast<std::size_t>(s.N_Background_Points)];
        t.Fit_Range_High_X = last.Position;
        t.Fit_Range_High_Y = last.Value;
    } else {
        // With one or two points the background is rebuilt from the range ends and every second
        // selected peak. Five selected peaks give n = 2: points 2 and 3 come from peaks 1 and 3,
        // and the range ends become points 1 and 4.
        const int n = s.N_Selected_Peaks / 2;
        t.Background_Points[1] = {t.Fit_Range_Low_X, t.Fit_Range_Low_Y};
        int j = 1;
        for (int i = 2; i <= n + 1; ++i) {
            const Selected_Peak& p = t.Selected_Peaks[static_cast<std::size_t>(j)];
            t.Background_Points[static_cast<std::size_t>(i)] = {p.Peak_Position, p.Peak_Background};
            j = std::min(j + 2, s.N_Selected_Peaks);
        }
        t.Background_Points[static_cast<std::size_t>(n + 2)] = {t.Fit_Range_High_X, t.Fit_Range_High_Y};
        // Storing the count means that a later call finding more than two points takes the branch
        // above and keeps them.
        s.N_Background_Points = d.N_Fit_Background = n + 2;
    }
    if (d.Peaks_From_Search) {
        t.Fit_Dtt1 = 5000.0f;
        float sum = 0.0f;
        for (int k = 1; k <= t.N_Fit_Peaks; ++k) sum += t.Fit_Peaks[static_cast<std::size_t>(k)].Width_Shift;
        const float span = t.Fit_Range_High_X - t.Fit_Range_Low_X;
        const float f = span != 0.0f ? 10000.0f / span / 2.35482f : 0.0f;
        // The mean width of the searched peaks becomes the start value of Sig-1. A span of 20000
        // gives f = 0.5 / 2.35482 = 0.2123, so a mean of 100 gives about 4.51; a zero span gives
        // 0.
        t.Fit_Global_Params[4] = f * f * sum / static_cast<float>(t.N_Fit_Peaks);
        // The width now sits in the global term, so the single shifts are zeroed and held fixed;
        // left in place they would count it twice.
        for (Fit_Peak_Record& p : t.Fit_Peaks) p.Width_Shift = 0.0f, p.Flags[3] = 0;
        t.Fit_Global_Flags[4] = 1;
        // Cleared so that a second call does not average the zeroed shifts and overwrite Sig-1.
        d.Peaks_From_Search = false;
    }
    d.Background_Codes.fill(1);
    // Calc_TOF_Profile skips a peak whose decay is not positive, so alpha and beta need usable
    // start values.
    if (t.Fit_Global_Params[1] < 1.0e-4f) t.Fit_Global_Params[1] = 0.7f;
    if (t.Fit_Global_Params[2] < 1.0e-4f) t.Fit_Global_Params[2] = 0.3f;
    return true;
}

// The names must keep the order in which Load_TOF_Vector puts the values. The number in a peak's
// name is its place in the vector, not its row in the peak table.
void Set_TOF_Param_Names(int nbac, int npeaks) {
    auto& v = Peak_Fit().Fit_State;
    v.compressed = false;
    // Clearing the whole range keeps names of an earlier, longer vector from staying behind a
    // shorter one.
    for (int i = 1; i <= quarnel::LM_Max_Params; ++i) v.name(i).clear();
    static const char* const g[6] = {"Global-alpha", "Global-beta",  "Global-Sig-2",
                                     "Global-Sig-1", "Global-Sig-0", "Global-eta"};
    for (int i = 1; i <= 6; ++i) v.name(i) = g[i - 1];
    for (int j = 1; j <= nbac; ++j) v.name(6 + j) = "background_" + std::to_string(j);
    static const char* const pk[6] = {"TOF___Pos_", "Intensity_", "Shf_Sigma_",
                                      "Shf_Alpha_", "Shf__Beta_", "Shf___Eta_"};
    for (int k = 1; k <= npeaks; ++k)
        for (int q = 0; q < 6; ++q) v.name(6 + nbac + 6 * (k - 1) + q + 1) = pk[q] + std::to_string(k);
}

// Packs the tables into the fit vector, with codes reduced to 0 or 1 and sigmas reset.
// N_Fit_Background must already be set, as it decides where the peaks begin.
void Load_TOF_Vector() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    d.Fit_Conditions.ncyc = t.Fit_Cycles;
    if (t.Fit_Dtt1 < 10.0f) t.Fit_Dtt1 = 6000.0f;
    auto put = [&v](int i, float value, int code) {
        v.value(i) = value;
        v.code(i) = static_cast<std::int16_t>(code != 0 ? 1 : 0);
        v.sigma(i) = 0.0f;
        v.multiplier(i) = 1.0f;
    };
    for (int j = 1; j <= nbac; ++j)
        put(6 + j, t.Background_Points[static_cast<std::size_t>(j)].Value,
            d.Background_Codes[static_cast<std::size_t>(j)]);
    for (int i = 1; i <= 6; ++i)
        put(i, t.Fit_Global_Params[static_cast<std::size_t>(i)],
            t.Fit_Global_Flags[static_cast<std::size_t>(i)]);
    int k = 0;
    for (int h = 1; h <= t.N_Fit_Peaks; ++h) {
        const Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(h)];
        // Inactive rows leave no gap, as k moves on just for loaded ones: if row 2 of three is
        // inactive, row 3 becomes peak 2.
        if (p.Active == 0) continue;
        const int q = 6 + nbac + 6 * k;
        put(q + 1, p.Position, p.Flags[1]);
        put(q + 2, p.Intensity, p.Flags[2]);
        put(q + 3, p.Width_Shift, p.Flags[3]);
        put(q + 4, p.Alpha_Shift, p.Flags[4]);
        put(q + 5, p.Beta_Shift, p.Flags[5]);
        put(q + 6, p.Eta_Shift, p.Flags[6]);
        ++k;
    }
    v.npar = 6 + nbac + 6 * k;
    Set_TOF_Param_Names(nbac, k);
}

namespace {

void Line(int unit, const std::string& text) { rt::Write_Line(unit, text); }

// Pads on the left; a text already as wide as the column comes back whole, not cut.
std::string Right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Lists the start values, so it must run before the fit changes the vector and after nfree has
// been counted.
void Write_TOF_Input_Listing(int u, const std::string& title, int npeaks) {
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    for (const char* l : {" ", "            ------------------------------------ ",
                          "                  --- PROGRAM: PULSORA ---",
                          "                 (version 4.0 June - 2015) ",
                          "            ------------------------------------ ", ""})
        Line(u, l);
    Line(u, " => TITLE: " + title);
    Line(u, "");
    Line(u, " => TOF range, peaks and cycles read ");
    Line(u, rt::Format_Text("(a,f14.3)", " => TOF(init)       : ", t.Fit_Range_Low_X));
    Line(u, rt::Format_Text("(a,f14.3)", " => TOF(fin )       : ", t.Fit_Range_High_X));
    Line(u, rt::Format_Text("(a,i5)", " => Number of peaks : ", npeaks));
    Line(u, rt::Format_Text("(a,i5)", " => Number of background points : ", nbac));
    Line(u, rt::Format_Text("(a,i5)", " => Number of cycles: ", d.Fit_Conditions.ncyc));
    Line(u, "");
    Line(u, " => Global parameters          Flag");
    const char* const g[6] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                              " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
    for (int i = 1; i <= 6; ++i)
        Line(u, rt::Format_Text("(a,f14.6,i3)", g[i - 1], v.value(i), static_cast<int>(v.code(i))));
    Line(u, "");
    Line(u, " => Background parameters");
    Line(u, "      Scatt. Variable     Background  Flag");
    for (int j = 1; j <= nbac; ++j)
        Line(u, rt::Format_Text("(2f18.4,i4)", t.Background_Points[static_cast<std::size_t>(j)].Position,
                                v.value(6 + j), static_cast<int>(v.code(6 + j))));
    Line(u, "");
    Line(u, "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
    Line(u, "");
    for (int k = 1; k <= npeaks; ++k) {
        const int p = 6 + nbac + 6 * (k - 1);
        std::string codes;
        for (int q = 1; q <= 6; ++q) codes += rt::Format_Text("(i2)", static_cast<int>(v.code(p + q)));
        Line(u, rt::Format_Text("(f14.6,f14.2,4f14.6,5x)", v.value(p + 1), v.value(p + 2),
                                v.value(p + 3), v.value(p + 4), v.value(p + 5), v.value(p + 6)) +
                    codes);
    }
    Line(u, "");
    Line(u, rt::Format_Text("(a,i4)", " => Total number of refined parameters: ", d.Fit_Conditions.nfree));
    Line(u, "");
}

}  // namespace

void Write_TOF_Fit_Results() {
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    const int npeaks = Peak_Count(v);
    auto out = [](const std::string& s) {
        std::string l = s;
        while (!l.empty() && l.back() == ' ') l.pop_back();
        quarnel::Append_Info_Text(l, 0);
    };
    for (const char* l : {"  ----------------------------------------",
                          "  Final parameters and Standard Deviations",
                          "  ----------------------------------------", "  ",
                          "  Global Profile Parameters:  "})
        out(l);
    const char* const labels[6] = {"     Global-Alpha  : ", "     Global-Beta   : ",
                                   "        Sig-2      : ", "        Sig-1      : ",
                                   "        Sig-0      : ", "  Eta (PV-function): "};
    for (int i = 1; i <= 6; ++i) out(labels[i - 1] + Value_Sigma_Text(i));
    out(" ");
    out("  Background Parameters:");
    out("        TOF        Background ");
    for (int j = 1; j <= nbac; ++j)
        out(rt::Format_Text("(f14.4)", t.Background_Points[static_cast<std::size_t>(j)].Position) +
            "   " + Value_Sigma_Text(6 + j));
    float imax = 0.0f;
    for (int k = 1; k <= npeaks; ++k) imax = std::max(imax, v.value(6 + nbac + 6 * (k - 1) + 2));
    // Scales the printed intensities so that the largest is at most 10000: a maximum of 250000
    // gives 0.04, and 125000 is shown as 5000. The vector itself keeps its values.
    const float scale = imax > 10000.0f ? 10000.0f / imax : 1.0f;
    if (scale != 1.0f) {
        out(" ");
        out(rt::Format_Text("(a,f12.7)", "  Scale factor applied to all integrated intensities:", scale));
        out(" ");
    }
    out(" ");
    out("  Reflection Parameters:");
    out("         TOF-Bragg         Intensity       Shift-sigma       Shift-alpha        Shift-beta         Shift-eta");
    for (int k = 1; k <= npeaks; ++k) {
        const int p = 6 + nbac + 6 * (k - 1);
        std::string l;
        for (int q = 1; q <= 6; ++q) l += Right(Value_Sigma_Text(p + q, q == 2 ? scale : 1.0f, 18), 18);
        out(l);
    }
}

// Runs the fit on the loaded vector, reports it and writes the results back to the tables. failure
// is 0 on success; it is 1 when there is nothing to fit or the result is not finite, and the peak
// table is then left unchanged.
void Fit_TOF_Peaks(const std::string& data_file, quarnel::Diffraction_Pattern& profile,
                   int& failure) {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& c = d.Fit_Conditions;
    auto& v = d.Fit_State;
    d.Fit_Chi2 = 0.0f;
    c.reached = false;
    failure = 0;
    c.corrmax = 70;
    c.tol = 1.0e-5f;
    const int nbac = d.N_Fit_Background;
    int npeaks = 0;
    for (int k = 1; k <= t.N_Fit_Peaks; ++k)
        if (t.Fit_Peaks[static_cast<std::size_t>(k)].Active > 0) ++npeaks;
    // The count may not exceed what the vector holds, since the places of each peak are read from
    // it below.
    npeaks = std::min(npeaks, Peak_Count(v));
    if (nbac >= 1) {
        // The end points are pinned to the fitting range, so the background spans the points to be
        // fitted.
        t.Background_Points[1].Position = t.Fit_Range_Low_X;
        t.Background_Points[static_cast<std::size_t>(nbac)].Position = t.Fit_Range_High_X;
    }
    const std::string base = Fit_Base_Name(data_file);
    const std::string title = profile.title.substr(0, 180);
    v.npar = nbac + 6 * npeaks + 6;
    c.nfree = 0;
    for (int i = 1; i <= v.npar; ++i)
        if (v.code(i) != 0) ++c.nfree;
    const int report = Open_Fit_Report(base + "_pf.out");
    // A negative unit means the report is not open; the fit then goes on without it.
    if (report >= 0) Write_TOF_Input_Listing(report, title, npeaks);
    quarnel::Array<float, 1> weights;
    Copy_Fit_Points(profile, t.Fit_Range_Low_X, t.Fit_Range_High_X, weights);
    if (d.Fit_Npts == 0 || npeaks == 0) {
        Show_Error(d.Fit_Npts == 0 ? "No point of the profile lies inside the fitting range!"
                                   : "No peak takes part in the fit!");
        failure = 1;
        if (report >= 0) rt::Close_Unit(report);
        return;
    }
    // Kept so that a fit that diverges can be undone. The tables need no copy, because they are
    // written after the check on finite values.
    const LM_State_Vector before = v;
    std::string message;
    Run_Fit_With_Continue(TOF_Fit_Residuals, message);
    bool finite = std::isfinite(d.Fit_Chi2);
    for (int i = 1; i <= v.npar && finite; ++i)
        finite = std::isfinite(v.value(i)) && std::isfinite(v.sigma(i));
    if (!finite) {
        v = before;
        Show_Error("The fit gave values that are not numbers: the tables are as before the fit.");
        failure = 1;
        if (report >= 0) rt::Close_Unit(report);
        return;
    }
    // The final curve is computed afresh from the fitted values. Starting at point 1 matters, as
    // it rebuilds the per-peak values; the report below needs Fit_Ycalc complete.
    for (int i = 1; i <= d.Fit_Npts; ++i) {
        float y = 0.0f;
        Calc_TOF_Profile(i, d.Fit_X(i), y, v, false);
        d.Fit_Ycalc(i) = y;
    }
    std::string msg = message;
    while (!msg.empty() && msg.back() == ' ') msg.pop_back();
    // The message is split after 26 characters into two lines, and the second loses its leading
    // blanks. A shorter message leaves the second line empty.
    const std::string head = msg.substr(0, std::min<std::size_t>(26, msg.size()));
    std::string rest = msg.size() > 26 ? msg.substr(26) : std::string();
    const std::size_t b = rest.find_first_not_of(' ');
    rest = b == std::string::npos ? std::string() : rest.substr(b);
    quarnel::Report_Info(head + "\n" + rest + "\n" +
                         rt::Format_Text("(a,f15.5)", " => Final   Chi2:", d.Fit_Chi2));
    Write_TOF_Fit_Results();
    if (report >= 0) {
        Line(report, rt::Format_Text("(a,f15.5)", " => Final   Chi2:", d.Fit_Chi2));
        quarnel::Write_Marquardt_Results(d.Fit_Chi2, 0.0f, d.Fit_Npts, d.Fit_X, d.Fit_Yobs,
                                         d.Fit_Ycalc, weights, report, c, v);
        rt::Close_Unit(report);
    }
    t.Fit_Result_Available = true;
    for (int i = 1; i <= 6; ++i) t.Fit_Global_Params[static_cast<std::size_t>(i)] = v.value(i);
    for (int j = 1; j <= nbac; ++j) t.Background_Points[static_cast<std::size_t>(j)].Value = v.value(6 + j);
    if (nbac >= 1) {
        // The heights at the range ends follow the first and last background points, so the tables
        // agree after the fit.
        t.Fit_Range_Low_Y = v.value(7);
        t.Fit_Range_High_Y = v.value(6 + nbac);
    }
    std::vector<float> positions;
    int k = 0;
    for (int h = 1; h <= t.N_Fit_Peaks && k < npeaks; ++h) {
        Fit_Peak_Record& pk = t.Fit_Peaks[static_cast<std::size_t>(h)];
        // Skipping inactive rows here mirrors the packing, so that each row gets back its own six
        // values. With rows 1 and 3 active and nbac = 3, row 3 reads places 16 to 21.
        if (pk.Active <= 0) continue;
        const int p = 6 + nbac + 6 * k;
        ++k;
        pk.Position = v.value(p + 1);
        pk.Intensity = v.value(p + 2);
        pk.Width_Shift = v.value(p + 3);
        pk.Alpha_Shift = v.value(p + 4);
        pk.Beta_Shift = v.value(p + 5);
        pk.Eta_Shift = v.value(p + 6);
        positions.push_back(pk.Position);
    }
    Show_Fit_Result(positions);
    Write_TOF_PIK_File(d.Fit_Chi2, data_file, title);
}

}  // namespace tervisk
