#include "numerics/math_splines.h"

#include <cstddef>
#include <vector>

namespace quarnel::detail {

void Smooth_Passes(std::vector<float>& c, int passes) {
    const std::size_t n = c.size();
    std::vector<float> t(n);
    for (int pass = 1; pass <= passes; ++pass) {
        // Every new value is formed from the old curve; the centre point has weight 0, and each
        // divisor is the sum of the weights used.
        t[0] = (10.0f * c[1] + 5.0f * c[2] + c[3]) * 0.0625f;
        t[1] = (10.0f * (c[0] + c[2]) + 5.0f * c[3] + c[4]) / 26.0f;
        t[2] = (10.0f * (c[1] + c[3]) + 5.0f * (c[0] + c[4]) + c[5]) / 31.0f;
        for (std::size_t j = 3; j + 3 < n; ++j)
            t[j] = (10.0f * (c[j - 1] + c[j + 1]) + 5.0f * (c[j - 2] + c[j + 2]) + c[j - 3] +
                    c[j + 3]) *
                   0.03125f;
        t[n - 3] =
            (10.0f * (c[n - 2] + c[n - 4]) + 5.0f * (c[n - 1] + c[n - 5]) + c[n - 6]) / 31.0f;
        t[n - 2] = (10.0f * (c[n - 1] + c[n - 3]) + 5.0f * c[n - 4] + c[n - 5]) / 26.0f;
        t[n - 1] = (10.0f * c[n - 2] + 5.0f * c[n - 3] + c[n - 4]) * 0.0625f;
        c.swap(t);
    }
}

}  // namespace quarnel::detail
