/*
 * Fits constant-wavelength powder peaks with pseudo-Voigt profiles, each a pair of wavelength
 * components, over a polyline background. Load_CW_Vector packs the tables into one parameter
 * vector: 1 to 9 are global, then come the background values, then four parameters for each active
 * peak. Fit_CW_Peaks refines that vector through CW_Fit_Residuals and Calc_CW_Profile, and unpacks
 * an accepted result into the tables. Calc_CW_Profile caches widths and positions at point 1 for
 * the other points, so each new set of parameters must be evaluated at point 1 first.
 */
#include "fitting/tvsk_cw_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/profiles/profile_axial_asym.h"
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

CW_Model_Switches& CW_Switches() {
    static CW_Model_Switches s;
    return s;
}

namespace {

// The widths of each peak's two components, computed at point 1 of an evaluation.
struct CW_Peak_Work {
    // The dH arrays hold the slopes of the width with U, V, W and Z, in that order. dT2 is the
    // slope of the second position with the first.
    float I1 = 0, H1 = 0, Eta1 = 0, dH1[4] = {}, T = 0;
    float T2 = 0, I2 = 0, H2 = 0, Eta2 = 0, dH2[4] = {}, dT2 = 1;
};
// One table shared by all evaluations. Peaks count from 1, so entry 0 is unused and the size is
// one more than the limit.
std::vector<CW_Peak_Work>& Work() {
    static std::vector<CW_Peak_Work> w(Max_Table_Entries + 1);
    return w;
}

constexpr float Rad = 0.5f / 57.29578f;  // degrees of 2theta to radians of theta

// Width law H = Z/cos + sqrt(U tan^2 + V tan + W) at the angle T, with its slopes. A negative sum
// under the root counts as zero, so H stays a number while the fit tries odd values. With U = V =
// Z = 0 and W = 0.01, J and H are 0.1 and the slope with W is 1/(2 * 0.1) = 5.
void Widths(float T, const LM_State_Vector& s, float& H, float dH[4]) {
    const float U = s.value(4), V = s.value(5), W = s.value(6), Z = s.value(7);
    const float th = T * Rad;
    const float tn = std::tan(th), cs = std::cos(th);
    const float J = std::sqrt(std::max((U * tn + V) * tn + W, 0.0f));
    H = Z / cs + J;
    // The slopes divide by J, so near zero they are set to 0 rather than left to grow without
    // limit.
    if (J > 1.0e-4f) {
        dH[0] = tn * tn / (2.0f * J);
        dH[1] = tn / (2.0f * J);
        dH[2] = 1.0f / (2.0f * J);
    } else {
        dH[0] = dH[1] = dH[2] = 0.0f;
    }
    dH[3] = Z > 1.0e-6f ? 1.0f / cs : 0.0f;
}

// The 9 and 4 are the counts of global parameters and of parameters per peak; they must match the
// layout used in Load_CW_Vector.
int Peak_Count(const LM_State_Vector& s) { return Fitted_Peak_Count(s, 9, 4); }

}  // namespace

// The width and eta of the first component as last computed at point 1, with the peak's own shifts
// included. They do not follow a later change of the vector until point 1 is evaluated again.
float CW_Peak_FWHM(int k) { return Work()[static_cast<std::size_t>(k)].H1; }
float CW_Peak_Eta(int k) { return Work()[static_cast<std::size_t>(k)].Eta1; }

// Gives the model value y at x and, when asked, the slope with each parameter. Points other than 1
// rely on the cached widths, so points may not be evaluated with new parameters before point 1 has
// been.
void Calc_CW_Profile(int point, float x, float& y, LM_State_Vector& s, bool derivatives,
                     float* peaks_only) {
    const Peak_Fit_Data& f = Peak_Fit();
    const int nbac = f.N_Fit_Background;
    const int npeaks = std::min(Peak_Count(s), Max_Table_Entries);
    // With Fit_Jobt 2 or 4 the peak is a single component.
    const bool doublet = !(f.Fit_Jobt == 2 || f.Fit_Jobt == 4);
    const float R = s.value(1), Eta0 = s.value(8), Xe = s.value(9);
    auto& work = Work();
    if (point == 1) {
        for (int k = 1; k <= npeaks; ++k) {
            const int p = 9 + nbac + 4 * (k - 1);
            CW_Peak_Work& w = work[static_cast<std::size_t>(k)];
            w.T = s.value(p + 1);
            // The fitted intensity is the sum of both components. With R = 0.5 and an intensity of
            // 150, the first gets 150/1.5 = 100 and the second 100 * 0.5 = 50.
            w.I1 = s.value(p + 2) / (1.0f + R);
            const float dG = s.value(p + 3), dE = s.value(p + 4);
            w.Eta1 = Eta0 + Xe * w.T + dE;
            Widths(w.T, s, w.H1, w.dH1);
            // The peak's own width shift is added after the law, so its slope is 1 and the
            // derivative for p + 3 needs no extra factor.
            w.H1 += dG;
            if (doublet) {
                const float th = w.T * Rad;
                // Bragg's law for the same plane spacing: the sine of theta grows with the
                // wavelength. For a ratio of 1.0025 and T = 60, the sine goes from 0.5 to 0.50125
                // and T2 is about 60.165.
                const float s2 = f.Lambda_Ratio * std::sin(th);
                if (std::fabs(s2) < 1.0f) {
                    const float th2 = std::asin(s2);
                    w.T2 = 114.59156f * th2;
                    // Slope of T2 with T, needed because only T is a parameter and the second
                    // component moves along with it.
                    w.dT2 = f.Lambda_Ratio * std::cos(th) / std::sqrt(1.0f - s2 * s2);
                    w.I2 = w.I1 * R;
                    w.Eta2 = Eta0 + Xe * w.T2 + dE;
                    Widths(w.T2, s, w.H2, w.dH2);
                    w.H2 += dG;
                } else {  // K-alpha2 beyond 180 degrees: nothing to add
                    w.T2 = w.T, w.I2 = 0, w.dT2 = 1, w.H2 = 0, w.Eta2 = 0;
                }
            } else {
                // A zero H2 fails the width test in the peak loop, so the second component adds
                // nothing.
                w.T2 = w.T, w.I2 = 0, w.dT2 = 1, w.H2 = 0, w.Eta2 = 0;
                std::fill(std::begin(w.dH2), std::end(w.dH2), 0.0f);
            }
        }
    }
    // The peak terms are added with +=, so the slopes must start from zero at each point. This has
    // to come before the background call, which is passed the same derivatives flag.
    if (derivatives)
        for (int i = 1; i <= s.npar; ++i) s.derivative(i) = 0.0f;
    const float bg = Polyline_Background(x, 9, s, derivatives);
    const CW_Model_Switches& sw = CW_Switches();
    const float SL = s.value(2), DL = s.value(3);
    float sum = 0.0f;
    for (int k = 1; k <= npeaks; ++k) {
        const CW_Peak_Work& w = work[static_cast<std::size_t>(k)];
        const int p = 9 + nbac + 4 * (k - 1);
        float P1 = 0, P2 = 0;
        float d1[5] = {}, d2[5] = {};  // position, FWHM, eta, S_L, D_L
        bool take1 = false, take2 = false;
        // A component counts only within 40 widths of its centre: with H1 = 0.1 that is 4 degrees
        // to either side. A width of zero or less leaves it out and also avoids the division.
        if (w.H1 > 0.0f && std::fabs(2.0f * (x - w.T) / w.H1) < 80.0f) {
            take1 = true;
            // Eta is raised to 1e-6 for this call only; the cached Eta1 keeps its computed value,
            // which Write_Resolution_Lines tests later.
            engine::Calc_Axial_Asym_Profile(std::max(w.Eta1, 1.0e-6f), w.H1, SL, DL, x, w.T, d1[0],
                                            d1[1], d1[2], d1[3], d1[4], P1, sw.Use_Asymmetry,
                                            sw.No_DL);
        }
        if (doublet && w.H2 > 0.0f &&
            std::fabs(2.0f * (x - w.T2) / w.H2) <= 80.0f) {
            take2 = true;
            engine::Calc_Axial_Asym_Profile(w.Eta2, w.H2, SL, DL, x, w.T2, d2[0], d2[1], d2[2],
                                            d2[3], d2[4], P2, sw.Use_Asymmetry, sw.No_DL);
        }
        if (!take1 && !take2) continue;
        const float c1 = w.I1 * P1, c2 = w.I2 * P2;
        sum += c1 + c2;
        if (!derivatives) continue;
        const float a1 = take1 ? w.I1 : 0.0f, a2 = take2 ? w.I2 : 0.0f;
        // The second term carries dT2 because the derivative is taken with respect to the first
        // position.
        s.derivative(p + 1) += a1 * d1[0] + a2 * d2[0] * w.dT2;
        // Follows from the split of the intensity into 1/(1+R) and R/(1+R). P1 or P2 is zero for a
        // component that was left out.
        s.derivative(p + 2) += (P1 + R * P2) / (1.0f + R);
        s.derivative(p + 3) += a1 * d1[1] + a2 * d2[1];
        s.derivative(p + 4) += a1 * d1[2] + a2 * d2[2];
        s.derivative(2) += a1 * d1[3] + a2 * d2[3];
        s.derivative(3) += a1 * d1[4] + a2 * d2[4];
        // Eta = Eta0 + X * 2theta + shift, so Eta0 has the same slope as the shift but summed over
        // all peaks, and X has that slope times each component's own angle.
        s.derivative(8) += a1 * d1[2] + a2 * d2[2];
        s.derivative(9) += a1 * d1[2] * w.T + a2 * d2[2] * w.T2;
        // Chain rule through the width: U, V, W and Z are parameters 4 to 7 and act on the profile
        // only by way of H.
        for (int q = 0; q < 4; ++q)
            s.derivative(4 + q) += a1 * d1[1] * w.dH1[q] + a2 * d2[1] * w.dH2[q];
        if (doublet) {
            const float I = s.value(p + 2);
            // Raising R moves intensity from the first component to the second while their total
            // stays the same. With R = 0.5 and I = 150 the factor is 150/2.25, about 66.7, times
            // P2 - P1.
            s.derivative(1) += I * (P2 - P1) / ((1.0f + R) * (1.0f + R));
        }
    }
    y = bg + sum;
    // The peaks without the background, for callers that pass a place for it.
    if (peaks_only != nullptr) *peaks_only = sum;
}

namespace {

// The model at one point, without the separate sum of the peaks.
void CW_Point(int i, float px, float& y, LM_State_Vector& v, bool d) {
    // A function pointer cannot carry the default of peaks_only, so the fit helpers get this
    // five-argument form.
    Calc_CW_Profile(i, px, y, v, d);
}

}  // namespace

// The callback given to Run_Fit_With_Continue; it ties the shared residual code to this model.
void CW_Fit_Residuals(int m, int n, quarnel::Array<float, 1>& x, quarnel::Array<float, 1>& fvec,
                      quarnel::Array<float, 2>& fjac, int& iflag) {
    Fit_Residuals(CW_Point, m, n, x, fvec, fjac, iflag);
}

// Gets tables and switches ready before a fit. When the tables cannot be prepared it returns false
// and leaves the output switches as they were; otherwise both are turned off and must be set
// afterwards if wanted.
bool Prepare_CW_Fit() {
    if (!Prepare_Fit_Tables()) return false;
    if (!engine::Axial_Tables_Ready) engine::Init_Axial_Asym_Tables();
    Peak_Fit_Data& d = Peak_Fit();
    d.Make_IRF = d.Make_IPC = false;
    return true;
}

// The order of the names is the order of the parameters in the vector, so a change of the layout
// must be made here too.
void Set_CW_Parameter_Names(int nbac, int npeaks) {
    static const char* const g[9] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)",
                                     "U-Caglioti",    "V-Caglioti",  "W-Caglioti",
                                     "Z-parameter",   "Eta0-PV",     "X-PV"};
    static const char* const pk[4] = {"Bragg_Pos_", "Intensity_", "Shf_Gamma_", "Shf_EtaPV_"};
    Name_Fit_Parameters(g, nbac, pk, npeaks);
}

// Packs the tables into the fit vector, each value with its refinement code. Fit_CW_Peaks unpacks
// with the same offsets, so the two must change together.
void Load_CW_Vector() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    d.Fit_Conditions.ncyc = t.Fit_Cycles;
    for (int i = 1; i <= nbac; ++i)
        Put_Start_Value(v, 9 + i, t.Background_Points[static_cast<std::size_t>(i)].Value,
                        d.Background_Codes[static_cast<std::size_t>(i)]);
    Put_Start_Value(v, 1, t.Fit_Ka_Ratio, t.Fit_Ka_Ratio_Flag);
    // A first wavelength of zero gives ratio 1, which puts both components at one angle.
    // Wavelengths of 1.5406 and 1.5444 give about 1.00247.
    d.Lambda_Ratio = t.Fit_Lambda[1] != 0.0f ? t.Fit_Lambda[2] / t.Fit_Lambda[1] : 1.0f;
    // Table entries 1 to 6 become parameters 4 to 9: U, V, W, Z, Eta0 and X.
    for (int i = 1; i <= 6; ++i)
        Put_Start_Value(v, 3 + i, t.Fit_Global_Params[static_cast<std::size_t>(i)],
                        t.Fit_Global_Flags[static_cast<std::size_t>(i)]);
    Put_Start_Value(v, 2, t.Fit_Asym_Params[1], t.Fit_Asym_Flags[1]);
    Put_Start_Value(v, 3, t.Fit_Asym_Params[2], t.Fit_Asym_Flags[2]);
    int j = 0;
    // Inactive peaks are skipped and the rest close up, so j counts packed peaks and k table rows.
    // With 2 background points and only peaks 1 and 3 active, peak 3 has j = 1 and q = 15 and
    // fills parameters 16 to 19.
    for (int k = 1; k <= t.N_Fit_Peaks; ++k) {
        const Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
        if (p.Active == 0) continue;
        const int q = 9 + nbac + 4 * j;
        // The model works with integrated intensities, so a stored height is first multiplied by
        // the peak's width and the shape factor. Fit_CW_Peaks does the reverse when it stores the
        // result.
        const float intensity =
            d.Intensities_Integrated ? p.Intensity : p.Intensity * Height_Width_To_Area * Height_Width(p);
        Put_Start_Value(v, q + 1, p.Position, p.Flags[1]);
        Put_Start_Value(v, q + 2, intensity, p.Flags[2]);
        Put_Start_Value(v, q + 3, p.Width_Shift, p.Flags[3]);
        Put_Start_Value(v, q + 4, p.Eta_Shift, p.Flags[4]);
        ++j;
    }
    // For 2 background points and 2 packed peaks this is 9 + 2 + 8 = 19.
    v.npar = 9 + nbac + 4 * j;
    v.compressed = false;
    Set_CW_Parameter_Names(nbac, j);
}

// ---------------------------------------------------------------------------------------------

float Eta_Residual(float q, const float* args) {
    return args[0] - (1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
}

// Zero where the Gaussian width g and the Lorentzian width args[1] combine to the total width
// args[0].
float HG_Residual(float g, const float* args) {
    const float H = args[0], L = args[1];
    const float s = std::pow(g, 5.0f) + 2.69269f * std::pow(g, 4.0f) * L +
                    2.42843f * std::pow(g, 3.0f) * L * L + 4.47163f * g * g * L * L * L +
                    0.07842f * g * std::pow(L, 4.0f) + std::pow(L, 5.0f);
    // A negative sum would make the fifth root not a number, so it is cut at zero.
    return H - std::pow(std::max(s, 0.0f), 0.2f);
}

// Brent's method: fast interpolation steps where they behave, halving of the interval where they
// do not. After 100 rounds it returns the latest estimate.
float Find_Root_Brent(float (*fn)(float, const float*), const float* args, float lower,
                      float upper, float tolerance, bool& bracketed) {
    constexpr float eps = 3.0e-8f;
    float a = lower, b = upper, c = upper, d = 0.0f, e = 0.0f;
    float fa = fn(a, args), fb = fn(b, args);
    // An end that is already a root counts as bracketed. The flag only reports; the search runs
    // either way.
    bracketed = (fa > 0.0f) != (fb > 0.0f) || fa == 0.0f || fb == 0.0f;
    float fc = fb;
    for (int iter = 1; iter <= 100; ++iter) {
        // Keeps the root between b and c. On the first pass c is still the upper end, like b, so
        // this moves it to the lower end.
        if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
            c = a, fc = fa, e = d = b - a;
        }
        // Swaps so that b is the better of the two estimates; b is what gets returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        const float tol1 = 2.0f * eps * std::fabs(b) + 0.5f * tolerance;
        const float xm = 0.5f * (c - b);
        if (std::fabs(xm) <= tol1 || std::fabs(fb) < eps) return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            float p = 0, q = 0;
            const float s = fb / fa;
            // With only two different points the step is a secant; with three it is an inverse
            // quadratic.
            if (a == c) {
                p = 2.0f * xm * s;
                q = 1.0f - s;
            } else {
                const float qq = fa / fc, r = fb / fc;
                p = s * (2.0f * xm * qq * (qq - r) - (b - a) * (r - 1.0f));
                q = (qq - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            // Moves the sign into q, so that p is not negative in the test that follows.
            if (p > 0.0f) q = -q;
            p = std::fabs(p);
            // The interpolated step is taken only if it stays well inside the bracket and is less
            // than half the step before last; otherwise the interval is halved.
            if (2.0f * p < std::min(3.0f * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm, e = d;
            }
        } else {
            d = xm, e = d;
        }
        a = b, fa = fb;
        // Moves by at least tol1 towards c, so that tiny steps cannot stall the search.
        b += std::fabs(d) > tol1 ? d : (xm >= 0.0f ? tol1 : -tol1);
        fb = fn(b, args);
    }
    return b;
}

// ---------------------------------------------------------------------------------------------

namespace {

void Line(int unit, const std::string& text) { rt::Write_Line(unit, text); }

// Fit_CW_Peaks calls this after counting the free parameters and before the fit, so the values
// listed are the starting ones. The peaks come from the packed vector, without the inactive ones.
void Write_CW_Input_Listing(int u, const std::string& title, int npeaks) {
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    for (const char* l : {" ", " ", "            ------------------------------------ ",
                          "                  --- PROGRAM: ORVEX ---",
                          "                 (version 4.0 April - 2009) ",
                          "            ------------------------------------ ", ""})
        Line(u, l);
    Line(u, " => TITLE: " + title);
    Line(u, "");
    Line(u, " => 2Theta range, peaks and cycles read ");
    Line(u, rt::Format_Text("(a,1x,f12.6)", " => 2Theta(init)    :", t.Fit_Range_Low_X));
    Line(u, rt::Format_Text("(a,1x,f12.6)", " => 2Theta(fin )    :", t.Fit_Range_High_X));
    Line(u, rt::Format_Text("(a,1x,i5)", " => Number of peaks :", npeaks));
    Line(u, rt::Format_Text("(a,1x,i5)", " => Number of background points :", nbac));
    Line(u, rt::Format_Text("(a,1x,i5)", " => Number of cycles:", d.Fit_Conditions.ncyc));
    Line(u, rt::Format_Text("(a,2f14.6)", " => Wave (A)               :", t.Fit_Lambda[1],
                            t.Fit_Lambda[2]));
    Line(u, "");
    Line(u, " => Global parameters                 Flag");
    const char* const g1[3] = {" => Kalph2/Kalph1 ratio    :", " => Asymmetry parameter S_L:",
                               " => Asymmetry parameter D_L:"};
    for (int i = 1; i <= 3; ++i)
        Line(u, rt::Format_Text("(a,f14.6,i3)", g1[i - 1], v.value(i), static_cast<int>(v.code(i))));
    for (const char* l : {"", "      Profile Parameters for Pseudo-Voigt",
                          "        pV(x) = ETA* L(x) + (1-ETA)* G(x)",
                          "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT",
                          "    ETA  = Eta0 + X * 2T ", ""})
        Line(u, l);
    const char* const g2[6] = {" => Parameter  U           :", " => Parameter  V           :",
                               " => Parameter  W           :", " => Parameter  Z           :",
                               " => Parameter Eta0         :", " => Parameter  X           :"};
    for (int i = 4; i <= 9; ++i)
        Line(u, rt::Format_Text("(a,f14.6,i3)", g2[i - 4], v.value(i), static_cast<int>(v.code(i))));
    Line(u, "");
    Write_Background_Listing(u, 9);
    Line(u, "");
    Line(u, "      Position      Intensity      D-Gamma         D-Eta          Flags");
    Line(u, "");
    for (int k = 1; k <= npeaks; ++k) {
        const int p = 9 + nbac + 4 * (k - 1);
        Line(u, rt::Format_Text("(f14.6,f14.2,2f14.6,5x,4i3)", v.value(p + 1), v.value(p + 2),
                                v.value(p + 3), v.value(p + 4), static_cast<int>(v.code(p + 1)),
                                static_cast<int>(v.code(p + 2)), static_cast<int>(v.code(p + 3)),
                                static_cast<int>(v.code(p + 4))));
    }
    Line(u, "");
    Line(u, rt::Format_Text("(a,i4)", " => Total number of refined parameters: ",
                            d.Fit_Conditions.nfree));
    Line(u, "");
}

// The resolution lines of the fitted peaks, appended to the file (made with its header when
// it is new).
void Write_Resolution_Lines(const std::string& path, int npeaks) {
    Peak_Fit_Data& d = Peak_Fit();
    auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    // Must be asked before the open, which creates a missing file; the answer also decides whether
    // the header is written.
    const bool exists = rt::File_Exists(path);
    const int irf = rt::First_Free_Unit();
    rt::Open_Options o;
    o.action = rt::File_Action::Write;
    o.status = exists ? rt::File_Status::Old : rt::File_Status::Replace;
    o.position = exists ? rt::File_Position::Append : rt::File_Position::AsIs;
    // Without a free unit, or when the file cannot be opened, the lines are left out and the fit
    // goes on.
    if (irf < 0 || rt::Open_Unit(irf, path, o) != rt::IO_OK) return;
    if (!exists) {
        Line(irf,
             "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L");
        Line(irf, "     " + rt::Format_Text("(i3)", npeaks) +
                      "    <<<< Include number of points in the following list");
    }
    for (int k = 1; k <= npeaks; ++k) {
        const int p = 9 + nbac + 4 * (k - 1);
        float y = 0.0f;
        // Point 2 leaves the cache alone, so the width and eta read next are those of the last
        // evaluation at point 1.
        Calc_CW_Profile(2, v.value(p + 1), y, v, false);
        const float H = CW_Peak_FWHM(k), eta = CW_Peak_Eta(k);
        // Without a real width, or with eta outside 1e-6 to 1, no split into Gaussian and
        // Lorentzian parts exists in the searched interval, so stars stand in for both widths.
        if (H < 1.0e-6f || eta > 1.0f || eta < 1.0e-6f) {
            Line(irf, rt::Format_Text("(1x,f12.6,1x,2a,2f12.6)", v.value(p + 1), "    ******",
                                      "    ******", v.value(2), v.value(3)));
        } else {
            bool bracketed = false;
            const float eta_args[1] = {eta};
            // For eta = 0.5 and H = 0.1, q is about 0.422, which gives HL = 0.0422 and HG of about
            // 0.0753.
            const float q = Find_Root_Brent(Eta_Residual, eta_args, 0.0f, 1.0f, 1.0e-6f, bracketed);
            const float HL = q * H;
            const float hg_args[2] = {H, HL};
            // HL is at most H, so the residual is not negative at 0 and not positive at H: the
            // root lies between them.
            const float HG = Find_Root_Brent(HG_Residual, hg_args, 0.0f, H, 1.0e-6f, bracketed);
            Line(irf, rt::Format_Text("(1x,f12.6,1x,4f12.6)", v.value(p + 1), HG, HL, v.value(2),
                                      v.value(3)));
        }
    }
    rt::Close_Unit(irf);
}

}  // namespace

// The labels follow parameters 1 to 9 in the order of the vector.
void Write_CW_Fit_Results() {
    static const char* const labels[9] = {"Kalph2/Kalph1 ratio: ", "Asymmetry-1(S_L)   : ",
                                          "Asymmetry-2(D_L)   : ", "  U-Caglioti       : ",
                                          "  V-Caglioti       : ", "  W-Caglioti       : ",
                                          "  Z-(Z/cosTheta)   : ", "  Eta0(PV-function): ",
                                          "X(Eta=Eta0+X 2Theta: "};
    Write_Fit_Results(
        {labels, "       2Theta        Background ",
         "            2Theta         Intensity        Shift-FWHM         Shift-Eta", 4});
}

// Runs the whole fit on the vector that Load_CW_Vector filled. failure is set to 1 when no usable
// result comes out and is otherwise left alone, so the caller must clear it first.
void Fit_CW_Peaks(const std::string& data_file, quarnel::Diffraction_Pattern& profile,
                  int& failure) {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& v = d.Fit_State;
    Begin_Fit();
    const int nbac = d.N_Fit_Background;
    const int npeaks = Peak_Count(v);
    // Selects the two-component model in Calc_CW_Profile.
    d.Fit_Jobt = 1;
    if (!engine::Axial_Tables_Ready) engine::Init_Axial_Asym_Tables();
    const std::string base = Fit_Base_Name(data_file);
    const std::string title = profile.title.substr(0, 180);
    // The tables as they stand, put back when the fit cannot give usable values.
    const LM_State_Vector before = v;

    Count_Free_Parameters();
    CW_Model_Switches& sw = CW_Switches();
    // Decided once from the starting values and kept for the whole run. S_L = 0.02 with D_L = 0
    // turns the asymmetry on and sets No_DL.
    sw.Use_Asymmetry = v.value(2) + v.value(3) >= 1.0e-5f;
    sw.No_DL = v.value(3) <= 1.0e-5f;
    if (sw.No_DL) v.value(3) = 0.0f;

    // A negative unit means there is no report; the fit runs without it.
    const int report = Open_Fit_Report(base + "_pf.out");
    if (report >= 0) Write_CW_Input_Listing(report, title, npeaks);

    quarnel::Array<float, 1> weights;
    Copy_Fit_Points(profile, t.Fit_Range_Low_X, t.Fit_Range_High_X, weights);
    // Checked before the fit starts; on failure the peak tables are left as they were.
    if (!Fit_Can_Run(npeaks) || !Peaks_Inside_Range(9, 4)) {
        failure = 1;
        if (report >= 0) rt::Close_Unit(report);
        return;
    }
    std::string message;
    Run_Fit_With_Continue(CW_Fit_Residuals, message);
    if (!Keep_Finite_Fit(before)) {
        failure = 1;
        if (report >= 0) rt::Close_Unit(report);
        return;
    }
    // The curve, and with it the widths of the peaks, from the parameters the fit ended with.
    const std::string faults = Fit_Faults(
        CW_Point, 9, 4,
        [](int k) {
            return Fitted_Peak_Shape{CW_Peak_FWHM(k), CW_Peak_Eta(k)};
        },
        "FWHM");
    // The message may come padded with blanks, which would stand before the line break.
    std::string trimmed_message = message;
    while (!trimmed_message.empty() && trimmed_message.back() == ' ') trimmed_message.pop_back();
    const std::string eol = "\n";
    quarnel::Report_Info(trimmed_message + eol + Final_Chi2_Text());
    Write_CW_Fit_Results();
    // A fit that is turned down still gets its PIK file, but the return comes before the
    // write-back, so the tables keep their starting values.
    if (!Keep_Sound_Fit(report, weights, faults, before, CW_Point)) {
        failure = 1;
        Write_CW_PIK_File(d.Fit_Chi2, data_file, title);
        return;
    }
    if (d.Make_IRF) Write_Resolution_Lines(base + "_pf.irf", npeaks);
    // Back into the tables, so that the next run starts from the fit.
    t.Fit_Ka_Ratio = v.value(1);
    t.Fit_Asym_Params[1] = v.value(2);
    t.Fit_Asym_Params[2] = v.value(3);
    for (int i = 1; i <= 6; ++i) t.Fit_Global_Params[static_cast<std::size_t>(i)] = v.value(3 + i);
    t.Fit_Result_Available = true;
    Store_Fitted_Background(9);
    std::vector<float> positions;
    // k counts fitted peaks and j table rows. With only rows 1 and 3 active, row 3 is fitted peak
    // 2.
    int k = 0;
    for (int j = 1; j <= t.N_Fit_Peaks && k < npeaks; ++j) {
        Fit_Peak_Record& pk = t.Fit_Peaks[static_cast<std::size_t>(j)];
        if (pk.Active <= 0) continue;
        ++k;
        const int p = 9 + nbac + 4 * (k - 1);
        pk.Position = v.value(p + 1);
        pk.Width_Shift = v.value(p + 3);
        pk.Eta_Shift = v.value(p + 4);
        // The height of the peak from its whole width (the shift alone is zero whenever the
        // widths follow the global law).
        float y = 0.0f;
        Calc_CW_Profile(2, pk.Position, y, v, false);
        const float H = CW_Peak_FWHM(k);
        // Undoes the conversion of Load_CW_Vector: the integrated intensity divided by width and
        // shape factor is the height. Without a width the intensity is stored as it is.
        pk.Intensity = H > 0.0f ? v.value(p + 2) / (Height_Width_To_Area * H) : v.value(p + 2);
        pk.Fitted_FWHM = H > 0.0f ? H : 0.0f;
        positions.push_back(pk.Position);
    }
    // The stored values are heights now, whatever the starting values were: a repeated fit
    // turns them back into intensities with the same widths.
    d.Intensities_Integrated = false;
    Show_Fit_Result(positions);
    Write_CW_PIK_File(d.Fit_Chi2, data_file, title);
}

}  // namespace tervisk
