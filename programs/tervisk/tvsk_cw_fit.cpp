/*
 * Fits diffraction peaks and a polyline background together by least squares, modelling a peak as
 * a pseudo-Voigt with axial asymmetry and, depending on the job, a second wavelength component.
 * Prepare_CW_Fit settles the background nodes, Load_CW_Vector copies the tables into one parameter
 * vector, and Fit_CW_Peaks runs the minimisation, reports it and copies the result back. The
 * vector holds nine global values, then the background heights, then four values per peak;
 * loading, evaluation, reporting and storing all depend on that order. Widths live in a shared
 * static table refreshed by an evaluation at point 1, so a pass over the points has to begin there
 * after the parameters change.
 */
#include "tvsk_cw_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/profiles/profile_axial_asym.h"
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

// One shared instance for the whole program: Fit_CW_Peaks sets it from the starting asymmetry
// before the fit, and Calc_CW_Profile reads it at each point.
CW_Model_Switches& CW_Switches() {
    static CW_Model_Switches s;
    return s;
}

namespace {

// The widths of each peak's two components, computed at point 1 of an evaluation.
struct CW_Peak_Work {
    // Suffix 1 is the main component, suffix 2 the second wavelength. The dH arrays hold the
    // slopes of the width with respect to U, V, W and Z, in that order, and dT2 is the slope of T2
    // with respect to T.
    float I1 = 0, H1 = 0, Eta1 = 0, dH1[4] = {}, T = 0;
    float T2 = 0, I2 = 0, H2 = 0, Eta2 = 0, dH2[4] = {}, dT2 = 1;
};
// Peaks are numbered from 1, hence the extra entry; element 0 stays unused.
std::vector<CW_Peak_Work>& Work() {
    static std::vector<CW_Peak_Work> w(Max_Table_Entries + 1);
    return w;
}

// The factor 0.5 halves 2theta to theta: 90 degrees becomes 90 * 0.5 / 57.29578 = 0.785 radians,
// which is 45 degrees.
constexpr float Rad = 0.5f / 57.29578f;  // degrees of 2theta to radians of theta

// Gives the width by the global law and its slopes, without the peak's own shift, which the caller
// adds. With T = 90, U = 0.04, V = -0.02, W = 0.02 and Z = 0 the tangent is 1, J is sqrt(0.04) =
// 0.2, H is 0.2 and the slope for U is 1 / 0.4 = 2.5.
void Widths(float T, const LM_State_Vector& s, float& H, float dH[4]) {
    const float U = s.value(4), V = s.value(5), W = s.value(6), Z = s.value(7);
    const float th = T * Rad;
    const float tn = std::tan(th), cs = std::cos(th);
    // U, V and W are free to make the radicand negative during a fit; the floor at zero keeps the
    // root from turning into a NaN that would spread through the whole sum.
    const float J = std::sqrt(std::max((U * tn + V) * tn + W, 0.0f));
    H = Z / cs + J;
    // The slopes divide by J and would grow without bound as it nears zero, so below the limit
    // they are set to zero and U, V and W get no contribution from this width.
    if (J > 1.0e-4f) {
        dH[0] = tn * tn / (2.0f * J);
        dH[1] = tn / (2.0f * J);
        dH[2] = 1.0f / (2.0f * J);
    } else {
        dH[0] = dH[1] = dH[2] = 0.0f;
    }
    // The same idea for Z: at or below 1e-6 its slope is taken as zero.
    dH[3] = Z > 1.0e-6f ? 1.0f / cs : 0.0f;
}

// Works the peak count back from the vector length: npar = 24 with 3 background nodes leaves 12
// values, so 3 peaks. A vector too short for the fixed part gives 0 instead of a negative count.
int Peak_Count(const LM_State_Vector& s) {
    return std::max(0, (s.npar - 9 - Peak_Fit().N_Fit_Background) / 4);
}

}  // namespace

// Reads the cached width of the main component, including the peak's shift. It is meaningful after
// Calc_CW_Profile has run at point 1 with the current parameters; k counts from 1 in vector order,
// not table order.
float CW_Peak_FWHM(int k) { return Work()[static_cast<std::size_t>(k)].H1; }
float CW_Peak_Eta(int k) { return Work()[static_cast<std::size_t>(k)].Eta1; }

// Computes the model value at x and, when asked, its slope for each parameter in s. Point 1
// rebuilds the cached positions, widths and mixing values of the peaks; other point numbers reuse
// them, so x may be anything but the parameters must be those of the last call at point 1.
void Calc_CW_Profile(int point, float x, float& y, LM_State_Vector& s, bool derivatives,
                     float* peaks_only) {
    const Peak_Fit_Data& f = Peak_Fit();
    const Fitting_Tables& t = Fitting();
    const int nbac = f.N_Fit_Background;
    const int npeaks = std::min(Peak_Count(s), Max_Table_Entries);
    // Jobs 2 and 4 are fitted with a single component; the others get the second wavelength as
    // well.
    const bool doublet = !(f.Fit_Jobt == 2 || f.Fit_Jobt == 4);
    const float R = s.value(1), Eta0 = s.value(8), Xe = s.value(9);
    auto& work = Work();
    if (point == 1) {
        for (int k = 1; k <= npeaks; ++k) {
            const int p = 9 + nbac + 4 * (k - 1);
            CW_Peak_Work& w = work[static_cast<std::size_t>(k)];
            w.T = s.value(p + 1);
            // The intensity parameter is the total of both components. With R = 0.5 a value of 300
            // splits into I1 = 200 and I2 = 100.
            w.I1 = s.value(p + 2) / (1.0f + R);
            const float dG = s.value(p + 3), dE = s.value(p + 4);
            w.Eta1 = Eta0 + Xe * w.T + dE;
            Widths(w.T, s, w.H1, w.dH1);
            // The shift is added after the slopes are taken; being a plain addend it leaves them
            // unchanged, but it can push the width to zero or below, which the drawing loop tests
            // for.
            w.H1 += dG;
            if (doublet) {
                const float th = w.T * Rad;
                // Both components reflect from the same lattice spacing, so their sines of theta
                // are in the ratio of the wavelengths. With a ratio of 1.0025 a peak at 90 degrees
                // gets its partner at about 90.287.
                const float s2 = f.Lambda_Ratio * std::sin(th);
                if (std::fabs(s2) < 1.0f) {
                    const float th2 = std::asin(s2);
                    // 114.59156 is twice 57.29578: radians of theta back to degrees of 2theta.
                    w.T2 = 114.59156f * th2;
                    // Slope of the second position with respect to the first, from differentiating
                    // the arcsine. The fit has just one position parameter per peak, so the second
                    // component's slope must be carried over to it. The test on s2 above keeps the
                    // root positive.
                    w.dT2 = f.Lambda_Ratio * std::cos(th) / std::sqrt(1.0f - s2 * s2);
                    w.I2 = w.I1 * R;
                    w.Eta2 = Eta0 + Xe * w.T2 + dE;
                    Widths(w.T2, s, w.H2, w.dH2);
                    w.H2 += dG;
                } else {  // K-alpha2 beyond 180 degrees: nothing to add
                    // A zero H2 is what makes the loop below pass over the second component, and a
                    // zero I2 removes it from the sums.
                    w.T2 = w.T, w.I2 = 0, w.dT2 = 1, w.H2 = 0, w.Eta2 = 0;
                }
            } else {
                w.T2 = w.T, w.I2 = 0, w.dT2 = 1, w.H2 = 0, w.Eta2 = 0;
                std::fill(std::begin(w.dH2), std::end(w.dH2), 0.0f);
            }
        }
    }
    // The code below adds to these slopes with +=, so they have to start from zero at each point.
    if (derivatives)
        for (int i = 1; i <= s.npar; ++i) s.derivative(i) = 0.0f;
    // Background: the polyline segment holding x, the inner nodes on their left segment.
    float bg = 0.0f;
    if (nbac >= 2) {
        // Segment i runs from node i to node i + 1; 0 means that no segment holds x.
        int seg = 0;
        for (int i = 1; i <= nbac - 1; ++i) {
            const float a = t.Background_Points[static_cast<std::size_t>(i)].Position;
            const float b = t.Background_Points[static_cast<std::size_t>(i + 1)].Position;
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
        // Two nodes at the same position would divide by zero, so the left height is used for
        // them. For nodes at 20 and 30 with heights 100 and 140, x = 25 gives fr = 0.5 and a
        // background of 120.
        const float fr = x2 != x1 ? (x - x1) / (x2 - x1) : 0.0f;
        const float b1 = s.value(9 + i1), b2 = s.value(9 + i2);
        bg = b1 + fr * (b2 - b1);
        if (derivatives) {
            // The height is linear in both node values, so the slopes are just the interpolation
            // weights, and they add up to 1.
            s.derivative(9 + i1) += 1.0f - fr;
            s.derivative(9 + i2) += fr;
        }
    } else if (nbac == 1) {
        // A single node is a constant background, held in parameter 10, directly after the nine
        // global ones.
        bg = s.value(10);
        if (derivatives) s.derivative(10) = 1.0f;
    }
    const CW_Model_Switches& sw = CW_Switches();
    const float SL = s.value(2), DL = s.value(3);
    float sum = 0.0f;
    for (int k = 1; k <= npeaks; ++k) {
        const CW_Peak_Work& w = work[static_cast<std::size_t>(k)];
        const int p = 9 + nbac + 4 * (k - 1);
        float P1 = 0, P2 = 0;
        float d1[5] = {}, d2[5] = {};  // position, FWHM, eta, S_L, D_L
        bool take1 = false, take2 = false;
        // Cuts the peak off at 40 full widths from its centre: a width of 0.1 reaches 4 degrees to
        // either side. Testing the width first also avoids dividing by zero and drops a width that
        // the shift has made negative.
        if (w.H1 > 0.0f && std::fabs(2.0f * (x - w.T) / w.H1) < 80.0f) {
            take1 = true;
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
        // Out of reach of both components the peak adds nothing to the value or to the slopes, so
        // the rest is skipped.
        if (!take1 && !take2) continue;
        const float c1 = w.I1 * P1, c2 = w.I2 * P2;
        sum += c1 + c2;
        if (!derivatives) continue;
        // The profile's slopes are for unit intensity; these weights scale them and are zero for a
        // component that was not calculated.
        const float a1 = take1 ? w.I1 : 0.0f, a2 = take2 ? w.I2 : 0.0f;
        s.derivative(p + 1) += a1 * d1[0] + a2 * d2[0] * w.dT2;
        // The peak adds I * (P1 + R * P2) / (1 + R), so this is its slope with respect to the
        // total intensity I.
        s.derivative(p + 2) += (P1 + R * P2) / (1.0f + R);
        // One width shift and one eta shift serve both components and enter each with slope 1,
        // hence the plain sums here and in the next line.
        s.derivative(p + 3) += a1 * d1[1] + a2 * d2[1];
        s.derivative(p + 4) += a1 * d1[2] + a2 * d2[2];
        s.derivative(2) += a1 * d1[3] + a2 * d2[3];
        s.derivative(3) += a1 * d1[4] + a2 * d2[4];
        s.derivative(8) += a1 * d1[2] + a2 * d2[2];
        // Eta is Eta0 + X * 2theta + shift, so the slope for X is the eta slope times the
        // component's own position.
        s.derivative(9) += a1 * d1[2] * w.T + a2 * d2[2] * w.T2;
        // Chain rule through the width: U, V, W and Z sit at 4 to 7 in the vector, the order in
        // which Widths fills its slopes.
        for (int q = 0; q < 4; ++q)
            s.derivative(4 + q) += a1 * d1[1] * w.dH1[q] + a2 * d2[1] * w.dH2[q];
        if (doublet) {
            const float I = s.value(p + 2);
            // Raising R moves intensity from the first component to the second at a constant
            // total. Differentiating (P1 + R * P2) / (1 + R) leaves (P2 - P1) / (1 + R) squared.
            s.derivative(1) += I * (P2 - P1) / ((1.0f + R) * (1.0f + R));
        }
    }
    y = bg + sum;
    if (peaks_only != nullptr) *peaks_only = sum;
}

// Adapter for the minimiser: it hands Fit_Residuals the model as a callback with the argument list
// expected there.
void CW_Fit_Residuals(int m, int n, quarnel::Array<float, 1>& x, quarnel::Array<float, 1>& fvec,
                      quarnel::Array<float, 2>& fjac, int& iflag) {
    Fit_Residuals(
        [](int i, float px, float& y, quarnel::LM_State_Vector& v, bool d) {
            Calc_CW_Profile(i, px, y, v, d);  // without the separate sum of the peaks
        },
        m, n, x, fvec, fjac, iflag);
}

// Checks that there is a background and at least one peak, then settles the background nodes and
// the fitting range. It has to come before Load_CW_Vector, which reads N_Fit_Background to place
// the peaks in the vector. On false a message has been shown and no node has been touched.
bool Prepare_CW_Fit() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    Profile_Store& s = Store();
    if (s.N_Background_Points < 1) {
        Show_Error("ERROR: The background line is not yet selected!");
        return false;
    }
    // Without a fresh selection the peak count of the earlier fit stays, so a fit can be repeated.
    if (s.N_Selected_Peaks != 0) t.N_Fit_Peaks = s.N_Selected_Peaks;
    if (t.N_Fit_Peaks == 0) {
        Show_Error("ERROR: No peak has been selected!");
        return false;
    }
    if (!engine::Axial_Tables_Ready) engine::Init_Axial_Asym_Tables();
    d.Make_IRF = d.Make_IPC = false;
    // With three or more nodes the user's polyline is kept and its two ends define the fitting
    // range; with fewer, the range is kept and the nodes are built from it.
    if (s.N_Background_Points > 2) {
        d.N_Fit_Background = s.N_Background_Points;
        t.Fit_Range_Low_X = t.Background_Points[1].Position;
        t.Fit_Range_Low_Y = t.Background_Points[1].Value;
        const auto& last = t.Background_Points[static_cast<std::size_t>(s.N_Background_Points)];
        t.Fit_Range_High_X = last.Position;
        t.Fit_Range_High_Y = last.Value;
    } else {
        // One inner node is made per pair of selected entries, from the first entry of the pair.
        // Six entries give n = 3: entries 1, 3 and 5 become nodes 2, 3 and 4, and the range ends
        // become nodes 1 and 5.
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
        // The built nodes are now counted as the stored background. Once there are more than two,
        // a later call takes the other branch and keeps them.
        s.N_Background_Points = d.N_Fit_Background = n + 2;
    }
    d.Background_Codes.fill(1);
    return true;
}

// Names the vector's entries in its own order. The complete list is cleared first, since a shorter
// vector would otherwise keep names from a longer one behind its end.
void Set_CW_Parameter_Names(int nbac, int npeaks) {
    auto& v = Peak_Fit().Fit_State;
    for (int i = 1; i <= quarnel::LM_Max_Params; ++i) v.name(i).clear();
    static const char* const g[9] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)",
                                     "U-Caglioti",    "V-Caglioti",  "W-Caglioti",
                                     "Z-parameter",   "Eta0-PV",     "X-PV"};
    for (int i = 1; i <= 9; ++i) v.name(i) = g[i - 1];
    for (int i = 1; i <= nbac; ++i) v.name(9 + i) = "background_" + std::to_string(i);
    static const char* const pk[4] = {"Bragg_Pos_", "Intensity_", "Shf_Gamma_", "Shf_EtaPV_"};
    for (int j = 1; j <= npeaks; ++j)
        for (int q = 0; q < 4; ++q) v.name(9 + nbac + 4 * (j - 1) + q + 1) = pk[q] + std::to_string(j);
}

// Fills the parameter vector from the tables; Fit_CW_Peaks makes the reverse trip. It needs the
// node count from Prepare_CW_Fit and sets npar, from which Peak_Count later recovers the number of
// peaks.
void Load_CW_Vector() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    d.Fit_Conditions.ncyc = t.Fit_Cycles;
    // A code of 1 marks a parameter to be refined and 0 a fixed one; other nonzero flags are
    // reduced to 1. Old sigmas are wiped so that they can't be taken for results of the coming
    // fit.
    auto put = [&v](int i, float value, int code) {
        v.value(i) = value;
        v.code(i) = static_cast<std::int16_t>(code != 0 ? 1 : 0);
        v.sigma(i) = 0.0f;
        v.multiplier(i) = 1.0f;
    };
    for (int i = 1; i <= nbac; ++i)
        put(9 + i, t.Background_Points[static_cast<std::size_t>(i)].Value,
            d.Background_Codes[static_cast<std::size_t>(i)]);
    put(1, t.Fit_Ka_Ratio, t.Fit_Ka_Ratio_Flag);
    // A missing first wavelength would divide by zero; a ratio of 1 puts both components at the
    // same position.
    d.Lambda_Ratio = t.Fit_Lambda[1] != 0.0f ? t.Fit_Lambda[2] / t.Fit_Lambda[1] : 1.0f;
    for (int i = 1; i <= 6; ++i)
        put(3 + i, t.Fit_Global_Params[static_cast<std::size_t>(i)],
            t.Fit_Global_Flags[static_cast<std::size_t>(i)]);
    put(2, t.Fit_Asym_Params[1], t.Fit_Asym_Flags[1]);
    put(3, t.Fit_Asym_Params[2], t.Fit_Asym_Flags[2]);
    int j = 0;
    for (int k = 1; k <= t.N_Fit_Peaks; ++k) {
        const Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
        // Inactive records are left out, so j, not k, decides the place in the vector: with record
        // 2 of 3 inactive, record 3 becomes the second peak.
        if (p.Active == 0) continue;
        const int q = 9 + nbac + 4 * j;
        // The model works with integrated intensity. A stored height is turned into one through
        // the peak's width; after the fit the division by the same constant and the width undoes
        // this.
        const float intensity =
            d.Intensities_Integrated ? p.Intensity : p.Intensity * Height_Width_To_Area * Height_Width(p);
        put(q + 1, p.Position, p.Flags[1]);
        put(q + 2, intensity, p.Flags[2]);
        put(q + 3, p.Width_Shift, p.Flags[3]);
        put(q + 4, p.Eta_Shift, p.Flags[4]);
        ++j;
    }
    v.npar = 9 + nbac + 4 * j;
    v.compressed = false;
    Set_CW_Parameter_Names(nbac, j);
}

// ---------------------------------------------------------------------------------------------

float Eta_Residual(float q, const float* args) {
    // Zero where q, the Lorentzian width over the total width, yields the mixing value args[0].
    // The polynomial is 0 at q = 0 and 1 at q = 1, so an eta between 0 and 1 has its root in that
    // interval.
    return args[0] - (1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
}

// Zero where a Gaussian width g together with the Lorentzian width L yields the total width H. At
// g = 0 it equals H - L, and at g = H it is not positive, so for L up to H the root lies between 0
// and H.
float HG_Residual(float g, const float* args) {
    const float H = args[0], L = args[1];
    const float s = std::pow(g, 5.0f) + 2.69269f * std::pow(g, 4.0f) * L +
                    2.42843f * std::pow(g, 3.0f) * L * L + 4.47163f * g * g * L * L * L +
                    0.07842f * g * std::pow(L, 4.0f) + std::pow(L, 5.0f);
    return H - std::pow(std::max(s, 0.0f), 0.2f);
}

// Brent's method: interpolation steps where they converge well, bisection otherwise. The flag
// reports whether the end values differ in sign or touch zero; the search runs either way, so the
// result is a root just when the flag is true.
float Find_Root_Brent(float (*fn)(float, const float*), const float* args, float lower,
                      float upper, float tolerance, bool& bracketed) {
    constexpr float eps = 3.0e-8f;
    float a = lower, b = upper, c = upper, d = 0.0f, e = 0.0f;
    float fa = fn(a, args), fb = fn(b, args);
    bracketed = (fa > 0.0f) != (fb > 0.0f) || fa == 0.0f || fb == 0.0f;
    float fc = fb;
    for (int iter = 1; iter <= 100; ++iter) {
        // Keeps the root between b and c: when both have the same sign, c goes back to the
        // previous point a. In the first pass c equals b, so this sets up the bracket.
        if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
            c = a, fc = fa, e = d = b - a;
        }
        // Keeps b as the better of the two ends, since b is the value returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        // The term with eps grows with b, so that steps don't fall below what a float can resolve.
        const float tol1 = 2.0f * eps * std::fabs(b) + 0.5f * tolerance;
        const float xm = 0.5f * (c - b);
        if (std::fabs(xm) <= tol1 || std::fabs(fb) < eps) return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            float p = 0, q = 0;
            const float s = fb / fa;
            // With two distinct points the step is a secant; with three it is an inverse quadratic
            // interpolation.
            if (a == c) {
                p = 2.0f * xm * s;
                q = 1.0f - s;
            } else {
                const float qq = fa / fc, r = fb / fc;
                p = s * (2.0f * xm * qq * (qq - r) - (b - a) * (r - 1.0f));
                q = (qq - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            // Moves the sign into q so that the test below can work with a positive p.
            if (p > 0.0f) q = -q;
            p = std::fabs(p);
            // The interpolated step is taken if it stays well inside the bracket and is under half
            // the step before last; otherwise the interval is halved.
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
        // A step shorter than the tolerance is stretched to it, in the direction of c, so that b
        // still moves.
        b += std::fabs(d) > tol1 ? d : (xm >= 0.0f ? tol1 : -tol1);
        fb = fn(b, args);
    }
    return b;
}

// ---------------------------------------------------------------------------------------------

namespace {

void Line(int unit, const std::string& text) { rt::Write_Line(unit, text); }

// Records the starting values, so it must run before the fit changes the vector and after nfree
// has been counted.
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
    Line(u, " => Background parameters");
    Line(u, "      Scatt. Variable     Background  Flag");
    for (int i = 1; i <= nbac; ++i)
        Line(u, rt::Format_Text("(2f18.4,i4)", t.Background_Points[static_cast<std::size_t>(i)].Position,
                                v.value(9 + i), static_cast<int>(v.code(9 + i))));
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

// Pads on the left to align columns. Longer text is returned whole, so a wide number shifts its
// row but loses no digits.
std::string Right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// One NaN or infinity among the values or sigmas in use is enough to reject a fit.
bool All_Finite_Values(const LM_State_Vector& v) {
    for (int i = 1; i <= v.npar; ++i)
        if (!std::isfinite(v.value(i)) || !std::isfinite(v.sigma(i))) return false;
    return true;
}

}  // namespace

// Lists the fitted vector in the information window. It reads the vector rather than the tables,
// so it can run before the results are copied back.
void Write_CW_Fit_Results() {
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    const int nbac = d.N_Fit_Background;
    const int npeaks = Peak_Count(v);
    auto out = [](const std::string& s) { quarnel::Append_Info_Text(s, 0); };
    for (const char* l : {"  ----------------------------------------",
                          "  Final parameters and Standard Deviations",
                          "  ----------------------------------------", "  ",
                          "  Global Profile Parameters:  "})
        out(l);
    const char* const labels[9] = {"Kalph2/Kalph1 ratio: ", "Asymmetry-1(S_L)   : ",
                                   "Asymmetry-2(D_L)   : ", "  U-Caglioti       : ",
                                   "  V-Caglioti       : ", "  W-Caglioti       : ",
                                   "  Z-(Z/cosTheta)   : ", "  Eta0(PV-function): ",
                                   "X(Eta=Eta0+X 2Theta: "};
    for (int i = 1; i <= 9; ++i) out(labels[i - 1] + Value_Sigma_Text(i));
    out(" ");
    out("  Background Parameters:");
    out("       2Theta        Background ");
    for (int i = 1; i <= nbac; ++i)
        out(rt::Format_Text("(f14.4)", t.Background_Points[static_cast<std::size_t>(i)].Position) +
            "   " + Value_Sigma_Text(9 + i));
    // Starting at 10000 means that smaller intensities are not scaled up. With a largest value of
    // 25000 the scale is 0.4 and a peak of 5000 is listed as 2000; the vector itself stays
    // unscaled.
    float r = 10000.0f;
    for (int k = 1; k <= npeaks; ++k) r = std::max(r, v.value(9 + nbac + 4 * (k - 1) + 2));
    float scale = 1.0f;
    if (r > 10000.0f) {
        scale = 10000.0f / r;
        out(" ");
        out(rt::Format_Text("(a,f12.7)", "  Scale factor applied to all integrated intensities:",
                            scale));
        out(" ");
    }
    out(" ");
    out("  Reflection Parameters:");
    out("            2Theta         Intensity        Shift-FWHM         Shift-Eta");
    for (int k = 1; k <= npeaks; ++k) {
        const int p = 9 + nbac + 4 * (k - 1);
        out(Right(Value_Sigma_Text(p + 1, 1.0f, 18), 18) +
            Right(Value_Sigma_Text(p + 2, scale, 18), 18) +
            Right(Value_Sigma_Text(p + 3, 1.0f, 18), 18) +
            Right(Value_Sigma_Text(p + 4, 1.0f, 18), 18));
    }
}

// Runs one complete fit on a vector already filled by Load_CW_Vector. A failure sets the flag to 1
// and leaves before the peak results are stored; success doesn't touch the flag, so the caller has
// to clear it beforehand.
void Fit_CW_Peaks(const std::string& data_file, quarnel::Diffraction_Pattern& profile,
                  int& failure) {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    auto& c = d.Fit_Conditions;
    auto& v = d.Fit_State;
    c.reached = false;
    c.corrmax = 70;
    c.tol = 1.0e-5f;
    d.Fit_Chi2 = 0.0f;
    const int nbac = d.N_Fit_Background;
    const int npeaks = Peak_Count(v);
    // The outer nodes are moved to the ends of the range so that the polyline spans the points to
    // be fitted.
    if (nbac >= 1) {
        t.Background_Points[1].Position = t.Fit_Range_Low_X;
        t.Background_Points[static_cast<std::size_t>(nbac)].Position = t.Fit_Range_High_X;
    }
    d.Fit_Jobt = 1;
    if (!engine::Axial_Tables_Ready) engine::Init_Axial_Asym_Tables();
    const std::string base = Fit_Base_Name(data_file);
    const std::string title = profile.title.substr(0, 180);
    // The tables as they stand, put back when the fit cannot give usable values.
    const LM_State_Vector before = v;

    // -1 stands for no file. If the file can't be opened the fit goes on without it.
    int irf = -1;
    if (d.Make_IRF) {
        const std::string path = base + "_pf.irf";
        // Asked before opening, because the answer also decides about the header: an existing file
        // is appended to and gets no second one.
        const bool exists = rt::File_Exists(path);
        irf = rt::First_Free_Unit();
        rt::Open_Options o;
        o.action = rt::File_Action::Write;
        o.status = exists ? rt::File_Status::Old : rt::File_Status::Replace;
        o.position = exists ? rt::File_Position::Append : rt::File_Position::AsIs;
        if (irf < 0 || rt::Open_Unit(irf, path, o) != rt::IO_OK) {
            irf = -1;
        } else if (!exists) {
            Line(irf, "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L");
            Line(irf, "     " + rt::Format_Text("(i3)", npeaks) +
                          "    <<<< Include number of points in the following list");
        }
    }
    c.nfree = 0;
    for (int i = 1; i <= v.npar; ++i)
        if (v.code(i) != 0) ++c.nfree;
    CW_Model_Switches& sw = CW_Switches();
    // Both switches are fixed here for the whole fit, from the starting values. S_L = 0.02 with
    // D_L = 0 turns asymmetry on and sets No_DL, and a negligible D_L is then made exactly zero.
    sw.Use_Asymmetry = v.value(2) + v.value(3) >= 1.0e-5f;
    sw.No_DL = v.value(3) <= 1.0e-5f;
    if (sw.No_DL) v.value(3) = 0.0f;

    const int report = Open_Fit_Report(base + "_pf.out");
    if (report >= 0) Write_CW_Input_Listing(report, title, npeaks);

    quarnel::Array<float, 1> weights;
    Copy_Fit_Points(profile, t.Fit_Range_Low_X, t.Fit_Range_High_X, weights);
    if (d.Fit_Npts == 0 || npeaks == 0) {
        Show_Error(d.Fit_Npts == 0 ? "No point of the profile lies inside the fitting range!"
                                   : "No peak takes part in the fit!");
        failure = 1;
        // The units are closed by hand on each way out; either may have stayed unopened.
        if (report >= 0) rt::Close_Unit(report);
        if (irf >= 0) rt::Close_Unit(irf);
        return;
    }
    std::string message;
    Run_Fit_With_Continue(CW_Fit_Residuals, message);
    if (!All_Finite_Values(v) || !std::isfinite(d.Fit_Chi2)) {
        // A fit that ran into numbers without meaning stores nothing.
        v = before;
        Show_Error("The fit gave values that are not numbers: the tables are as before the fit.");
        failure = 1;
        if (report >= 0) rt::Close_Unit(report);
        if (irf >= 0) rt::Close_Unit(irf);
        return;
    }
    // The curve and the widths of the parameters the fit ended with (its last evaluation may
    // have been a rejected trial).
    for (int i = 1; i <= d.Fit_Npts; ++i) {
        float y = 0.0f;
        // The loop begins at point 1, which rebuilds the cached widths from the final parameters.
        // The calls with point 2 further down depend on that.
        Calc_CW_Profile(i, d.Fit_X(i), y, v, false);
        d.Fit_Ycalc(i) = y;
    }
    std::string trimmed_message = message;
    while (!trimmed_message.empty() && trimmed_message.back() == ' ') trimmed_message.pop_back();
    const std::string eol = "\n";
    quarnel::Report_Info(trimmed_message + eol +
                         rt::Format_Text("(a,f15.5)", " => Final   Chi2:", d.Fit_Chi2));
    Write_CW_Fit_Results();
    if (report >= 0) {
        Line(report, rt::Format_Text("(a,f15.5)", " => Final   Chi2:", d.Fit_Chi2));
        quarnel::Write_Marquardt_Results(d.Fit_Chi2, 0.0f, d.Fit_Npts, d.Fit_X, d.Fit_Yobs,
                                         d.Fit_Ycalc, weights, report, c, v);
        rt::Close_Unit(report);
    }
    if (irf >= 0) {
        for (int k = 1; k <= npeaks; ++k) {
            const int p = 9 + nbac + 4 * (k - 1);
            float y = 0.0f;
            // This is a reference to v, not a copy. The call below changes nothing in it because
            // no derivatives are requested.
            LM_State_Vector& copy = v;
            // Point 2 leaves the cache as it is; y is discarded and the width and eta are read
            // from the cache.
            Calc_CW_Profile(2, v.value(p + 1), y, copy, false);
            const float H = CW_Peak_FWHM(k), eta = CW_Peak_Eta(k);
            // Without a positive width and an eta between 0 and 1 the split into Gaussian and
            // Lorentzian parts has no root to find, so asterisks take the place of the numbers.
            if (H < 1.0e-6f || eta > 1.0f || eta < 1.0e-6f) {
                Line(irf, rt::Format_Text("(1x,f12.6,1x,2a,2f12.6)", v.value(p + 1), "    ******",
                                          "    ******", v.value(2), v.value(3)));
            } else {
                bool bracketed = false;
                const float eta_args[1] = {eta};
                // For H = 0.1 and eta = 0.5 the root q is about 0.422, so HL is 0.042, and the
                // second search then gives HG of about 0.075.
                const float q = Find_Root_Brent(Eta_Residual, eta_args, 0.0f, 1.0f, 1.0e-6f, bracketed);
                const float HL = q * H;
                const float hg_args[2] = {H, HL};
                const float HG = Find_Root_Brent(HG_Residual, hg_args, 0.0f, H, 1.0e-6f, bracketed);
                Line(irf, rt::Format_Text("(1x,f12.6,1x,4f12.6)", v.value(p + 1), HG, HL,
                                          v.value(2), v.value(3)));
            }
        }
        rt::Close_Unit(irf);
    }
    // Back into the tables, so that the next run starts from the fit.
    t.Fit_Ka_Ratio = v.value(1);
    t.Fit_Asym_Params[1] = v.value(2);
    t.Fit_Asym_Params[2] = v.value(3);
    // Mirrors Load_CW_Vector: entries 4 to 9 go back to global parameters 1 to 6.
    for (int i = 1; i <= 6; ++i) t.Fit_Global_Params[static_cast<std::size_t>(i)] = v.value(3 + i);
    t.Fit_Result_Available = true;
    for (int i = 1; i <= nbac; ++i) t.Background_Points[static_cast<std::size_t>(i)].Value = v.value(9 + i);
    // The end heights of the range follow the fitted outer nodes, so that a background rebuilt
    // from the range starts from them.
    if (nbac >= 1) {
        t.Fit_Range_Low_Y = v.value(10);
        t.Fit_Range_High_Y = v.value(9 + nbac);
    }
    std::vector<float> positions;
    int k = 0;
    for (int j = 1; j <= t.N_Fit_Peaks && k < npeaks; ++j) {
        Fit_Peak_Record& pk = t.Fit_Peaks[static_cast<std::size_t>(j)];
        // Skips inactive records as the loading did, so that k stays in step with the peaks in the
        // vector.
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
        // Turns the integrated intensity into a height. Without a positive width there is nothing
        // to divide by, and the value is stored as it is.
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
