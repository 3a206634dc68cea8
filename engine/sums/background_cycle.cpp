/*
 * Computes the background of a pattern at each of its points for one refinement cycle, from
 * coefficients held among the global parameters. Set_Background_Flags turns the pattern's
 * background kind into flags, and Calc_Cycle_Background relies on them to choose between
 * interpolation and an analytic series. That base is written into BK first; Debye-like terms and
 * scaled profiles are then added to it, and the range check comes last so that it sees the total.
 */
#include "engine/sums/background_cycle.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/data_model.h"
#include "engine/sums/background_terms.h"

namespace engine {

namespace {

constexpr float Pi = 3.14159265f;

// The last Q of the Debye-like terms, kept for the kinds of data that form none of their own.
float Last_Debye_Q = 0.0f;

float bck(int k, int n) {
    return Global_Params.Global_Param_Values(Background_Slot(k), n);
}

int points_of(int n) {
    return std::clamp(Pattern_Block.NPTS(n), 0, Point_Arrays.BK.extent(1));
}

}  // namespace

void Set_Background_Flags(int n) {
    auto& pb = Pattern_Block;
    const int nba = pb.Nba(n);
    const bool analytic = pb.Nba_Sign(n) == -1;
    pb.Bkg_Interpolated(n) = !analytic && nba >= 2;
    pb.Bkg_From_File(n) = !analytic && nba == 1;
    // Reads the interpolation flag set just above, so the order matters. A count of 12 without the
    // analytic sign sets both flags, while a count of 1 without it sets only the from-file flag.
    pb.Profile_All_Points(n) = nba == 0 ||
                               (analytic && (nba == 1 || nba == 3 || nba == 4 || nba == 5)) ||
                               pb.Bkg_Interpolated(n);
}

// Counts one extra point when the last background position does not pass Thmax: 12 points ending
// at 90 with Thmax 120 give 13. Only the position at nba is tested, so storing the extra one
// leaves the count unchanged in the next cycle.
int Bkg_Interpolation_Count(int n) {
    const int nba = std::min(Pattern_Block.Nba(n), IBACP);
    return nba >= 1 && Pattern_Block.Bkg_Pos(nba, n) <= Pattern_Block.Thmax(n) ? nba + 1 : nba;
}

// The appended end point has no coefficient of its own and takes the last height, which makes the
// final stretch flat. Points count from 1 but coefficients from 0.
float Bkg_Point_Height(int n, int k) {
    const int nba = std::min(Pattern_Block.Nba(n), IBACP);
    return bck(std::min(k, nba) - 1, n);
}

float Debye_Q(int n, float x) {
    const auto& pb = Pattern_Block;
    switch (pb.Uni(n)) {
        case 0:
            // 114.59156 is 360 / pi, so the sine is taken of half of x, with x in degrees. At x =
            // 60 and a wavelength of 1.54, Q = 4 pi * 0.5 / 1.54, about 4.08.
            Last_Debye_Q = pb.Lambda(1, n) != 0.0f
                               ? 4.0f * Pi * std::sin(x / 114.59156f) / pb.Lambda(1, n)
                               : 0.0f;
            break;
        case 1:
            Last_Debye_Q = x > 0.0f ? 2.0f * Pi * pb.Dtt1_Total(n) / x : 0.0f;
            break;
        case 2:
            Last_Debye_Q = pb.Dtt1_Total(n) != 0.0f ? 2.0f * Pi * x / pb.Dtt1_Total(n) : 0.0f;
            break;
        case 3:
            Last_Debye_Q = x;
            break;
        case 4:
            Last_Debye_Q = x / (4.0f * Pi);
            break;
        default:
            break;
    }
    return Last_Debye_Q;
}

namespace {

void interpolated_background(int n) {
    auto& pb = Pattern_Block;
    auto& BK = Point_Arrays.BK;
    const auto& X = Point_Arrays.TXV;
    const int npts = points_of(n);
    const int nba = std::min(pb.Nba(n), IBACP);
    const int c = Bkg_Leading_Points(n);
    for (int i = 1; i <= c; ++i) BK(i, n) = bck(0, n);
    const int count = Bkg_Interpolation_Count(n);
    if (count > nba) pb.Bkg_Pos(count, n) = pb.Thmax(n);
    // k only moves forward, which relies on the abscissae increasing with i. Starting at 2 keeps k
    // - 1 a valid point.
    int k = 2;
    for (int i = std::max(c, 1); i <= npts; ++i) {
        const float x = X(i, n);
        while (k < count && !(pb.Bkg_Pos(k, n) > x)) ++k;
        // Beyond the last background point the background keeps its value; a point on it
        // (the pattern's last, on the appended end point) belongs to the last interval.
        if (k > count || x > pb.Bkg_Pos(count, n)) continue;
        const float p0 = pb.Bkg_Pos(k - 1, n), p1 = pb.Bkg_Pos(k, n);
        const float h0 = Bkg_Point_Height(n, k - 1), h1 = Bkg_Point_Height(n, k);
        // Positions closer than 1.0e-4 get a zero slope instead of a division by almost nothing.
        // Heights 100 at 10 and 140 at 20 give slope 4, hence 120 at x = 15.
        const float s = std::fabs(p1 - p0) > 1.0e-4f ? (h1 - h0) / (p1 - p0) : 0.0f;
        BK(i, n) = h0 + s * (x - p0);
    }
}

float analytic_background(int n, float x) {
    const auto& pb = Pattern_Block;
    const int nba = pb.Nba(n);
    const bool analytic = pb.Nba_Sign(n) == -1;
    if (analytic && nba == 5) {
        // Uses T_k(u) = cos(k acos u), so the argument has to lie within -1 to 1. For u = 0.5 and
        // k = 2 this gives cos(120 degrees) = -0.5, equal to 2 u^2 - 1.
        const float t = std::acos(Chebyshev_Argument(n, x));
        float v = bck(0, n);
        for (int k = 1; k <= 23; ++k) v += bck(k, n) * std::cos(static_cast<float>(k) * t);
        return v;
    }
    if (analytic && nba == 4) {
        const float w = Cosine_Frequency(n);
        float v = bck(0, n);
        for (int j = 1; j <= 17; ++j)
            v += bck(j, n) * std::cos(static_cast<float>(j) * w * x * Deg_To_Rad);
        return v;
    }
    // Every remaining kind ends here, including the analytic kind 1, whose Debye-like terms the
    // caller adds afterwards.
    const Polynomial_Terms p = Polynomial_Background_Terms(n, x);
    float v = bck(0, n);
    for (int k = 1; k <= 11; ++k) v += bck(k, n) * p.term[k];
    return v;
}

}  // namespace

void Calc_Cycle_Background(int n) {
    const auto& pb = Pattern_Block;
    auto& BK = Point_Arrays.BK;
    const auto& X = Point_Arrays.TXV;
    const int npts = points_of(n);
    const int nba = pb.Nba(n);
    const bool analytic = pb.Nba_Sign(n) == -1;
    if (pb.Bkg_Interpolated(n)) {
        interpolated_background(n);
    } else {
        for (int i = 1; i <= npts; ++i) BK(i, n) = analytic_background(n, X(i, n));
    }
    if (analytic && nba == 1) {
        for (int i = 1; i <= npts; ++i) {
            const float Q = Debye_Q(n, X(i, n));
            if (!(Q > 0.0f)) continue;
            float sum = 0.0f;
            // Amplitudes sit in coefficients 12 to 17 and their distances in 18 to 23, clear of
            // the polynomial's 0 to 11.
            for (int k = 0; k <= 5; ++k) sum += bck(12 + k, n) * Sinc(Q * bck(18 + k, n));
            BK(i, n) += sum;
        }
    }
    if (pb.MORE(n) == 2 || pb.MORE(n) == 3) {
        const auto& prof = Point_Arrays.Bkg_Profiles;
        const int profiles = std::clamp(pb.Bkg_Profile_Count(n), 0, Max_Bkg_Profiles);
        // Bounding by the extents of the profile array leaves points or patterns it does not cover
        // without a contribution.
        if (prof.allocated() && n <= prof.extent(3))
            for (int i = 1; i <= std::min(npts, prof.extent(1)); ++i)
                for (int j = 1; j <= profiles; ++j) BK(i, n) += bck(276 + j, n) * prof(i, j, n);
    }
    // A refined background stays between 0 and the largest observed count.
    if (std::abs(pb.Job(n)) <= 1) {
        const float top = Run_Controls.YMAX(n);
        for (int i = 1; i <= npts; ++i)
            if (BK(i, n) < 0.0f || BK(i, n) > top) BK(i, n) = 0.0f;
    }
}

}  // namespace engine
