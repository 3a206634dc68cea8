#include "engine/sums/background_fourier.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/sums/fourier_filter.h"
#include "engine/sums/profile_common.h"
#include "numerics/math_predicates.h"

namespace engine {

namespace {

// First and last point of the excluded region [low, high] of pattern pat.
void region_points(int pat, int points, float low, float high, int& i1, int& i2) {
    const auto& pb = Pattern_Block;
    if (pb.Constant_Step(pat) != 0 && pb.Step(pat) != 0.0f) {
        const float first = pb.Thmin(pat), step = pb.Step(pat);
        // Limits far outside the pattern must not overflow the conversion to a point number.
        const auto point = [&](float x) {
            const double i = std::trunc((double(x) - first) / step + 1.5);
            return static_cast<int>(std::clamp(i, -1.0, double(points) + 1.0));
        };
        i1 = point(low);
        i2 = point(high);
    } else {
        const profile::Abscissa_Column t{pat, points};
        i1 = quarnel::Find_Bracket_Index(t, points, low);
        i2 = quarnel::Find_Bracket_Index(t, points, high);
    }
}

}  // namespace

void Calc_Fourier_Background(int pat, int size) {
    const auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const int points = std::clamp(pb.NPTS(pat), 0, pa.BK.extent(1));
    if (points < 1 || size < 1) return;
    std::vector<float> w(static_cast<std::size_t>(size), 0.0f);
    const int filled = std::min(points, size);
    for (int i = 1; i <= filled; ++i) w[i - 1] = pa.Y(i, pat) - pa.YC(i, pat) - pa.BK(i, pat);

    const int regions = std::clamp(pb.Nex(pat), 0, IEXCL);
    const float first = pa.TXV(1, pat);
    for (int k = 1; k <= regions; ++k) {
        if (!(first < pb.Excl_High(k, pat))) continue;
        int i1 = 0, i2 = 0;
        region_points(pat, points, pb.Excl_Low(k, pat), pb.Excl_High(k, pat), i1, i2);
        i1 = std::max(i1, 1);
        i2 = std::min(i2, points);
        if (i2 >= i1) std::fill(w.begin() + (i1 - 1), w.begin() + std::min(i2, size), 0.0f);
        if (i2 == points) break;
    }

    const float window = pb.Fourier_Filtering_Window(pat);
    Fourier_Filter(w, 2 * points, window, size);
    // The filter returns the smooth part at its own scale: adding it once takes the background
    // to the smooth part of Y - YC. Twice that, as the classic update has it, overshoots by the
    // whole residual, and the background then swings about its level from cycle to cycle.
    for (int i = 1; i <= filled; ++i) pa.BK(i, pat) += w[i - 1];
}

}  // namespace engine
