/*
 * Smooths a row of equally spaced values in place by going to the frequency domain, damping there
 * and coming back. The tail is filled with zeros first, so that the transform works on a power of
 * two. The 1/h in the factors undoes the gain of the forward and inverse pair.
 */
#include "engine/sums/fourier_filter.h"

#include <algorithm>
#include <cmath>

#include "engine/io/run_io.h"
#include "numerics/fft.h"

namespace engine {

namespace {

// The data counted from 1, as the filter is written.
struct One_Based {
    float* p;
    float& operator()(int i) const { return p[i - 1]; }
};

}  // namespace

void Fourier_Filter(std::span<float> data, int n, float window, int capacity) {
    const float low = static_cast<float>(n) + 2.0f * window;
    const double nmin = std::trunc(static_cast<double>(low));
    // With n = 100 and window = 10 the bound is 120, and m doubles from 2 up to 128.
    long long m = 2;
    while (static_cast<double>(m) < nmin) m *= 2;
    const long long room = std::min<long long>(capacity, static_cast<long long>(data.size()));
    if (m > room) {
        Show_Stop_Warning(" => Too many points for Fourier filtering!", 1);
        return;
    }
    const int M = static_cast<int>(m), h = M / 2;
    const float c = (window / static_cast<float>(M)) * (window / static_cast<float>(M));
    if (M > n) std::fill(data.begin() + std::max(n, 0), data.begin() + M, 0.0f);
    Real_FFT(data, M, 1);
    const One_Based d{data.data()};
    const float inv_h = 1.0f / static_cast<float>(h);
    d(1) *= inv_h;
    d(2) *= std::max(0.0f, (1.0f - 0.25f * window * window) * inv_h);
    float factor = 1.0f;
    for (int j = 1; j < h; ++j) {
        // The damping only falls as j grows, so once it has reached zero the remaining terms are
        // cleared without computing it.
        if (factor > 1.0e-8f) {
            factor =
                std::max(0.0f, (1.0f - c * static_cast<float>(j) * static_cast<float>(j)) * inv_h);
            d(2 * j + 1) *= factor;
            d(2 * j + 2) *= factor;
        } else {
            d(2 * j + 1) = d(2 * j + 2) = 0.0f;
        }
    }
    Real_FFT(data, M, -1);
}

}  // namespace engine
