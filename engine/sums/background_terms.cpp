/*
 * Evaluates the building blocks of the background models at one abscissa, from the pattern's
 * limits, step and origin and, for a file background, from the curve in BK. The functions write no
 * shared state, so they can be called in any order once the pattern data are set.
 */
#include "engine/sums/background_terms.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/data_model.h"
#include "engine/sums/profile_common.h"
#include "numerics/math_predicates.h"

namespace engine {

float Sinc(float x) {
    // Near 0 the series replaces the quotient, which is undefined at 0 itself.
    return std::fabs(x) > 1.0e-4f ? std::sin(x) / x : 1.0f - x * x / 6.0f;
}

float Chebyshev_Argument(int n, float x) {
    const float lo = Pattern_Block.Thmin(n), hi = Pattern_Block.Thmax(n);
    if (hi == lo) return 0.0f;
    // With limits 10 and 110, x = 85 gives 25 * 2 / 100 = 0.5. The clamp keeps the arc cosine
    // taken of it defined.
    return std::clamp((x - 0.5f * (lo + hi)) * 2.0f / (hi - lo), -1.0f, 1.0f);
}

float Cosine_Frequency(int n) {
    const float top = Pattern_Block.Thmax(n);
    // For Uni 1 this makes the first cosine run through 180 degrees at Thmax.
    return Pattern_Block.Uni(n) == 1 && top != 0.0f ? 180.0f / top : 1.0f;
}

Polynomial_Terms Polynomial_Background_Terms(int n, float x, int powers, bool inverse) {
    Polynomial_Terms p;
    x = std::max(x, 0.1f);
    const float origin = Pattern_Block.Bkpos(n);
    // Without an origin the powers have no value; the inverse terms still do.
    const float t = origin != 0.0f ? x / origin - 1.0f : 0.0f;
    float power = 1.0f;
    for (int k = 1; k <= std::min(powers, 8); ++k) p.term[k] = power *= t;
    if (!inverse) return p;
    const float inv = 1.0f / x;
    p.term[9] = inv;
    p.term[10] = inv * inv;
    p.term[11] = inv * inv * inv;
    return p;
}

int Bkg_Leading_Points(int n) {
    const auto& pb = Pattern_Block;
    const int npts = std::clamp(Pattern_Block.NPTS(n), 0, Point_Arrays.BK.extent(1));
    const float first = pb.Bkg_Pos(1, n);
    if (first < pb.Thmin(n) || npts < 1) return 0;
    int c;
    if (pb.Constant_Step(n) && pb.Step(n) != 0.0f) {
        // Rounds to the nearest point: from 10 in steps of 0.5, a position of 12 gives 5.5, hence
        // point 5.
        const float u = (first - pb.Thmin(n)) / pb.Step(n) + 1.5f;
        c = u < static_cast<float>(npts) ? static_cast<int>(u) : npts;
    } else {
        c = quarnel::Find_Bracket_Index(profile::Abscissa_Column{n, npts}, npts, first);
    }
    return std::clamp(c, 1, npts);
}

File_Background_Place File_Background_At(int i, int n) {
    const auto& pb = Pattern_Block;
    const auto& BK = Point_Arrays.BK;
    const auto& X = Point_Arrays.TXV;
    const auto bck = [n](int k) {
        return Global_Params.Global_Param_Values(Background_Slot(k), n);
    };
    const int npts = std::clamp(pb.NPTS(n), 1, BK.extent(1));
    if (npts < 2) return {BK(1, n), 0.0f};
    const float x = X(i, n);
    const float xs = (1.0f + bck(2)) * x + bck(3);
    const float lo = pb.Thmin(n);
    // u is the fractional point index of the shifted abscissa, du its derivative by it.
    float u = 1.0f, du = 0.0f;
    if (pb.Constant_Step(n)) {
        if (pb.Step(n) != 0.0f) du = 1.0f / pb.Step(n);
        u = 1.0f + (xs - lo) * du;
    } else if (i > 1 && x != lo) {
        // Uses the mean step from Thmin to this point, so without a shift u is exactly i up to
        // rounding.
        du = static_cast<float>(i - 1) / (x - lo);
        u = 1.0f + (xs - lo) * du;
    }
    if (!std::isfinite(u)) u = 1.0f, du = 0.0f;
    // Keeps j + 1 within the curve. As u itself is not limited, a shifted abscissa outside the
    // pattern extrapolates the end interval.
    const int j = std::clamp(static_cast<int>(std::clamp(u, -1.0f, 1.0e9f)), 1, npts - 1);
    const float step = BK(j + 1, n) - BK(j, n);
    return {BK(j, n) + step * (u - static_cast<float>(j)), step * du};
}

}  // namespace engine
