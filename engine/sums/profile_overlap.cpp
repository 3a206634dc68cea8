/*
 * Converts the peak windows of a pattern's reflections into ranges of point numbers and leaves,
 * for each point, the lowest and highest reflection number that reach it. Fresh_Window derives a
 * window from the positions and widths in the reflection arrays, so these must be filled first.
 * Set_Contributing_Reflections sorts, stores the windows in Reflection_Windows, marks the points,
 * blanks excluded regions, packs the result and then runs its checks. Windows_Fit_Peaks tells
 * whether the stored windows still suit the current peaks, and the two lookups at the end read the
 * stored windows, falling back on values passed by the caller.
 */
#include "engine/sums/profile_overlap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/data/reflections_sort.h"
#include "engine/io/run_io.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_common.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

using namespace profile;

constexpr int Listing = 7;
// Degrees to radians: positions of constant-wavelength data are 2theta in degrees, so P * Rad / 2
// is theta in radians.
constexpr float Rad = 0.017453292f;

int point_index(int pat, int npoints, float t) {
    return Point_Index_Of(pat, npoints, t);
}

// Every label, the blank one included, is ten characters wide, which keeps the headings built
// around it aligned.
const char* abscissa_label(int uni) {
    switch (uni) {
        case 0:
            return "  2theta  ";
        case 1:
            return " T.O.F. us";
        case 2:
            return "Energy Kev";
        case 3:
            return "  Q-value ";
        case 4:
            return "  S-value ";
        default:
            return "          ";
    }
}

// Phases that contribute nothing to the pattern are passed over, so their propagation vectors do
// not bring the IVK column into its listing.
bool has_kvectors(int pat) {
    for (int p = 1; p <= Phase_Flags.Nph; ++p)
        if (Phase_Flags.Nvk(p) > 0 && Pattern_Block.Phase_Contribution(p, pat) != 0) return true;
    return false;
}

void list_reflections(int pat, int n) {
    const auto& ra = Reflection_Arrays;
    const bool kv = has_kvectors(pat);
    for (int j = 1; j <= n; ++j) {
        // The heading comes back every hundred reflections: before j = 1, 101, 201 and so on.
        if ((j - 1) % 100 == 0)
            quarnel::runtime::Write_Formatted(
                Listing, "(a)",
                kv ? " No.  Code    H   K   L  IVK   Phase      Hw           2THETA/TOF "
                   : " No.  Code    H   K   L  Phase      Hw           2THETA/TOF   ");
        const Reflection_Code c = Decode_Reflection(ra.IREFS(j, pat));
        if (kv)
            quarnel::runtime::Write_Formatted(Listing, "(i5,i5,4i4,i7,2f14.4)", j, c.wave, c.h, c.k,
                                              c.l, ra.IHKL(j, pat), c.phase,
                                              ra.REFS(j, refs_column::profile::FWHM, pat),
                                              ra.REFS(j, refs_column::profile::Position, pat));
        else
            quarnel::runtime::Write_Formatted(Listing, "(i5,i5,3i4,i7,2f14.4)", j, c.wave, c.h, c.k,
                                              c.l, c.phase,
                                              ra.REFS(j, refs_column::profile::FWHM, pat),
                                              ra.REFS(j, refs_column::profile::Position, pat));
    }
}

// first and last are indexed by point number from 1, their element 0 being unused. They are listed
// unpacked, so an excluded point shows 0 and 1 in the last two columns and a point that no window
// reaches shows 0 and 0.
void list_points(int pat, int npoints, const std::vector<int>& first,
                 const std::vector<int>& last) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const char* label = abscissa_label(pb.Uni(pat));
    if (pb.Constant_Step(pat) != 0)
        quarnel::runtime::Write_Formatted(Listing, "(a,f12.4,a,f12.4,a,f10.5,a)", " Pattern from ",
                                          pb.Thmin(pat), " to ", pb.Thmax(pat), " in steps of ",
                                          pb.Step(pat), label);
    else
        quarnel::runtime::Write_Formatted(Listing, "(a,f12.4,a,f12.4,a,a)", "Pattern from ",
                                          pb.Thmin(pat), " to ", pb.Thmax(pat), " in", label);
    quarnel::runtime::Write_Formatted(Listing, "(a,a,a,a)", "   ", label,
                                      "       Ytotal         Backg",
                                      "         Ynet      Variance  K11  K21");
    for (int i = 1; i <= npoints; ++i) {
        const float b = Get_Point_Background(i, pat);
        quarnel::runtime::Write_Formatted(
            Listing, "(f12.4,4f14.3,2i5)", pa.TXV(i, pat), pa.Y(i, pat), b, pa.Y(i, pat) - b,
            pa.VAR(i, pat), first[static_cast<std::size_t>(i)], last[static_cast<std::size_t>(i)]);
    }
}

void stop(const char* text) {
    Show_Stop_Warning(text, 1);
}

void excessive_overlap(int pat, int point, int m) {
    using quarnel::runtime::Write_Formatted;
    Write_Message(" Excessive peak overlap! (see *.OUT)");
    Write_Formatted(Listing, "(a,i3)", " => Excessive peak overlap for pattern ", pat);
    Write_Formatted(Listing, "(a,i6,a,i6,a)", "    at the ", point, "th step there are ", m,
                    " reflections");
    Write_Formatted(Listing, "(a)", " => Solutions: ");
    quarnel::runtime::Write_Formatted_Whole(Listing, "(a,f8.3)",
                                            "    Decrease the value of *WDT* which is now ",
                                            Pattern_Block.Wdt(pat));
    Write_Formatted(Listing, "(a)", "    Perhaps the FWHM parameters give too broad peaks");
    Write_Formatted(Listing, "(a)", "    Change the starting values of FWHM parameters!");
    Write_Formatted(Listing, "(a)", "    The maximun allowed number of reflections contributing");
    Write_Formatted(Listing, "(a,i6)", "    to a single point is: ", Dimensions.MaxOVERL);
    stop(" Excessive peak overlap");
}

}  // namespace

// The result depends on the arrays as they stand at the call and nothing is stored, so the same
// function can both make the windows and test those in place.
Reflection_Window Fresh_Window(int j, int pat) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const int uni = pb.Uni(pat);
    const float wdt = pb.Wdt(pat);
    const Reflection_Code c = Decode_Reflection(ra.IREFS(j, pat));
    // The clamp keeps the phase lookups below within their arrays whatever phase number the code
    // decodes to.
    const int p = std::clamp(c.phase, 1, NPHT);
    const int code = pb.Phase_Npr(p, pat);
    const float H = ra.REFS(j, refs_column::profile::FWHM, pat),
                P = ra.REFS(j, refs_column::profile::Position, pat),
                d = ra.REFS(j, refs_column::profile::D_Spacing, pat);
    // Half-widths of the window in units of the pattern's Wdt: with Wdt = 8 and H = 0.1 the window
    // runs 0.8 to either side. Code 11 has a separate width for its high-angle half, so its window
    // may be lopsided.
    float wl = wdt * H;
    float wr = code == 11 ? wdt * ra.HALFL(j, pat) : wl;
    float z = 0.0f;
    if (uni == 0) {
        // The stored position lacks the zero shift and the sin(2theta) and cos(theta)
        // displacements, while the window is compared with the measured abscissae. The global and
        // the phase's own terms add up, and the sum moves both edges alike.
        z = Global_Value(global_slot::Zero, pat) + Phase_Value(p, phase_slot::phZero, pat) +
            (Global_Value(global_slot::SySin, pat) + Phase_Value(p, phase_slot::phSySin, pat)) *
                std::sin(P * Rad) +
            (Global_Value(global_slot::SyCos, pat) + Phase_Value(p, phase_slot::phSyCos, pat)) *
                std::cos(P * Rad / 2.0f);
    } else if (uni == 1) {
        // The position of code 10 holds its own zeros and conversion terms: the window is
        // centred on the peak itself.
        if (code != 10)
            z = Global_Value(global_slot::Zero, pat) + Instrument_Resolution.Zero_i(pat) +
                pb.Dtt2_Total(pat) * d * d;
        if (code != 7) {
            const float alpha = ra.REFS(j, refs_column::profile::Alpha, pat),
                        beta = ra.REFS(j, refs_column::profile::Beta, pat);
            // A slow exponential decay lengthens one side of the peak: alpha the low side, beta
            // the high side. With Wdt = 6, H = 10 and alpha = 0.13862944 the added term is 10, so
            // wl grows from 60 to 120. A decay that is not positive keeps the plain width and
            // avoids the division.
            if (alpha > 0.0f) wl = wdt * (H + 1.3862944f / alpha);
            if (beta > 0.0f) wr = wdt * (H + 1.3862944f / beta);
        }
    } else if (uni == 2) {
        // A zero d-spacing drops the 1/d^2 term instead of dividing by zero.
        z = Global_Value(global_slot::Zero, pat) +
            (d != 0.0f ? pb.Dtt2_Total(pat) / (d * d) : 0.0f);
    }
    // The order stays 0 unless the profile is axial-divergence at constant wavelength and the peak
    // lies at or below AsyLim. It is taken at the shifted position, with S/L and D/L each the sum
    // of the reflection's value and the phase's.
    int order = 0;
    if (uni == 0 && (code == 7 || code == 12) && pb.AsyLim(pat) >= P) {
        const float a1 = ra.SL_I(j, pat) + Phase_Value(p, phase_slot::S_L, pat),
                    a2 = ra.DL_I(j, pat) + Phase_Value(p, phase_slot::D_L, pat);
        order = Axial_Asym_Order(P + z, a1, a2, a2 < 1.0e-6f);
    }
    return {P - wl + z, P + wr + z, pb.AsyLim(pat) >= P ? 1 : 0, order};
}

// Stops at the first reflection that disagrees. The reflection count is formed as in
// Set_Contributing_Reflections, so a changed count shows up as a size mismatch before any window
// is read.
bool Windows_Fit_Peaks(int pat, float change) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const std::vector<Reflection_Window>& held = Reflection_Windows[static_cast<std::size_t>(pat)];
    int n = 0;
    for (int p = 1; p <= Phase_Flags.Nph; ++p) n += pb.Phase_Refl_Count(p, pat);
    n = std::clamp(n, 0, Dimensions.MaxREFLX);
    if (held.size() != static_cast<std::size_t>(n)) return false;
    for (int j = 1; j <= n; ++j) {
        // The windows are made with the reflections sorted by position where there are phases
        // to interleave: an order the positions left would be sorted anew.
        if (Phase_Flags.Nph > 1 && j > 1 &&
            ra.REFS(j, refs_column::profile::Position, pat) <
                ra.REFS(j - 1, refs_column::profile::Position, pat))
            return false;
        const Reflection_Window& h = held[static_cast<std::size_t>(j - 1)];
        const Reflection_Window w = Fresh_Window(j, pat);
        if (h.Asym != w.Asym || h.Asym_Order != w.Asym_Order) return false;
        // With no tolerance the edges must be equal to the last bit, which works because both
        // sides come from the same arithmetic in Fresh_Window.
        if (change == 0.0f) {
            if (h.Low != w.Low || h.High != w.High) return false;
            continue;
        }
        const float span = std::fabs(w.High - w.Low);
        // With change = 0.1 and a fresh span of 2.0, a held span of 2.15 passes and one of 2.25
        // fails. The comparison is negated so that a NaN width counts as a misfit.
        if (!(std::fabs(std::fabs(h.High - h.Low) - span) <= change * span)) return false;
    }
    return true;
}

void Set_Contributing_Reflections(int pat, int npoints) {
    auto& pb = Pattern_Block;
    auto& ra = Reflection_Arrays;
    auto& pa = Point_Arrays;
    const int maxr = Dimensions.MaxREFLX;
    npoints = std::clamp(npoints, 0, pa.KR.extent(1));
    Write_Message_Num(" Ordering reflections contributing to each point for pattern:", pat, 0.0f,
                      1);
    int n = 0;
    for (int p = 1; p <= Phase_Flags.Nph; ++p) n += pb.Phase_Refl_Count(p, pat);
    n = std::clamp(n, 0, maxr);
    // Sorting has to come before the windows: windows, first and last all refer to reflections by
    // their number in the list, and a later sort would leave them pointing at other peaks.
    if (Phase_Flags.Nph > 1) Sort_Reflections(pat, maxr, All_Phases_Code);
    std::vector<int> first(static_cast<std::size_t>(npoints) + 1, 0);
    std::vector<int> last(static_cast<std::size_t>(npoints) + 1, 0);
    if (pb.Ls3(pat) != 0) list_reflections(pat, n);

    std::vector<Reflection_Window>& windows = Reflection_Windows[static_cast<std::size_t>(pat)];
    windows.assign(static_cast<std::size_t>(n), {});
    for (int j = 1; j <= n; ++j) {
        const Reflection_Window w = Fresh_Window(j, pat);
        // Only the upper end of b is limited. With a constant step, a window wholly below the
        // pattern gives b below 1, so the loop over points does not run.
        const int a = std::clamp(point_index(pat, npoints, w.Low), 1, std::max(npoints, 1));
        const int b = std::min(point_index(pat, npoints, w.High), npoints);
        windows[static_cast<std::size_t>(j - 1)] = w;
        for (int i = a; i <= b; ++i) {
            // Reflections come in increasing number, so last is simply overwritten while first
            // keeps its earliest value. The pair is a range, not a set: if reflections 3, 4 and 5
            // cover points 10-30, 10-15 and 20-40, point 25 gets 3 to 5 although the window of 4
            // has ended.
            last[static_cast<std::size_t>(i)] = j;
            if (first[static_cast<std::size_t>(i)] == 0) first[static_cast<std::size_t>(i)] = j;
        }
    }

    // Runs after the marking so that it overrides it: first = 0 with last = 1 packs to exactly
    // MaxREFLX, the mark of an excluded point.
    const int regions = std::clamp(pb.Nex(pat), 0, IEXCL);
    for (int r = 1; r <= regions; ++r) {
        // A region that ends at or before the start of the pattern covers no point of it.
        if (pb.Thmin(pat) >= pb.Excl_High(r, pat)) continue;
        const int lo = std::max(point_index(pat, npoints, pb.Excl_Low(r, pat)), 1);
        const int hi = point_index(pat, npoints, pb.Excl_High(r, pat));
        for (int i = lo; i <= std::min(npoints, hi); ++i) {
            first[static_cast<std::size_t>(i)] = 0;
            last[static_cast<std::size_t>(i)] = 1;
        }
        // Once a region reaches the last point, later ones are not looked at, which relies on the
        // regions being in ascending order.
        if (hi >= npoints) break;
    }

    // The first point that has reflections gets a range starting at reflection 1, so reflections
    // whose windows ended before it are included there. A range of 4 to 6 becomes 1 to 6, and the
    // overlap check below then counts 6 instead of 3.
    for (int i = 1; i <= npoints; ++i) {
        const int f = first[static_cast<std::size_t>(i)];
        if (f == 0) continue;
        if (f > 1) first[static_cast<std::size_t>(i)] = 1;
        break;
    }
    for (int i = 1; i <= npoints; ++i)
        pa.KR(i, pat) =
            last[static_cast<std::size_t>(i)] * maxr + first[static_cast<std::size_t>(i)];
    // Written before the overlap check, so the point list is already out if that check stops the
    // run.
    if (pb.Ls2(pat) == 1) list_points(pat, npoints, first, last);

    for (int i = 1; i <= npoints; ++i) {
        // Counts the whole range, including reflections inside it whose own window misses the
        // point: first = 3 and last = 9 give 7.
        const int m = last[static_cast<std::size_t>(i)] - first[static_cast<std::size_t>(i)] + 1;
        if (m > Dimensions.MaxOVERL) {
            excessive_overlap(pat, i, m);
            return;
        }
    }
    // Finds the first point that is neither unreached (0) nor excluded (MaxREFLX). If there is
    // none, no calculation is possible and the checks that follow would have no reflection to look
    // at.
    int first_with = 0;
    for (int i = 1; i <= npoints && first_with == 0; ++i)
        if (pa.KR(i, pat) != 0 && pa.KR(i, pat) != maxr) first_with = i;
    if (first_with == 0) {
        stop(" NO REFLECTIONS FOUND -> Check your input data");
        return;
    }

    // This is the point whose range was lowered above, so r is reflection 1. With positions
    // ascending, if that one is already at or beyond AsyLim the correction applies to none, and a
    // numbered Asy1 of phase 1 would have nothing to act on.
    const int r = first[static_cast<std::size_t>(first_with)];
    if (pb.Uni(pat) == 0 && r >= 1 &&
        ra.REFS(r, refs_column::profile::Position, pat) >= pb.AsyLim(pat) &&
        Phase_Number(1, phase_slot::Asy1, pat) > 0) {
        quarnel::runtime::Write_Formatted(Listing, "(a)",
                                          " => Asymmetry parameters usage invalid !!");
        Write_Message(" Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
        stop(" Asymmetry parameters usage invalid !!");
        return;
    }
    for (int p = 1; p <= Phase_Flags.Nph; ++p) {
        // Both values within 1e-7 of zero while Pref2 carries a number stops the run; Pref1 = 0.9
        // with Pref2 = 0 passes. The first phase that meets the condition ends the check.
        if (std::fabs(Phase_Value(p, phase_slot::Pref1, pat)) <= 1.0e-7f &&
            std::fabs(Phase_Value(p, phase_slot::Pref2, pat)) <= 1.0e-7f &&
            Phase_Number(p, phase_slot::Pref2, pat) > 0) {
            quarnel::runtime::Write_Formatted(Listing, "(a)",
                                              " => Preferred orientation usage invalid !!");
            Write_Message(" Preferred orientation usage invalid !!");
            stop(" Preferred orientation usage invalid !!");
            return;
        }
    }
}

int profile::Point_Index_Of(int pat, int npoints, float t) {
    const auto& pb = Pattern_Block;
    // A zero step cannot be divided by, so it takes the search below even when the pattern is
    // flagged as constant-step.
    if (pb.Constant_Step(pat) != 0 && pb.Step(pat) != 0.0f) {
        // The added 1.5 makes numbering start at 1 and rounds to the nearest point: with Thmin =
        // 10, Step = 0.02 and t = 10.045, u is 3.75 and the result is point 3, at 10.04.
        const float u = (t - pb.Thmin(pat)) / pb.Step(pat) + 1.5f;
        // These limits keep the conversion to int within range. The negated form also sends a NaN
        // to 0. Results may lie outside 1 .. npoints, so callers limit them before indexing.
        if (!(u > -2.0e9f)) return 0;
        if (!(u < 2.0e9f)) return npoints + 1;
        return static_cast<int>(u);
    }
    return quarnel::Find_Bracket_Index(Abscissa_Column{pat, npoints}, npoints, t);
}

bool Asymmetry_Applies(int j, int pat, float P) {
    if (pat >= 1 && pat <= NPATT && j >= 1) {
        const auto& w = Reflection_Windows[static_cast<std::size_t>(pat)];
        // A held decision outranks P, so a peak that drifts across AsyLim keeps its treatment
        // until the windows are made again. A negative Asym holds no decision and leaves the
        // choice to P.
        if (static_cast<std::size_t>(j) <= w.size() && w[static_cast<std::size_t>(j - 1)].Asym >= 0)
            return w[static_cast<std::size_t>(j - 1)].Asym == 1;
    }
    return Pattern_Block.AsyLim(pat) >= P;
}

Reflection_Window Window_Of_Reflection(int j, int pat, float T, float left, float right) {
    if (pat >= 1 && pat <= NPATT && j >= 1) {
        const auto& w = Reflection_Windows[static_cast<std::size_t>(pat)];
        // The held window is returned unchanged; T, left and right matter only for a reflection
        // that has none.
        if (static_cast<std::size_t>(j) <= w.size()) return w[static_cast<std::size_t>(j - 1)];
    }
    return {T - left, T + right};
}

}  // namespace engine
