/*
 * Runs the calculation of one pattern point by point and turns a calculated point into its share
 * of the least-squares sums. Profile_Routines_Of picks the peak and profile routines, and
 * Run_Pattern_Points drives them from the packed ranges in KR, which must be filled beforehand.
 * Add_Point_To_Normal_Equations combines the background, the weight from Point_Weight and the
 * residual. Run_Pattern_Peaks calls the peak routine alone, for making windows.
 */
#include "engine/sums/profile_point.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/storage/data_model.h"
#include "engine/sums/background_derivs.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine/sums/fast_profile_pv.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_energy.h"
#include "engine/sums/profile_fast_derivs.h"
#include "engine/sums/profile_tof.h"

namespace engine {

namespace {

// The routines of the fast nuclear path take their flags as logicals.
void fast_peaks(int refl, int n, int& gauss, int& lorentz) {
    // The logicals start from the caller's flags and are written back only when set, so a flag
    // raised by an earlier reflection is never cleared here.
    bool g = gauss != 0, l = lorentz != 0;
    Calc_Peaks_CM_Nuclear(refl, n, g, l);
    if (g) gauss = -1;
    if (l) lorentz = -1;
}
void fast_profile(int& point, int n, float x) {
    Calc_Profile_CM_Nuclear(point, n, x);
}
void cw_profile(int& point, int n, float x) {
    Calc_CW_Profile(point, n, x);
}

}  // namespace

float Point_Weight(int point, int pat, float calc) {
    auto& pa = Point_Arrays;
    const auto& pb = Pattern_Block;
    const float y = pa.Y(point, pat);
    float denominator = pa.VAR(point, pat);
    switch (pb.Iwg(pat)) {
        case 1: {
            const int counters = std::max(std::abs(pa.IWW(point, pat)), 1);
            // Replaces the stored variance by one from the calculated intensity: calc = 400 with 4
            // counters and a ratio of 1 stores 100. The counter number is at least 1, so the
            // division is defined.
            pa.VAR(point, pat) = std::fabs(calc / static_cast<float>(counters)) * pb.VAR_RATIO(pat);
            denominator = pa.VAR(point, pat);
            break;
        }
        case 2: {
            // Adds the square of a fifth of (y + 2 calc)/3: y = 90 and calc = 105 give u = 20 and
            // add 400 to the variance.
            const float u = 0.2f * (y + 2.0f * calc) / 3.0f;
            denominator += u * u;
            break;
        }
        case 3: {
            const auto& k = pa.WGHT(pat).Coefficients;
            const float f = k(6), a = k(1), b = k(2), c = k(3);
            // f shares u between the observed and the calculated intensity: 1 uses y alone, 0 calc
            // alone.
            const float u = f * y + (1.0f - f) * calc;
            denominator += (a * u) * (a * u) + b * u + c;
            break;
        }
        default:
            break;
    }
    // The negated test catches NaN as well as zero and negative variances.
    if (!(denominator > 0.0f) || !std::isfinite(denominator)) return 0.0f;
    return pb.W_PAT(pat) / denominator;
}

void Add_Point_To_Normal_Equations(int point, int pat, const float* D, int refined, float bragg) {
    const float b = Get_Point_Background(point, pat);
    const float w = Point_Weight(point, pat, bragg + b);
    // A point without weight adds nothing, so its residual is not formed.
    if (w == 0.0f) return;
    const float residual = Point_Arrays.Y(point, pat) - bragg - b;
    fast_path::Add_Normal_Equations(D, w, residual, refined);
}

void Run_Pattern_Points(int pat, Peak_Routine peaks, Point_Routine profile, int& flag_gauss,
                        int& flag_lorentz) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const int maxr = Dimensions.MaxREFLX;
    const int points = std::clamp(pb.NPTS(pat), 0, pa.KR.extent(1));
    pb.Contributing_Points(pat) = 0;
    pb.Bragg_Points(pat) = 0;
    // Both holds live until the function returns and so span the entire loop.
    const fast_path::Normal_Equations_Hold hold;
    const Background_Derivatives_Hold background;
    int next = 1;
    for (int i = 1; i <= points; ++i) {
        const int kr = pa.KR(i, pat);
        if (kr == maxr) {
            pa.YC(i, pat) = 0.0f;
            continue;
        }
        // One division where the quotient lies within MaxREFLX, as it does but for codes the
        // overlap step did not write.
        const int q = kr / maxr;
        pb.First_Refl_At_Point(pat) = kr - q * maxr;
        pb.Last_Refl_At_Point(pat) =
            static_cast<unsigned>(q) < static_cast<unsigned>(maxr) ? q : q % maxr;
        ++pb.Contributing_Points(pat);
        if (pb.First_Refl_At_Point(pat) != 0 && pb.Last_Refl_At_Point(pat) != 0) {
            ++pb.Bragg_Points(pat);
            const int last = pb.Last_Refl_At_Point(pat);
            // Each reflection gets its parameters once, including those numbers no earlier range
            // reached: with next = 4 and last = 6 it treats 4, 5 and 6, and a later point with
            // last = 5 calls nothing.
            for (int r = next; r <= last; ++r) peaks(r, pat, flag_gauss, flag_lorentz);
            next = std::max(next, last + 1);
        } else if (!pb.Profile_All_Points(pat)) {
            pa.YC(i, pat) = 0.0f;
            continue;
        }
        // The profile routine takes the point by reference; the copy keeps its changes away from
        // the loop counter.
        int point = i;
        profile(point, pat, pa.TXV(i, pat));
    }
}

void Run_Pattern_Peaks(int pat, Peak_Routine peaks) {
    const auto& pb = Pattern_Block;
    int count = 0;
    for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) count += pb.Phase_Refl_Count(ph, pat);
    count = std::clamp(count, 0, Dimensions.MaxREFLX);
    // The flags of negative widths are raised again by the point loop, for the reflections that
    // reach a point.
    int gauss = 0, lorentz = 0;
    // Silences Write_Fixed_Width_Line during this pass; the destructor lifts the silence even if a
    // peak routine throws.
    struct Quiet {
        Quiet() { profile::Peak_Lines_Quiet = true; }
        ~Quiet() { profile::Peak_Lines_Quiet = false; }
    } quiet;
    for (int r = 1; r <= count; ++r) peaks(r, pat, gauss, lorentz);
}

Profile_Routines Profile_Routines_Of(int p) {
    const auto& pb = Pattern_Block;
    switch (pb.Uni(p)) {
        case 1:
            return {Calc_TOF_Peak_Params, Calc_TOF_Profile};
        case 2:
            return {Calc_Energy_Peak_Params, Calc_Energy_Profile};
        case 0: {
            const int mode = pb.Calculation_Mode(p);
            if (mode == 1 || mode == 5) return {fast_peaks, fast_profile};
            if (mode >= 10) return {Calc_Peaks_PV_Mode, Calc_Profile_PV_Mode};
            return {Calc_CW_Peak_Params, cw_profile};
        }
        default:
            // Both pointers stay null, so a caller has to test them before calling.
            return {};
    }
}

}  // namespace engine
