/*
 * Finds or checks the point group of the diffraction by comparing intensities at randomly drawn
 * points with those at their symmetry images. TST_ROT and TST_MIR draw points through
 * Subtractive_Deviate, get intensities from PNTINT and leave the verdict to Judge_Trial; GET_SYM
 * turns the verdicts into a group code, while CHK_SYM tests the group already named and turns to
 * GET_SYM when the cell contradicts it. Both run Ensure_Sampling before testing, because the tests
 * return false at once without a trial count. Generator, Max_Symmetry_Deviation and the mirror
 * flags are shared between calls.
 */
#include "stacking_symmetry.h"

#include <array>
#include <cmath>
#include <string>

#include "numerics/runtime_format.h"
#include "stacking_calculation.h"
#include "stacking_core.h"
#include "stacking_intensity.h"
#include "stacking_probabilities.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// Ring of 55 numbers with two positions that move round it together, each draw replacing the entry
// at next by its difference from the entry at lagged.
struct Subtractive_State {
    std::array<double, 56> table{};  // entries 1 .. 55
    int next = 0, lagged = 0;
    bool started = false;
};
// One sequence serves all callers, so the points a test draws depend on the draws made since the
// last restart.
Subtractive_State Generator;

constexpr std::array<const char*, 11> Group_Names{"-1",  "2/M(1)", "2/M(2)", "MMM",   "-3",   "-3M",
                                                  "4/M", "4/MMM",  "6/M",    "6/MMM", "AXIAL"};

// Strict test, within one part in a million: for 90 degrees the margin is 0.00009 degrees. It
// decides which groups are possible, while the two mirror tests of gamma below are much looser.
bool Gamma_Is(double degrees) {
    const auto& M = Stacking_Core_Data;
    const double target = degrees * M.Deg_To_Rad;
    return std::abs(M.cell_gamma - target) < target * 1.0e-6;
}

bool A_Equals_B() {
    const auto& M = Stacking_Core_Data;
    // The margin is a millionth of the mean edge: two edges near 5 may differ by 0.000005.
    return std::abs(M.cell_a - M.cell_b) <= (M.cell_a + M.cell_b) * 5.0e-7;
}

bool Mirror_Gamma_90() {
    const auto& M = Stacking_Core_Data;
    // Allows 0.045 degrees either side of 90, since this only selects the formula for the mirror
    // image.
    return std::abs(M.cell_gamma - M.Pi / 2.0) < M.Pi * 0.00025;
}

bool Mirror_Gamma_120() {
    const auto& M = Stacking_Core_Data;
    // Allows 0.06 degrees either side of 120.
    return std::abs(M.cell_gamma - M.Two_Pi / 3.0) < M.Two_Pi * 0.0005 / 3.0;
}

std::string Symbol() {
    return First_Word(Stacking_Core_Data.Point_Group_Symbol);
}

int Draw_Index(int bound, int& seed) {
    // The deviate stays below 1, so the result runs from 0 to bound inclusive; a bound of 5 gives
    // 0 to 5. Negative indices are not drawn.
    return static_cast<int>((bound + 1) * Subtractive_Deviate(seed));
}

// False when no l beyond 0.01 can be drawn: a bound of 0 (a c edge short for the wavelength)
// holds none.
bool Draw_L(int& seed, bool minimum, double& l) {
    l = Sampling_Bounds.L_Bound * Subtractive_Deviate(seed);
    // Must stand before the loop, which with a bound of 0 would draw l = 0 for ever.
    if (minimum && Sampling_Bounds.L_Bound < 1) return false;
    while (minimum && std::abs(l) <= 0.01) l = Sampling_Bounds.L_Bound * Subtractive_Deviate(seed);
    return true;
}

// Judges one trial over the intensities of a point and its images.
bool Judge_Trial(const double* I, int n) {
    // Each intensity is held against the mean of the set. For 100 and 102 the mean is 101 and both
    // lie 1 away, so a tolerance of 0.01 gives a band of 1.01 and they agree.
    double mean = 0.0;
    for (int j = 0; j < n; ++j) mean += I[j];
    mean /= n;
    double dev = 0.0;
    for (int j = 0; j < n; ++j) dev += std::abs(mean - I[j]);
    dev /= n;
    // Weak points are judged by the threshold itself, because a relative deviation of near-zero
    // intensities says nothing; they also leave Max_Symmetry_Deviation alone. Stronger points
    // raise it even when the trial fails, which is why GET_SYM restores it after a rejected test.
    double band = Intensity_Threshold;
    if (mean >= Intensity_Threshold) {
        band = Stacking_Core_Data.Symmetry_Tolerance * mean;
        Max_Symmetry_Deviation = std::max(Max_Symmetry_Deviation, dev / mean);
    }
    bool agrees = true;
    for (int j = 0; j < n; ++j) agrees = agrees && std::abs(mean - I[j]) < band;
    return agrees;
}

void Report_Point_Failure(const char* head, int h, int k, double l) {
    Write_Console(head);
    Write_Console(" " + rt::Format_Text("(a,i3,a,i3,a,f7.2)", "   at h,k,l = ", h, ",", k, ",", l));
}

std::string Tolerance_Line(const char* head, const char* best, double d) {
    // Writes the deviation as one part in so many: 0.002 gives 500, and 0.25 gives 4.0 with a
    // decimal because whole numbers are too coarse there.
    if (d > 1.0e-6 && d <= 0.1)
        return std::string(head) + rt::Format_Text("(i6)", Nearest_Int(1.0 / d));
    if (d > 0.1) return std::string(head) + rt::Format_Text("(f4.1)", 1.0 / d);
    return best;
}

void Set_Group(int code) {
    // Needs a code from 1 to 11; 0 for an unknown group would read before the table.
    std::string s = Group_Names[code - 1];
    s.resize(12, ' ');
    Stacking_Core_Data.Point_Group_Symbol = s;
}

// The tests need the random-sampling settings and the intensity flags; a model that has not
// been set up yet gets them here, so that a named group is really tested.
bool Ensure_Sampling() {
    // A trial count of 1 or more is taken as proof that the set-up has been done, and nothing is
    // repeated.
    if (Trial_Count >= 1) return true;
    if (!GET_G()) return false;
    Set_Reciprocal_Metric();
    Init_Pair_Factors();
    bool ok = true;
    Set_Pair_Flags(ok);
    if (ok) THRESH(ok);
    return ok;
}

}  // namespace

// Subtractive random number generator, returning values from 0 up to but not including 1. A
// negative seed, or the first call, rebuilds the table and sets seed to 1, so later calls with the
// same variable continue the sequence. The same negative seed always gives the same points.
double Subtractive_Deviate(int& seed) {
    constexpr double M = 4000000.0;
    constexpr double S = 1618033.0;
    auto& g = Generator;
    if (seed < 0 || !g.started) {
        g.started = true;
        double mj = std::fmod(S - std::abs(seed), M);
        if (mj < 0) mj += M;
        g.table[55] = mj;
        double mk = 1.0;
        for (int i = 1; i <= 54; ++i) {
            // 21 and 55 share no factor, so the 54 steps reach each of the entries 1 to 54 once in
            // scattered order: 21, 42, 8 and so on.
            const int ii = (21 * i) % 55;
            g.table[ii] = mk;
            mk = mj - mk;
            if (mk < 0) mk += M;
            mj = g.table[ii];
        }
        // Four rounds of mixing, since the fresh table is still too regular. The index wraps
        // within 1 to 55: entry 1 is reduced by entry 32, entry 25 by entry 1.
        for (int pass = 0; pass < 4; ++pass)
            for (int i = 1; i <= 55; ++i) {
                g.table[i] -= g.table[1 + (i + 30) % 55];
                if (g.table[i] < 0) g.table[i] += M;
            }
        g.next = 0;
        // Both positions advance before use, so the first draw takes entry 1 minus entry 32, the
        // same distance as in the mixing.
        g.lagged = 31;
        seed = 1;
    }
    if (++g.next == 56) g.next = 1;
    if (++g.lagged == 56) g.lagged = 1;
    double mj = g.table[g.next] - g.table[g.lagged];
    if (mj < 0) mj += M;
    g.table[g.next] = mj;
    // The factor is 1 / M, which brings values from 0 to M - 1 below 1.
    return mj * 2.5e-7;
}

double Two_Theta_Of(int h, int k, double l) {
    const double s = 0.5 * Stacking_Core_Data.lambda1 * std::sqrt(Q2_Of(h, k, l));
    // A point beyond the reach of the wavelength is given as 180 degrees, which also keeps asin
    // within its domain.
    return s >= 1.0 ? Stacking_Core_Data.Pi : 2.0 * std::asin(s);
}

const char* Point_Group_Name(int code) {
    if (code == Symmetry_Unknown) return "UNKNOWN";
    return code >= 1 && code <= 11 ? Group_Names[code - 1] : "";
}

// Tests an axis of the given order along l: true when all trials agree. A false result with ok
// unchanged means no such axis, or an unsupported order or missing trial count; a failed
// calculation clears ok.
bool TST_ROT(int order, int& seed, bool& ok) {
    if (order < 2 || order > 4 || Trial_Count < 1) return false;
    bool all = true;
    for (int trial = 1; trial <= Trial_Count; ++trial) {
        int h = 0, k = 0, draws = 0;
        double l = 0.0;
        do {
            if (++draws > Max_Sampling_Draws) {
                Sampling_Failure(ok);
                return false;
            }
            // The point 0, 0 is its own image under a rotation and would agree whatever the
            // symmetry.
            do {
                h = Draw_Index(Sampling_Bounds.H_Bound, seed);
                k = Draw_Index(Sampling_Bounds.K_Bound, seed);
            } while (h == 0 && k == 0);
            // Orders 2 and 4 keep l away from 0, where h, k and -h, -k are almost a Friedel pair
            // and would agree without a diad. The images of order 3 include no such pair.
            if (!Draw_L(seed, order != 3, l)) {
                Sampling_Failure(ok);
                return false;
            }
        } while (Two_Theta_Of(h, k, l) > Sampling_Angle);
        // The point and its images under the axis. For 1, 2 order 3 adds -3, 1 and 2, -3, all with
        // h^2 + hk + k^2 = 7; order 4 adds -1, -2 and -2, 1 and 2, -1.
        std::array<std::array<int, 2>, 4> points{};
        int n = 0;
        points[n++] = {h, k};
        if (order == 2) points[n++] = {-h, -k};
        if (order == 3) points[n++] = {-h - k, h}, points[n++] = {k, -h - k};
        if (order == 4) points[n++] = {-h, -k}, points[n++] = {-k, h}, points[n++] = {k, -h};
        std::array<double, 4> I{};
        for (int j = 0; j < n; ++j) {
            I[j] = PNTINT(points[j][0], points[j][1], l, ok);
            if (!ok) {
                Report_Point_Failure(" => ERROR in intensity calculation in TST_ROT", points[j][0],
                                     points[j][1], l);
                return false;
            }
        }
        // Judge_Trial stands first so that it runs even after a failed trial, and the largest
        // deviation covers all trials.
        all = Judge_Trial(I.data(), n) && all;
    }
    return all;
}

// Tests one mirror containing the l axis: 1 is the a - c plane, 2 the b - c plane, and 3 exchanges
// h and k. Results and ok are reported as in TST_ROT.
bool TST_MIR(int mirror, int& seed, bool& ok) {
    if (mirror < 1 || mirror > 3 || Trial_Count < 1) return false;
    const bool g90 = Mirror_Gamma_90();
    const bool g120 = !g90 && Mirror_Gamma_120();
    bool all = true;
    for (int trial = 1; trial <= Trial_Count; ++trial) {
        int h = 0, k = 0, draws = 0;
        double l = 0.0;
        do {
            if (++draws > Max_Sampling_Draws) {
                Sampling_Failure(ok);
                return false;
            }
            // The redraws leave out points lying on the mirror itself, k = 0, h = 0 or h = k,
            // because they are their own images and prove nothing.
            if (mirror == 1) {
                h = Draw_Index(Sampling_Bounds.H_Bound, seed);
                do k = Draw_Index(Sampling_Bounds.K_Bound, seed);
                while (k == 0);
            } else {
                k = Draw_Index(Sampling_Bounds.K_Bound, seed);
                do h = Draw_Index(Sampling_Bounds.H_Bound, seed);
                while (mirror == 2 ? h == 0 : h == k);
            }
            if (!Draw_L(seed, true, l)) {
                Sampling_Failure(ok);
                return false;
            }
        } while (Two_Theta_Of(h, k, l) > Sampling_Angle);
        bool has_image = true;
        int ih = 0, ik = 0;
        if (mirror == 3) {
            ih = k, ik = h;
        } else if (g90) {
            ih = mirror == 1 ? h : -h;
            ik = mirror == 1 ? -k : k;
        } else if (g120) {
            // On 120-degree axes a change of sign alone does not keep the length: 1, 2 goes to 3,
            // -2 for mirror 1 and to -1, 3 for mirror 2, each with h^2 + hk + k^2 = 7.
            ih = mirror == 1 ? h + k : -h;
            ik = mirror == 1 ? -k : h + k;
        } else {
            has_image = false;
        }
        std::array<double, 2> I{};
        I[0] = PNTINT(h, k, l, ok);
        if (ok && has_image) I[1] = PNTINT(ih, ik, l, ok);
        if (!ok) {
            Report_Point_Failure(" ERROR in intensity calculation in TST_MIR", h, k, l);
            return false;
        }
        all = Judge_Trial(I.data(), 2) && all;
    }
    return all;
}

// Returns the code of the highest group the tests support and writes its symbol, but leaves
// storing Symmetry_Code to the caller. A return of 0 with ok false means a failure, and the old
// symbol then stays.
int GET_SYM(bool& ok) {
    auto& M = Stacking_Core_Data;
    int seed = -1;
    Max_Symmetry_Deviation = 0.0;
    if (!Ensure_Sampling()) {
        ok = false;
        return 0;
    }
    auto axis_failed = [&](int order) {
        Write_Console(" ERROR in GET_SYM: error returned by TST_ROT");
        Write_Console(
            " " + rt::Format_Text("(a,i2,a)", "      while testing for ", order, "-fold axis."));
        return 0;
    };
    auto mirror_failed = [&](int mirror) {
        Write_Console(" ERROR in GET_SYM: error returned by TST_MIR");
        Write_Console(mirror == 1 ? "    while testing for mirror about the a - c plane"
                                  : "    while testing for mirror about the b - c plane");
        return 0;
    };
    const bool diad = TST_ROT(2, seed, ok);
    if (!ok) return axis_failed(2);
    // The deviation of a rejected element is dropped here and after each later test, so the final
    // figure describes only the symmetry that was accepted.
    if (!diad) Max_Symmetry_Deviation = 0.0;
    const bool g90 = Gamma_Is(90.0), g120 = Gamma_Is(120.0);
    int code = 0;
    // Other angles allow no more than a diad, so the mirrors are not tested and their flags keep
    // earlier values.
    if (!g90 && !g120) {
        code = diad ? 2 : 1;
    } else {
        bool triad = false, tetrad = false;
        double saved = Max_Symmetry_Deviation;
        if (A_Equals_B()) {
            if (g120) {
                triad = TST_ROT(3, seed, ok);
                if (!ok) return axis_failed(3);
                if (!triad) Max_Symmetry_Deviation = saved;
            }
            if (diad && g90 && !triad) {
                saved = Max_Symmetry_Deviation;
                tetrad = TST_ROT(4, seed, ok);
                if (!ok) return axis_failed(4);
                if (!tetrad) Max_Symmetry_Deviation = saved;
            }
        }
        // A diad and a triad on the same axis make a sixfold axis, so order 6 needs no test of its
        // own.
        const bool hexad = diad && triad;
        const std::array<bool*, 3> flags{&H_Mirror, &K_Mirror, &HK_Mirror};
        for (int mirror = 1; mirror <= 3; ++mirror) {
            saved = Max_Symmetry_Deviation;
            *flags[mirror - 1] = TST_MIR(mirror, seed, ok);
            if (!ok) return mirror_failed(mirror);
            if (!*flags[mirror - 1]) Max_Symmetry_Deviation = saved;
        }
        const bool vertical = H_Mirror || HK_Mirror;
        // Mirrors 1 and 2 disagreeing rules out the higher groups, so this comes first. Below it
        // the two are equal, and vertical stands for either kind of mirror: a diad at 90 degrees
        // with both mirrors gives 4, MMM.
        if (H_Mirror != K_Mirror)
            code = diad ? 2 : 3;
        else if (hexad)
            code = vertical ? 10 : 9;
        else if (tetrad)
            code = vertical ? 8 : 7;
        else if (triad)
            code = vertical ? 6 : 5;
        else if (diad)
            code = vertical && g90 ? 4 : 2;
        else
            code = 1;
    }
    Set_Group(code);
    (void)M;
    return code;
}

// Checks the group in Symmetry_Code, first against the cell and then by intensities. A cell that
// does not fit leads to a fresh search that replaces the code and symbol; ok is cleared only when
// a calculation or the set-up fails.
void CHK_SYM(bool& ok) {
    auto& M = Stacking_Core_Data;
    int seed = -1;
    const int code = M.Symmetry_Code;
    auto report = [&]() {
        Write_Console(" => The diffraction data fits the point group symmetry '" + Symbol() + "'");
        Write_Console(" " + Tolerance_Line("   with a tolerance of one part in ",
                                           "   with a tolerance better than one part in a million.",
                                           Max_Symmetry_Deviation));
    };
    auto fail = [&]() {
        Write_Console(" ERROR in CHK_SYM");
        ok = false;
    };
    // GET_SYM overwrites the symbol, so messages about the rejected group must be written before
    // this is called.
    auto reevaluate = [&]() {
        Write_Console(" Re-evaluating diffraction symmetry");
        Max_Symmetry_Deviation = 0.0;
        M.Symmetry_Code = GET_SYM(ok);
        if (!ok || M.Symmetry_Code == 0) return fail();
        Write_Console(" Diffraction point symmetry is found to be '" + Symbol() + "'");
        Write_Console(" " + Tolerance_Line("  with a tolerance of one part in ",
                                           "  with a tolerance better than one part in a million.",
                                           M.Symmetry_Tolerance));
    };
    auto angle_message = [&]() {
        Write_Console(" " + rt::Format_Text_Whole("(a,f7.3,a)", "The cell angle of",
                                                  M.cell_gamma * M.Rad_To_Deg, " degrees,"));
        Write_Console("  is inconsistent with point group symmetry '" + Symbol() + "'");
        reevaluate();
    };
    // Code 1 asks for nothing beyond inversion, so there is nothing to test and the fit is
    // reported as exact.
    if (code == 1) {
        Max_Symmetry_Deviation = 0.0;
        return report();
    }
    if (code >= 5 && code <= 11 && !A_Equals_B()) {
        // A cell edge of 1e4 angstrom is written whole, not as asterisks.
        Write_Console(" " + rt::Format_Text_Whole("(a,f7.3,a,f7.3,a)",
                                                  "The cell a and b dimensions, ", M.cell_a,
                                                  " Angstroms by ", M.cell_b, " Angstroms,"));
        Write_Console("    are inconsistent with point group symmetry '" + Symbol() + "'");
        return reevaluate();
    }
    // The axial case needs equal a and b only; it ends without intensity tests or a report.
    if (code == Symmetry_Axial) return;
    if (code == 4 && !Gamma_Is(90.0)) return angle_message();
    if ((code == 7 || code == 8) && !Gamma_Is(90.0)) return angle_message();
    if ((code == 5 || code == 6 || code == 9 || code == 10) && !Gamma_Is(120.0))
        return angle_message();
    if (code < 1 || code > 11) return;
    if (!Ensure_Sampling()) return fail();
    // Returns whether the calculation worked, not whether the axis was found; mir does the same
    // but keeps the verdict in its flag. A misfit shows in the tolerance that report prints, and
    // the chains below stop only on an error.
    auto rot = [&](int order) {
        TST_ROT(order, seed, ok);
        return ok;
    };
    auto mir = [&](int mirror, bool& flag) {
        flag = TST_MIR(mirror, seed, ok);
        return ok;
    };
    bool good = true;
    switch (code) {
        case 2:
            good = rot(2);
            break;
        case 3:
            good = mir(1, H_Mirror) && mir(2, K_Mirror);
            break;
        case 4:
            good = rot(2) && mir(1, H_Mirror) && mir(2, K_Mirror);
            break;
        case 5:
        case 6:
            good = rot(3) && mir(1, H_Mirror) && mir(3, HK_Mirror);
            break;
        case 7:
            good = rot(4);
            break;
        case 8:
            // One kind of vertical mirror is enough for this group, so mirror 3 is tried only when
            // mirror 1 was not found.
            good = rot(4) && mir(1, H_Mirror) && (H_Mirror || mir(3, HK_Mirror));
            break;
        case 9:
            good = rot(2) && rot(3);
            break;
        case 10:
            good = rot(2) && rot(3) && mir(1, H_Mirror) && (H_Mirror || mir(3, HK_Mirror));
            break;
        default:
            break;
    }
    if (!good) return fail();
    report();
}

}  // namespace layrex
