/*
 * Turns the raw powder spectrum into the broadened one. GOSPEC decides whether GETSPC must
 * calculate the raw points again, finds a low-angle cut when asked, and hands over to PV, which
 * spreads each point of Powder_Spectrum over Broadened_Spectrum with the widths from Widths_At.
 * Settings are shared through Stacking_Core_Data. A profile that PV refuses or cannot evaluate
 * sets Broadening_Kind to none there, so later calls copy the raw spectrum. Spread_Is_Real makes
 * the same width test over the range without touching the spectra.
 */
#include "stacking_broadening.h"

#include <cmath>

#include "numerics/runtime_format.h"
#include "stacking_core.h"
#include "stacking_spectrum.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

constexpr float Four_Ln2 = 2.7725887298583984f;

// G exp(-4 ln2 K): beyond the exponent where single precision underflows the term is 0, and
// the exponential is not evaluated there (most of a wide pattern).
inline float Gaussian_Term(float G, float K) {
    const float exponent = Four_Ln2 * K;
    // The cut lies at K of about 37.1, some 6.1 total widths from the centre.
    return exponent < 103.0f ? G * std::exp(-exponent) : 0.0f;
}

int Point_Count() {
    return Stacking_Core_Data.Pattern_Point_Count;
}

// Without a usable profile the raw spectrum is the result, so that the caller never reads a
// spectrum left from an earlier model.
void Use_Raw_Spectrum() {
    const int n = std::min(Point_Count(), Max_Spectrum_Points);
    for (int i = 1; i <= n; ++i) Broadened_Spectrum(i) = Powder_Spectrum(i);
}

// A refusal is not a failure: ok keeps its value and the raw spectrum stands in, while the changed
// kind lasts beyond this call.
void Refuse_Profile(const char* first) {
    Write_Console(first);
    Write_Console("  pseudo-Voigt instrumental broadening not added");
    Stacking_Core_Data.Broadening_Kind = Broadening_None;
    Use_Raw_Spectrum();
}

// Looks for the end of the tail that falls from the origin: the first i from 2 on whose next point
// is higher. Equal neighbours do not stop the scan. With no rise in the range the result is 0,
// which lets PV start at point 1.
double Trim_Cutoff() {
    const auto& M = Stacking_Core_Data;
    const int i_max = static_cast<int>((M.th2_max - M.th2_min) / 2.0 / M.d_theta) + 1;
    for (int i = 2; i + 1 <= i_max && i + 1 <= Max_Spectrum_Points; ++i)
        if (Powder_Spectrum(i) < Powder_Spectrum(i + 1)) return i * M.d_theta;
    Write_Console(" No peaks were found in spectrum.");
    return 0.0;
}

}  // namespace

// to_deg brings the size terms to degrees, the unit PV uses for its step. The fifth root mixes
// both widths: with HL = 0 it gives H = HG, with HG = 0 it gives H = HL.
Voigt_Widths Widths_At(float theta) {
    const auto& M = Stacking_Core_Data;
    const float lambda = static_cast<float>(M.lambda1);
    const float to_deg = static_cast<float>(180.0 / M.Pi);
    const float pi = static_cast<float>(M.Pi);
    const float t = std::tan(theta);
    const float k = std::cos(theta);
    // A size term of zero means no size broadening of that kind.
    float HG2 = static_cast<float>(M.u * t * t + M.v * t + M.w);
    if (M.Dg != 0.0f)
        HG2 += Four_Ln2 * lambda * lambda * to_deg * to_deg / (pi * M.Dg * M.Dg * k * k);
    float HL = M.x * t;
    if (M.Dl != 0.0f) HL += 2.0f * lambda * to_deg / (pi * M.Dl * k);
    const float HG = std::sqrt(std::max(HG2, 0.0f));
    const float H = std::pow(std::pow(HG, 5.0f) + 2.69269f * std::pow(HG, 4.0f) * HL +
                                 2.42843f * std::pow(HG, 3.0f) * HL * HL +
                                 4.47163f * HG * HG * std::pow(HL, 3.0f) +
                                 0.07842f * HG * std::pow(HL, 4.0f) + std::pow(HL, 5.0f),
                             0.2f);
    // The square root is taken of at least 0, so a negative HG2 shows only in this flag. A zero or
    // infinite H fails too, because PV divides by H.
    return {HL, H, HG2 >= 0.0f && H * H > 0.0f && std::isfinite(H)};
}

bool Spread_Is_Real(double& two_theta) {
    const auto& M = Stacking_Core_Data;
    if (M.Broadening_Kind == Broadening_None) return true;
    if (M.u == 0.0 && M.v == 0.0 && M.w == 0.0) return true;  // PV refuses such a profile
    const int n_pts = std::min(Point_Count(), Max_Spectrum_Points);
    for (int i = 1; i <= n_pts; ++i) {
        // The same grid as in PV: point i lies i steps above half of th2_min, so point 1 is
        // already one step in.
        const double theta = M.th2_min / 2.0 + i * M.d_theta;
        if (!Widths_At(static_cast<float>(theta)).Real) {
            two_theta = 2.0 * theta * 180.0 / M.Pi;
            return false;
        }
    }
    return true;
}

void PV(double& cutoff, bool& ok) {
    auto& M = Stacking_Core_Data;
    if (M.u == 0.0 && M.v == 0.0 && M.w == 0.0)
        return Refuse_Profile("  pseudo-Voigt parameters are zero in PV()");
    if (M.gamma < 0.0f || M.gamma > 1.0f)
        return Refuse_Profile("  Illegal pseudo-Voigt gamma value in PV()");
    if (cutoff < 0.0 || cutoff >= M.th2_max) {
        Write_Console("  PV: Cut-off angle " + rt::Format_Text("(g14.6)", cutoff) +
                      " is out of bounds. Angle reset to zero.");
        cutoff = 0.0;
    }
    const int n_pts = std::min(Point_Count(), Max_Spectrum_Points);
    // A cutoff of 0 gives s0 = 1, the whole range. Points below s0 neither give nor receive
    // intensity and stay 0.
    const int s0 = static_cast<int>(0.5 * cutoff / M.d_theta) + 1;
    // The step in degrees of 2theta, the unit of H, so that delta / H is a pure number.
    const float delta = static_cast<float>(2.0 * M.d_theta * (180.0 / M.Pi));
    for (int i = 1; i <= n_pts; ++i) Broadened_Spectrum(i) = 0.0;
    if (n_pts < s0) return;
    const float theta0 = static_cast<float>(M.th2_min / 2.0);
    const float pi = static_cast<float>(M.Pi);
    const bool second = M.lambda2 != 0.0;
    float eta = 0.0f;
    for (int i = s0; i <= n_pts; ++i) {
        const float theta = static_cast<float>(theta0 + i * M.d_theta);
        const float t = std::tan(theta);
        const Voigt_Widths widths = Widths_At(theta);
        const float HL = widths.HL, H = widths.H;
        // Tested before empty points are skipped, so an impossible width ends the broadening even
        // where the spectrum is 0.
        if (!widths.Real) {
            Write_Console(" ERROR: pseudo-Voigt spread function is complex at theta = " +
                          rt::Format_Text("(g14.6)", i * M.d_theta));
            Write_Console("   u, v, w parameters are illegal.");
            Write_Console("   pseudo-Voigt instrumental broadening not added");
            M.gamma = eta;
            M.Broadening_Kind = Broadening_None;
            // A spectrum broadened up to this point only is no result.
            ok = false;
            return;
        }
        const float q = HL / H;
        // q runs from 0 for a pure Gaussian, where the floor of 1.0e-6 applies, to 1 for a pure
        // Lorentzian, where 1.36603 - 0.47719 + 0.11116 = 1.
        eta = std::max(1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, 1.0e-6f);
        const double source = Powder_Spectrum(i);
        if (source == 0.0) continue;
        // Scaling by delta / H makes the Gaussian terms sum to about 1 - eta and the Lorentzian
        // terms to about eta on a fine, wide grid, so a source keeps its total intensity.
        const float G = std::sqrt(Four_Ln2 / pi) * (1.0f - eta) * delta / H;
        const float L = (2.0f * eta / pi) * delta / H;
        const float K = (delta / H) * (delta / H);
        // Distance in degrees from the first peak to that of the second wavelength: with delta =
        // 0.02 and shift = 0.1 it is centred at j = i + 5. It is added with weight ratio to the
        // first peak's 1, so the total becomes about 1 + ratio.
        const float shift = second ? static_cast<float>(2.0 * (180.0 / M.Pi) * t *
                                                        std::abs(M.lambda2 - M.lambda1) / M.lambda1)
                                   : 0.0f;
        const float ratio = static_cast<float>(M.ratio);
        double* out = Broadened_Spectrum.data() - 1;  // 1-based
        for (int j = s0; j <= n_pts; ++j) {
            const float d = static_cast<float>(j - i);
            const float K1 = K * d * d;
            float value = Gaussian_Term(G, K1) + L / (1.0f + 4.0f * K1);
            if (second) {
                const float e = (d * delta - shift) / H;
                const float K2 = e * e;
                value += ratio * (Gaussian_Term(G, K2) + L / (1.0f + 4.0f * K2));
            }
            out[j] += static_cast<float>(source * value);
        }
    }
    // gamma leaves with the mixing share of the last point, not with an average.
    M.gamma = eta;
}

void GOSPEC(bool& ok) {
    auto& M = Stacking_Core_Data;
    if (M.Pattern_Point_Count > Max_Spectrum_Points) {
        Write_Console(" " + rt::Format_Text("(a,i8,a,i7,a)", "The pattern has ",
                                            M.Pattern_Point_Count, " points; at most ",
                                            Max_Spectrum_Points, " can be calculated."));
        ok = false;
        return;
    }
    // While the structure is not refined, the raw spectrum is calculated for the first cost
    // evaluation and reused afterwards. On reuse ok keeps the value it came with, so the caller
    // must pass true.
    if (M.Structure_Refined == 1 || M.Cost_Evaluation_Count == 0) ok = GETSPC(AGLQ16);
    if (!ok) return;
    double cutoff = 0.0;
    if (M.th2_min == 0.0 && M.Trim_Origin) {
        cutoff = Trim_Cutoff();
        ok = true;
    }
    switch (M.Broadening_Kind) {
        case Broadening_None:
            Use_Raw_Spectrum();
            return;
        // PV takes the shape from the widths alone, so these three kinds are treated alike.
        case Broadening_Pseudo_Voigt:
        case Broadening_Gaussian:
        case Broadening_Lorentzian:
            PV(cutoff, ok);
            return;
        default:
            Write_Console(" Instrumental broadening type is undefined in GOSPEC.");
            return;
    }
}

}  // namespace layrex
