/*
 * Fits time-of-flight peaks on a polyline background by refining one parameter vector, Fit_State,
 * shared by every step. Prepare_TOF_Fit readies the fitting tables, Load_TOF_Vector copies them
 * into the vector, and Fit_TOF_Peaks refines it and puts an accepted result back into the tables.
 * The solver reaches the model, Calc_TOF_Profile, through TOF_Fit_Residuals. The model caches its
 * per-peak terms at point 1, so an evaluation has to start there before it asks for later points.
 */
#include "fitting/tvsk_tof_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/profiles/tof_shapes.h"
#include "fitting/tvsk_fit_common.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_pik_file.h"
#include "messages/messages_window.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "profiles/tvsk_fitting.h"

namespace tervisk {

namespace rt = quarnel::runtime;
using quarnel::LM_State_Vector;

namespace {

// Terms of one peak that do not depend on x: its intensity, the variance given by the global Sig
// parameters without the peak's own shift, and the derivatives of that variance by Sig-2, Sig-1
// and Sig-0.
struct TOF_Peak_Work {
    float s = 0, I = 0, w4 = 0, w2 = 0, w0 = 0;
};
// Filled at point 1 and read at the later points, so it must outlive the call. The extra entry
// lets a peak number, counted from 1, index it directly.
std::vector<TOF_Peak_Work>& Work() {
    static std::vector<TOF_Peak_Work> w(Max_Table_Entries + 1);
    return w;
}

// The sixes are the six global parameters and the six of each peak. With 4 background heights and
// 3 peaks the vector holds 6 + 4 + 18 = 28 values.
int Peak_Count(const LM_State_Vector& s) { return Fitted_Peak_Count(s, 6, 6); }

// Whether the shapes of this evaluation add their Lorentzian part: chosen at its first point.
bool& Lorentzian_Part() {
    // Kept between calls, so that one choice holds for the whole evaluation.
    static bool on = false;
    return on;
}

// Twice ln 2. Ln4 / decay is the distance over which an exponential falls to a quarter, a measure
// of the tail's length in the cut-off below.
constexpr float Ln4 = 1.3862944f;

}  // namespace

// Sets y to background plus peaks at x and, on request, the derivative by each parameter. With 4
// background heights `first` is 11, so peak 1 owns positions 11 to 16 and peak 2 owns 17 to 22.
void Calc_TOF_Profile(int point, float x, float& y, LM_State_Vector& s, bool derivatives) {
    const Fitting_Tables& t = Fitting();
    const int nbac = Peak_Fit().N_Fit_Background;
    const int npeaks = std::min(Peak_Count(s), Max_Table_Entries);
    auto& work = Work();
    const int first = nbac + 7;
    if (point == 1) {
        // An eta of zero that is being refined (code 1) still needs the Lorentzian part, or its
        // derivative could not move it away from zero.
        bool lorentz = std::fabs(s.value(6)) > 1.0e-5f || s.code(6) == 1;
        for (int k = 1; k <= npeaks && !lorentz; ++k) {
            const int p = first + 6 * (k - 1);
            if (std::fabs(s.value(p + 5)) > 1.0e-5f || s.code(p + 5) == 1) lorentz = true;
        }
        Lorentzian_Part() = lorentz;
        for (int k = 1; k <= npeaks; ++k) {
            const int p = first + 6 * (k - 1);
            TOF_Peak_Work& w = work[static_cast<std::size_t>(k)];
            w.I = s.value(p + 1);
            // A zero coefficient gives d = 0, which leaves Sig-0 alone in the variance. Otherwise,
            // with position 10000, coefficient 5000 and Sig values 1, 2 and 3, d2 is 4 and s is (1
            // * 4 + 2) * 4 + 3 = 27.
            const float d = t.Fit_Dtt1 != 0.0f ? s.value(p) / t.Fit_Dtt1 : 0.0f;
            const float d2 = d * d;
            w.s = (s.value(3) * d2 + s.value(4)) * d2 + s.value(5);
            if (w.s > 1.0e-4f) {
                w.w4 = d2 * d2, w.w2 = d2, w.w0 = 1.0f;
            } else {
                // With a variance this small or negative the peak passes no derivative to the
                // three global Sig parameters; its own shift still gets one.
                w.w4 = w.w2 = w.w0 = 0.0f;
            }
        }
    }
    // Must come before the background and the peaks, because the peak terms below are added to
    // what is there.
    if (derivatives)
        for (int i = 1; i <= s.npar; ++i) s.derivative(i) = 0.0f;
    const float bg = Polyline_Background(x, 6, s, derivatives);
    float sum = 0.0f;
    for (int k = 1; k <= npeaks; ++k) {
        const int p = first + 6 * (k - 1);
        const TOF_Peak_Work& w = work[static_cast<std::size_t>(k)];
        // 2.35482 turns a standard deviation into a full width at half maximum: variance 4 gives H
        // = 4.71. The absolute value keeps the root real when a trial step makes the sum negative.
        const float H = 2.35482f * std::sqrt(std::fabs(w.s + s.value(p + 2)));
        const float alpha = s.value(1) + s.value(p + 3);
        const float beta = s.value(2) + s.value(p + 4);
        const float delta = x - s.value(p);
        const float decay = delta <= 0.0f ? alpha : beta;
        // A peak adds nothing beyond 15 times its tail length plus width, taking alpha before the
        // peak and beta after it. With decay 0.7 and H = 10 the reach is 15 * (1.98 + 10), about
        // 180. The negated test also drops a decay that is not a number.
        if (!(decay > 0.0f) || std::fabs(delta) > 15.0f * (Ln4 / decay + H)) continue;
        const float eta = s.value(6) + s.value(p + 5);
        engine::B2B_Gauss_Derivs dr{};
        const float omega = engine::Calc_B2B_Exp_Gauss(
            delta, alpha, beta, H, eta, derivatives ? &dr : nullptr, Lorentzian_Part());
        sum += w.I * omega;
        if (!derivatives) continue;
        // The slots used are 0 for alpha, 1 for beta, 2 for delta, 3 for the variance and 5 for
        // eta, each scaled by the intensity.
        const float dA = w.I * dr[0], dB = w.I * dr[1], dS = w.I * dr[3], dE = w.I * dr[5];
        // Negative because delta is x minus the position.
        s.derivative(p) += -w.I * dr[2];
        s.derivative(p + 1) += omega;
        s.derivative(p + 2) += dS;
        s.derivative(p + 3) += dA;
        s.derivative(p + 4) += dB;
        s.derivative(p + 5) += dE;
        // Each of these is the sum of a global value and a peak's shift, so both share the same
        // derivative; the global one gathers it from all peaks in reach.
        s.derivative(1) += dA;
        s.derivative(2) += dB;
        s.derivative(6) += dE;
        // Chain rule: the variance changes by d^4, d^2 and 1 with Sig-2, Sig-1 and Sig-0.
        s.derivative(3) += dS * w.w4;
        s.derivative(4) += dS * w.w2;
        s.derivative(5) += dS * w.w0;
    }
    y = bg + sum;
}

namespace {

// The variance of the Gaussian part and the eta of fitted peak k, from the vector.
Fitted_Peak_Shape TOF_Peak_Shape(int k) {
    // Works from the vector instead of the cached terms, and without the absolute value used for
    // H, so a negative variance reaches Fit_Faults as it is.
    const Fitting_Tables& t = Fitting();
    const auto& s = Peak_Fit().Fit_State;
    const int p = Peak_Fit().N_Fit_Background + 7 + 6 * (k - 1);
    const float d = t.Fit_Dtt1 != 0.0f ? s.value(p) / t.Fit_Dtt1 : 0.0f;
    const float d2 = d * d;
    return {(s.value(3) * d2 + s.value(4)) * d2 + s.value(5) + s.value(p + 2),
            s.value(6) + s.value(p + 5)};
}

}  // namespace

void TOF_Fit_Residuals(int m, int n, quarnel::Array<float, 1>& x, quarnel::Array<float, 1>& fvec,
                       quarnel::Array<float, 2>& fjac, int& iflag) {
    // Gives the shared residual routine this model, under the signature the solver calls.
    Fit_Residuals(Calc_TOF_Profile, m, n, x, fvec, fjac, iflag);
}

bool Prepare_TOF_Fit() {
    if (!Prepare_Fit_Tables()) return false;
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    // After a peak search the width shifts hold the widths found. Their mean is rescaled and
    // becomes the start of Sig-1, so the peaks begin with one common width law. For a range of
    // 10000, f is 0.4247 and the mean is multiplied by 0.1803.
    if (d.Peaks_From_Search) {
        t.Fit_Dtt1 = 5000.0f;
        float sum = 0.0f;
        for (int k = 1; k <= t.N_Fit_Peaks; ++k) sum += t.Fit_Peaks[static_cast<std::size_t>(k)].Width_Shift;
        const float span = t.Fit_Range_High_X - t.Fit_Range_Low_X;
        const float f = span != 0.0f ? 10000.0f / span / 2.35482f : 0.0f;
        t.Fit_Global_Params[4] = f * f * sum / static_cast<float>(t.N_Fit_Peaks);
        // The widths now live in Sig-1, so the shifts restart at zero and unrefined, while Sig-1
        // itself is refined.
        for (Fit_Peak_Record& p : t.Fit_Peaks) p.Width_Shift = 0.0f, p.Flags[3] = 0;
        t.Fit_Global_Flags[4] = 1;
        // Cleared so that a second call does not average the zeroed shifts and overwrite Sig-1.
        d.Peaks_From_Search = false;
    }
    // Calc_TOF_Profile skips the side of a peak whose decay is not positive, so a missing or
    // negative global value gets a usable start.
    if (t.Fit_Global_Params[1] < 1.0e-4f) t.Fit_Global_Params[1] = 0.7f;
    if (t.Fit_Global_Params[2] < 1.0e-4f) t.Fit_Global_Params[2] = 0.3f;
    return true;
}

// The two name tables must keep the order in which Load_TOF_Vector fills the vector.
void Set_TOF_Param_Names(int nbac, int npeaks) {
    auto& v = Peak_Fit().Fit_State;
    v.compressed = false;
    static const char* const g[6] = {"Global-alpha", "Global-beta",  "Global-Sig-2",
                                     "Global-Sig-1", "Global-Sig-0", "Global-eta"};
    static const char* const pk[6] = {"TOF___Pos_", "Intensity_", "Shf_Sigma_",
                                      "Shf_Alpha_", "Shf__Beta_", "Shf___Eta_"};
    Name_Fit_Parameters(g, nbac, pk, npeaks);
}

void Load_TOF_Vector() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    d.Fit_Conditions.ncyc = t.Fit_Cycles;
    // The model divides by this coefficient to get d; the replacement is stored in the tables too.
    if (t.Fit_Dtt1 < 10.0f) t.Fit_Dtt1 = 6000.0f;
    for (int j = 1; j <= nbac; ++j)
        Put_Start_Value(v, 6 + j, t.Background_Points[static_cast<std::size_t>(j)].Value,
                        d.Background_Codes[static_cast<std::size_t>(j)]);
    for (int i = 1; i <= 6; ++i)
        Put_Start_Value(v, i, t.Fit_Global_Params[static_cast<std::size_t>(i)],
                        t.Fit_Global_Flags[static_cast<std::size_t>(i)]);
    int k = 0;
    for (int h = 1; h <= t.N_Fit_Peaks; ++h) {
        const Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(h)];
        // An inactive peak takes no room in the vector. With 4 background heights and the second
        // of three peaks inactive, the third peak fills positions 17 to 22 and npar ends at 22.
        if (p.Active == 0) continue;
        const int q = 6 + nbac + 6 * k;
        Put_Start_Value(v, q + 1, p.Position, p.Flags[1]);
        Put_Start_Value(v, q + 2, p.Intensity, p.Flags[2]);
        Put_Start_Value(v, q + 3, p.Width_Shift, p.Flags[3]);
        Put_Start_Value(v, q + 4, p.Alpha_Shift, p.Flags[4]);
        Put_Start_Value(v, q + 5, p.Beta_Shift, p.Flags[5]);
        Put_Start_Value(v, q + 6, p.Eta_Shift, p.Flags[6]);
        ++k;
    }
    v.npar = 6 + nbac + 6 * k;
    Set_TOF_Param_Names(nbac, k);
}

namespace {

void Line(int unit, const std::string& text) { rt::Write_Line(unit, text); }

// Shows the start values, so it has to run before the solver changes the vector and after
// Count_Free_Parameters has set nfree.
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
    Write_Background_Listing(u, 6);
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
    static const char* const labels[6] = {"     Global-Alpha  : ", "     Global-Beta   : ",
                                          "        Sig-2      : ", "        Sig-1      : ",
                                          "        Sig-0      : ", "  Eta (PV-function): "};
    Write_Fit_Results({labels, "        TOF        Background ",
                       "         TOF-Bragg         Intensity       Shift-sigma       Shift-alpha"
                       "        Shift-beta         Shift-eta",
                       6});
}

// Needs the vector loaded beforehand. `failure` ends as 0 only when the fit was run and accepted.
void Fit_TOF_Peaks(const std::string& data_file, quarnel::Diffraction_Pattern& profile,
                   int& failure) {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& v = d.Fit_State;
    Begin_Fit();
    failure = 0;
    const int nbac = d.N_Fit_Background;
    int npeaks = 0;
    for (int k = 1; k <= t.N_Fit_Peaks; ++k)
        if (t.Fit_Peaks[static_cast<std::size_t>(k)].Active > 0) ++npeaks;
    // Limits the count to the peaks the vector really holds, in case the table has more active
    // ones.
    npeaks = std::min(npeaks, Peak_Count(v));
    const std::string base = Fit_Base_Name(data_file);
    const std::string title = profile.title.substr(0, 180);
    v.npar = nbac + 6 * npeaks + 6;
    Count_Free_Parameters();
    // A negative unit means there is no report; the fit goes on without it.
    const int report = Open_Fit_Report(base + "_pf.out");
    if (report >= 0) Write_TOF_Input_Listing(report, title, npeaks);
    quarnel::Array<float, 1> weights;
    Copy_Fit_Points(profile, t.Fit_Range_Low_X, t.Fit_Range_High_X, weights);
    if (!Fit_Can_Run(npeaks) || !Peaks_Inside_Range(6, 6)) {
        failure = 1;
        if (report >= 0) rt::Close_Unit(report);
        return;
    }
    // Taken before the solver changes v, since both checks on the outcome receive the start
    // vector.
    const LM_State_Vector before = v;
    std::string message;
    Run_Fit_With_Continue(TOF_Fit_Residuals, message);
    if (!Keep_Finite_Fit(before)) {
        failure = 1;
        if (report >= 0) rt::Close_Unit(report);
        return;
    }
    const std::string faults =
        Fit_Faults(Calc_TOF_Profile, 6, 6, TOF_Peak_Shape, "the variance of its Gaussian part");
    std::string msg = message;
    while (!msg.empty() && msg.back() == ' ') msg.pop_back();
    // Breaks the solver's message after 26 characters for display: one of 40 gives a line of 26
    // and a second of 14, less its leading blanks.
    const std::string head = msg.substr(0, std::min<std::size_t>(26, msg.size()));
    std::string rest = msg.size() > 26 ? msg.substr(26) : std::string();
    const std::size_t b = rest.find_first_not_of(' ');
    rest = b == std::string::npos ? std::string() : rest.substr(b);
    quarnel::Report_Info(head + "\n" + rest + "\n" + Final_Chi2_Text());
    Write_TOF_Fit_Results();
    // A rejected fit still writes its parameter file, but returns before the results are stored in
    // the tables.
    if (!Keep_Sound_Fit(report, weights, faults, before, Calc_TOF_Profile)) {
        failure = 1;
        Write_TOF_PIK_File(d.Fit_Chi2, data_file, title);
        return;
    }
    t.Fit_Result_Available = true;
    for (int i = 1; i <= 6; ++i) t.Fit_Global_Params[static_cast<std::size_t>(i)] = v.value(i);
    Store_Fitted_Background(6);
    std::vector<float> positions;
    int k = 0;
    // Walks the peaks in the order of Load_TOF_Vector, advancing k for active ones alone, so each
    // record gets back its own six values.
    for (int h = 1; h <= t.N_Fit_Peaks && k < npeaks; ++h) {
        Fit_Peak_Record& pk = t.Fit_Peaks[static_cast<std::size_t>(h)];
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
    // Comes after the tables are updated, because the file is made from them as well as from the
    // vector.
    Write_TOF_PIK_File(d.Fit_Chi2, data_file, title);
}

}  // namespace tervisk
