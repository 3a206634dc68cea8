/*
 * Integrates each usable reflection over its peak window twice, once with the calculated profile
 * and once with that profile weighted by observed net over calculated counts, and sums the
 * differences into agreement factors per phase. For each reflection reflection_window gives the
 * peak and its reach, and point_index turns the ends of the window into point numbers. The
 * calculated counts, peak widths and point windows are read as the profile calculation left them,
 * so that has to run first. Profile-matching phases also have their FF rescaled, so a second call
 * without a new calculation would rescale it again.
 */
#include "engine/cycle/rfactors_bragg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/intensities/integrated_sets.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/point_contributions.h"
#include "engine/storage/data_model.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_common.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Presents one pattern's abscissae to the bracket search as a sequence counted from 1, without
// copying them.
struct Abscissa {
    int n;
    int size() const { return Pattern_Block.NPTS(n); }
    float operator()(int i) const { return Point_Arrays.TXV(i, n); }
};

// With a constant step the nearest point follows by arithmetic: for Thmin 10, step 0.02 and x =
// 10.045, 2.25 + 1.5 = 3.75 is cut to point 3, at 10.04. Otherwise the abscissae are searched. The
// result can lie outside the pattern, so the caller limits it.
int point_index(int n, float x) {
    const auto& pb = Pattern_Block;
    if (pb.Constant_Step(n) != 0 && pb.Step(n) != 0.0f)
        return static_cast<int>((x - pb.Thmin(n)) / pb.Step(n) + 1.5f);
    return quarnel::Find_Bracket_Index(Abscissa{n}, pb.NPTS(n), x);
}

// The reflection's peak as the pattern's profile sum forms it, and the reach of its window on
// either side: Wdt widths (of the high-angle half for code 11), with the exponential tails of
// the time-of-flight shapes.
struct Window {
    Reflection_Peak peak;
    float left = 0.0f, right = 0.0f;
};

Window reflection_window(int n, int ph, int j) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const int uni = pb.Uni(n), npr = pb.Phase_Npr(ph, n);
    // The Berar-Baldinozzi correction belongs to the 2theta scans alone.
    const float asym_limit = uni == 0 ? pb.AsyLim(n) : -std::numeric_limits<float>::infinity();
    Window w{Set_Up_Reflection_Peak(n, ph, j, asym_limit, npr == 10)};
    const float wdt = pb.Wdt(n), H = w.peak.H;
    w.left = w.right = wdt * H;
    if (npr == 11) w.right = wdt * w.peak.H_Right;
    if (uni == 1 && npr != 7) {
        constexpr float Two_Ln2 = 1.3862944f;
        const float alpha = ra.REFS(j, refs_column::profile::Alpha, n),
                    beta = ra.REFS(j, refs_column::profile::Beta, n);
        // The tail term lengthens the side by the decay: with Wdt 5, H 10 and alpha 0.1 the reach
        // is 5 * (10 + 13.86), about 119. A zero coefficient keeps the plain width and avoids the
        // division.
        if (alpha != 0.0f) w.left = wdt * (H + Two_Ln2 / alpha);
        if (beta != 0.0f) w.right = wdt * (H + Two_Ln2 / beta);
    }
    return w;
}

// For a profile-matching phase the second wavelength's twin of reflection j (the same phase,
// indices and propagation vector, earlier in the list) takes over its intensity; 0 for none.
int first_wavelength_twin(int n, int j) {
    const auto& ra = Reflection_Arrays;
    const profile::Reflection_Code c = profile::Decode_Reflection(ra.IREFS(j, n));
    // Searches backwards from the entry before j, so the nearest matching entry is returned and
    // the first reflection of the list has none.
    for (int i = j - 1; i >= 1; --i) {
        const profile::Reflection_Code e = profile::Decode_Reflection(ra.IREFS(i, n));
        if (e.phase == c.phase && e.h == c.h && e.k == c.k && e.l == c.l && e.wave == 1 &&
            ra.IHKL(i, n) == ra.IHKL(j, n))
            return i;
    }
    return 0;
}

}  // namespace

void Calc_Bragg_R_Factors(int listing, int /*option*/) {
    const auto& pb = Pattern_Block;
    const auto& pp = Phase_Pattern_Params;
    const auto& pa = Point_Arrays;
    auto& r = Reflection_Arrays;
    const bool to_listing = (listing & 1) != 0;
    const int maxr = Dimensions.MaxREFLX;
    for (int n = 1; n <= Dimensions.Number_of_Patterns; ++n) {
        if (pb.Pattern_Flags(n) != 0 && (pb.Int_Flag(n) || Run_Controls.Cry != 0) &&
            pb.Uni(n) != 10)
            for (int ph = 1; ph <= Phase_Flags.Nph; ++ph)
                if ((pb.Phase_Contribution(ph, n) == 1 && std::abs(pb.Irf(ph, n)) == 4) ||
                    Run_Controls.Cry == 4)
                    RFactors_Integrated(n, ph, 0, Run_Controls.Current_Cycle);
        // A pattern passed over here keeps the factors it already had.
        if (pb.W_PAT(n) == 0.0f || pb.Pattern_Flags(n) == 0 || pb.Int_Flag(n)) continue;
        const int uni = pb.Uni(n);
        if (uni < 0 || uni > 2) continue;  // patterns of sets and Laue data have their own
        if (to_listing) Write_Listing(7, "(/,a,i3)", " => ---------> Pattern#", n);
        Write_Message_Num(" => ---------> Pattern#", n, 0.0f, 1);
        const int npts = pb.NPTS(n);
        // Relative to the pattern's largest count, so that the test for a vanishing calculated
        // point does not depend on the scale of the data.
        const float threshold = 1.0e-6f * Run_Controls.YMAX(n);
        const float wdt2 = pb.Wdt(n) * pb.Wdt(n);
        int nref = 0;
        for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) nref += pb.Phase_Refl_Count(ph, n);
        nref = std::min(nref, maxr);
        for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) {
            if (pb.Phase_Contribution(ph, n) != 1) continue;
            auto v = [&](int s) { return pp.Phase_Param_Values(ph, s, n); };
            const bool matching = std::abs(Phase_Flags.Jbt(ph)) == 2;
            double SB = 0, SI = 0, SF = 0, SR = 0;
            for (int j = 1; j <= nref; ++j) {
                const profile::Reflection_Code code = profile::Decode_Reflection(r.IREFS(j, n));
                if (code.phase != ph) continue;
                // Written as a negation so that a width that is not a number is skipped along with
                // zero and negative ones.
                if (!(r.REFS(j, refs_column::profile::FWHM, n) > 0.0f)) continue;
                const Window w = reflection_window(n, ph, j);
                const float T = w.peak.T;
                bool excluded = false;
                for (int k = 1; k <= std::min(pb.Nex(n), IEXCL); ++k)
                    excluded |=
                        T >= pb.Excl_Low(k, n) - w.left && T <= pb.Excl_High(k, n) + w.right;
                // The reflection is dropped whole rather than integrated over part of its window.
                // In a profile-matching phase its FF therefore stays as it was.
                if (excluded) continue;
                // The points of the reflection's window, as the profile sums took them.
                const bool tof = w.peak.time_of_flight;
                const float low = tof ? T - w.left : w.peak.low,
                            high = tof ? T + w.right : w.peak.high;
                if (!(low <= high)) continue;
                // If the window lies wholly outside the pattern the point loop does not run, P and
                // Q stay 0, and both intensities end at the floor of 1e-8 with a ratio of 1.
                const int first = std::max(1, std::min(point_index(n, low), npts));
                const int last = std::min(point_index(n, high), npts);
                double P = 0, Q = 0;
                for (int i = first; i <= last; ++i) {
                    const int kr = pa.KR(i, n);
                    if (kr == 0 || kr == maxr) continue;
                    const float x = pa.TXV(i, n), delta = x - T;
                    const float W = w.peak.code == 11 && delta > 0.0f ? w.peak.H_Right : w.peak.H;
                    if (!(W > 0.0f) || (tof && delta * delta > wdt2 * W * W)) continue;
                    const float omega = Reflection_Peak_Value(w.peak, x, true);
                    // The last point takes the interval of the one before it.
                    const float step = i < npts ? pa.TXV(i + 1, n) - x : x - pa.TXV(i - 1, n);
                    const double weight = omega * step;
                    P += weight;
                    // Where almost nothing is calculated the quotient would blow up, so the point
                    // counts as if observed and calculated agreed and pulls the ratio towards 1.
                    if (std::fabs(pa.YC(i, n)) > threshold)
                        Q += weight * (pa.Y(i, n) - Get_Point_Background(i, n)) / pa.YC(i, n);
                    else
                        Q += weight;
                }
                const double A = v(phase_slot::Scale) * r.FF(j, n) * r.CORR(j, n) *
                                 r.REFS(j, refs_column::profile::Intensity_Factor, n);
                double Icalc = A * P;
                const double Iobs = std::max(1.0e-8, A * Q);
                // Stays 1 when the calculated intensity is at its floor, so a reflection with no
                // calculated intensity is not rescaled. Otherwise the common factor A cancels: P =
                // 0.9 and Q = 1.08 give 1.2, and FF grows by a fifth.
                double ratio = 1.0;
                if (Icalc <= 1.0e-8)
                    Icalc = 1.0e-8;
                else
                    ratio = Iobs / Icalc;
                // Dividing out the scale and the intensity factor leaves FF times CORR times the
                // integral, whose root serves as the structure factor in the RF sums.
                const double f =
                    r.REFS(j, refs_column::profile::Intensity_Factor, n) * v(phase_slot::Scale);
                const double Fobs = std::sqrt(std::fabs(Iobs / f)),
                             Fcalc = std::sqrt(std::fabs(Icalc / f));
                SI += Iobs;
                SB += std::fabs(Iobs - Icalc);
                SF += Fobs;
                SR += std::fabs(Fobs - Fcalc);
                if (!matching) continue;
                const int twin = uni == 0 && code.wave > 1 ? first_wavelength_twin(n, j) : 0;
                // The twin stands earlier in the list, so its FF has already been updated in this
                // pass if it was usable. Copying it keeps both wavelengths on one intensity
                // instead of scaling each by its own ratio.
                if (twin > 0)
                    r.FF(j, n) = r.FF(twin, n);
                else
                    r.FF(j, n) *= static_cast<float>(ratio);
            }
            // Differences of 12 on an observed sum of 400 give 3.0 percent. The floor of 1 in the
            // denominator makes a phase without usable reflections come out as 0 instead of
            // dividing by zero.
            const float RB = static_cast<float>(100.0 * SB / std::max(1.0, SI));
            const float RF = static_cast<float>(100.0 * SR / std::max(1.0, SF));
            Pattern_Block.Phase_R_Bragg(ph, n) = RB;
            Pattern_Block.Phase_RF(ph, n) = RF;
            Pattern_Block.Phase_Sum_Iobs(ph, n) = static_cast<float>(SI);
            const int jbt = std::abs(Phase_Flags.Jbt(ph));
            if (to_listing) Write_Listing(7, "(a,i3)", " => Phase:", ph);
            Write_Message_Num(" => Phase:", ph, 0.0f, 1);
            // For |Jbt| 1 or 5 the same Bragg figure is written under the magnetic label. The RF
            // value is stored above but not written.
            if (jbt == 1 || jbt == 5) {
                if (to_listing) Write_Listing(7, "(a,f10.3)", " => Magnetic R-factor:", RB);
                Write_Message_Num(" => Magnetic R-factor:", 0, RB, 2);
            } else {
                if (to_listing) {
                    Write_Listing(7, "(a,f10.3)", " =>    Bragg R-factor:", RB);
                    Write_Listing(7, "(a,f10.3)", " =>    RF-factor     :", RF);
                }
                Write_Message_Num(" =>    Bragg R-factor:", 0, RB, 2);
                Write_Message_Num(" =>    RF-factor     :", 0, RF, 2);
            }
        }
    }
}

}  // namespace engine
