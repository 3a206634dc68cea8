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
    const std::ptrdiff_t slab = len[0] * len[1];
    std::complex<float>* d = map.data();
    // The negative direction's scaling rides on the first axis.
    const float scale = direction < 0 ? 1.0f / static_cast<float>(total) : 1.0f;
    auto transform = [&](const detail::FFT_Line_Set& lines, std::ptrdiff_t n, float f) {
        if (!detail::FFT_Transform_Lines(lines, static_cast<int>(n), direction, f)) {
            std::fputs("Fourier map transform: work memory could not be obtained\n", stderr);
            std::abort();
        }
    };
    // The first two axes slab by slab, while a slab stays in cache: the contiguous axis, then
    // the second, whose groups of lanes are adjacent elements.
    for (std::ptrdiff_t z = 0; z < len[2]; ++z) {
        detail::FFT_Line_Set rows;
        rows.data = d + z * slab;
        rows.outer = len[1];
        rows.outer_step = len[0];
        transform(rows, len[0], scale);
        detail::FFT_Line_Set columns;
        columns.data = d + z * slab;
        columns.inner = len[0];
        columns.inner_step = 1;
        columns.point_step = len[0];
        transform(columns, len[1], 1.0f);
    }
    detail::FFT_Line_Set third;
    third.data = d;
    third.inner = slab;
    third.inner_step = 1;
    third.point_step = slab;
    transform(third, len[2], 1.0f);
}

}  // namespace quarnel
