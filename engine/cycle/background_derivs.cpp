/*
 * Works out how much the background at one point changes with each of its coefficients and passes
 * every term to Add_Derivative. Add_Background_Derivatives chooses between the interpolated and
 * the analytic form, then adds the terms of a background file and of extra profiles where the
 * pattern has them. The interpolated form remembers its interval per pattern in Walks, so calls
 * for one pattern must follow the order of its points and must not overlap.
 */
#include "engine/cycle/background_derivs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/cycle/background_cycle.h"
#include "engine/cycle/background_terms.h"
#include "engine/cycle/profile_common.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace {

using profile::Add_Derivative;

// Where the point walk of each pattern stands in its interpolated background: the first point
// that is interpolated, the number of background points with the end point, the interval
// (first k with a position beyond the point) and the last point seen.
struct Interpolation_Walk {
    int leading = 0, count = 0, k = 2, last_point = 0;
};
std::array<Interpolation_Walk, NPATT + 1> Walks{};

// k counts from global slot 14, the first background coefficient.
void add_bck(int k, float t, int n, int refined) {
    Add_Derivative(profile::Global_Number(14 + k, n), t, refined);
}

void interpolated(int i, int n, float x, int refined) {
    const auto& pb = Pattern_Block;
    Interpolation_Walk& w = Walks[n];
    // A point number that does not increase starts the walk afresh, since the interval only moves
    // forward.
    if (i <= w.last_point || w.last_point == 0) {
        w.leading = Bkg_Leading_Points(n);
        w.count = Bkg_Interpolation_Count(n);
        w.k = 2;
    }
    w.last_point = i;
    if (i < w.leading) {
        add_bck(0, 1.0f, n, refined);
        return;
    }
    while (w.k < w.count && !(pb.Bkg_Pos(w.k, n) > x)) ++w.k;
    if (w.k > w.count || x > pb.Bkg_Pos(w.count, n)) return;
    const float p0 = pb.Bkg_Pos(w.k - 1, n), p1 = pb.Bkg_Pos(w.k, n);
    // Linear weights: x = 12.5 between 10 and 20 gives t = 0.25, so 0.75 and 0.25. Coinciding
    // positions would divide by zero and give t = 0.
    const float t = std::fabs(p1 - p0) > 1.0e-4f ? (x - p0) / (p1 - p0) : 0.0f;
    // The end point copies the height of the last background point.
    const int nba = std::min(pb.Nba(n), IBACP);
    // With Nba 5 and w.k 6 both weights go to point 5 and sum to 1.
    add_bck(std::min(w.k - 1, nba) - 1, 1.0f - t, n, refined);
    add_bck(std::min(w.k, nba) - 1, t, n, refined);
}

void analytic(int n, float x, int refined) {
    const auto& pb = Pattern_Block;
    const int nba = pb.Nba(n);
    const bool is_analytic = pb.Nba_Sign(n) == -1;
    add_bck(0, 1.0f, n, refined);
    if (is_analytic && nba == 4) {
        const float w = Cosine_Frequency(n);
        for (int j = 1; j <= 17; ++j)
            add_bck(j, std::cos(static_cast<float>(j) * w * x * Deg_To_Rad), n, refined);
        return;
    }
    if (is_analytic && nba == 5) {
        const float t = std::acos(Chebyshev_Argument(n, x));
        for (int k = 1; k <= 23; ++k) add_bck(k, std::cos(static_cast<float>(k) * t), n, refined);
        return;
    }
    const Polynomial_Terms p = Polynomial_Background_Terms(n, x);
    for (int k = 1; k <= 11; ++k) add_bck(k, p.term[k], n, refined);
    if (!(is_analytic && nba == 1)) return;
    const float Q = Debye_Q(n, x);
    if (!(Q > 0.0f)) return;
    // Six terms A sinc(Q r): the amplitudes sit in slots 26 to 31 and the distances in 32 to 37,
    // which add_bck reaches as 12 + k and 18 + k. Near y = 0 the slope uses its series limit -y /
    // 3.
    for (int k = 0; k <= 5; ++k) {
        const float A = profile::Global_Value(26 + k, n);
        const float r = profile::Global_Value(32 + k, n);
        const float y = Q * r;
        add_bck(12 + k, Sinc(y), n, refined);
        // d sinc(Q r)/dr = Q (y cos y - sin y)/y^2, 0 at y = 0.
        const float ds =
            std::fabs(y) > 1.0e-4f ? (y * std::cos(y) - std::sin(y)) / (y * y) : -y / 3.0f;
        add_bck(18 + k, A * Q * ds, n, refined);
    }
}

}  // namespace

void Add_Background_Derivatives(int i, int n, float x, int refined) {
    const auto& pb = Pattern_Block;
    if (refined <= 0) return;
    if (pb.Profile_All_Points(n)) {
        if (pb.Bkg_Interpolated(n))
            interpolated(i, n, x, refined);
        else
            analytic(n, x, refined);
    }
    if (pb.Bkg_From_File(n)) {
        const File_Background_Place f = File_Background_At(i, n);
        const float scale = profile::Global_Value(14, n);
        add_bck(0, f.value, n, refined);
        add_bck(1, 1.0f, n, refined);
        add_bck(2, scale * f.slope * x, n, refined);
        add_bck(3, scale * f.slope, n, refined);
    }
    if (pb.MORE(n) == 2 || pb.MORE(n) == 3) {
        const auto& prof = Point_Arrays.Bkg_Profiles;
        const int profiles = std::clamp(pb.Bkg_Profile_Count(n), 0, Max_Bkg_Profiles);
        // Each profile enters linearly, so its derivative is its own value at the point.
        if (prof.allocated() && n <= prof.extent(3) && i <= prof.extent(1))
            for (int j = 1; j <= profiles; ++j) add_bck(276 + j, prof(i, j, n), n, refined);
    }
}

}  // namespace engine
