#include "numerics/fft_map.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "numerics/fft_engine.h"

namespace quarnel {

namespace {

// Exponent j with n = 2^j, j from 3 to 20, or 0.
int map_exponent(int n) {
    for (int j = 3; j <= 20; ++j)
        if (n == (1 << j)) return j;
    return 0;
}

}  // namespace

void FFT_3D_Map(Array<std::complex<float>, 3>& map, int direction, int& error) {
    std::ptrdiff_t len[3];
    for (int a = 0; a < 3; ++a) {
        len[a] = map.extent(a + 1);
        if (map_exponent(map.extent(a + 1)) == 0) {
            error = 1;
            return;
        }
    }
    if (direction < -1 || direction > 1) {
        error = 2;
        return;
    }
    error = 0;
    if (direction == 0) return;
    const std::ptrdiff_t total = map.size();
    // The contiguous axis first, then the other two, whose groups of lanes are adjacent
    // elements; the scaling of the negative direction rides on the first axis.
    float scale = direction < 0 ? 1.0f / static_cast<float>(total) : 1.0f;
    std::ptrdiff_t inner = 1;
    for (int a = 0; a < 3; ++a) {
        detail::FFT_Line_Set lines;
        lines.data = map.data();
        lines.inner = inner;
        lines.inner_step = 1;
        lines.point_step = inner;
        lines.outer = total / (inner * len[a]);
        lines.outer_step = inner * len[a];
        if (!detail::FFT_Transform_Lines(lines, static_cast<int>(len[a]), direction, scale)) {
            std::fputs("Fourier map transform: work memory could not be obtained\n", stderr);
            std::abort();
        }
        scale = 1.0f;
        inner *= len[a];
    }
}

}  // namespace quarnel
