#include "engine/sums/fourier_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/io/run_io.h"

namespace engine {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The data counted from 1, as the transforms are written.
struct One_Based {
    float* p;
    float& operator()(int i) const { return p[i - 1]; }
};

// The twiddle factor w advanced by w <- w + w (cos delta - 1 + i sin delta), with cos delta - 1
// formed as -2 sin^2(delta / 2) so that small angles keep their digits.
struct Twiddle {
    double wr, wi, pr, pi;
    explicit Twiddle(double delta, double start_r = 1.0, double start_i = 0.0)
        : wr(start_r), wi(start_i) {
        const double s = std::sin(0.5 * delta);
        pr = -2.0 * s * s;
        pi = std::sin(delta);
    }
    void advance() {
        const double t = wr;
        wr = wr * pr - wi * pi + wr;
        wi = wi * pr + t * pi + wi;
    }
};

}  // namespace

void Complex_FFT(std::span<float> data, int N, int direction) {
    if (N < 1 || data.size() < 2 * static_cast<std::size_t>(N)) return;
    const One_Based d{data.data()};
    const int n = 2 * N;
    for (int i = 1, j = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(d(j), d(i));
            std::swap(d(j + 1), d(i + 1));
        }
        int m = N;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    for (int span = 2; span < n; span *= 2) {
        const int step = 2 * span;
        Twiddle w(2.0 * Pi / (direction * span));
        for (int m = 1; m < span; m += 2) {
            const auto wr = static_cast<float>(w.wr), wi = static_cast<float>(w.wi);
            for (int i = m; i <= n; i += step) {
                const int j = i + span;
                const float tr = wr * d(j) - wi * d(j + 1);
                const float ti = wr * d(j + 1) + wi * d(j);
                d(j) = d(i) - tr;
                d(j + 1) = d(i + 1) - ti;
                d(i) += tr;
                d(i + 1) += ti;
            }
            w.advance();
        }
    }
}

void Real_FFT(std::span<float> data, int n, int direction) {
    if (n < 2 || data.size() < static_cast<std::size_t>(n)) return;
    const One_Based d{data.data()};
    const int h = n / 2;
    double theta = Pi / h;
    const float c1 = 0.5f;
    float c2;
    if (direction == 1) {
        c2 = -0.5f;
        Complex_FFT(data, h, 1);
    } else {
        c2 = 0.5f;
        theta = -theta;
    }
    Twiddle w(theta);
    w.advance();  // from e^0 to e^(i theta): the loop starts at the pair i = 2
    for (int i = 2; i <= h / 2; ++i) {
        const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = n + 3 - i2, i4 = i3 + 1;
        const auto wr = static_cast<float>(w.wr), wi = static_cast<float>(w.wi);
        const float h1r = c1 * (d(i1) + d(i3)), h1i = c1 * (d(i2) - d(i4));
        const float h2r = -c2 * (d(i2) + d(i4)), h2i = c2 * (d(i1) - d(i3));
        d(i1) = h1r + wr * h2r - wi * h2i;
        d(i2) = h1i + wr * h2i + wi * h2r;
        d(i3) = h1r - wr * h2r + wi * h2i;
        d(i4) = -h1i + wr * h2i + wi * h2r;
        w.advance();
    }
    const float first = d(1);
    if (direction == 1) {
        d(1) = first + d(2);
        d(2) = first - d(2);
    } else {
        d(1) = c1 * (first + d(2));
        d(2) = c1 * (first - d(2));
        Complex_FFT(data, h, -1);
    }
}

void Fourier_Filter(std::span<float> data, int n, float window, int capacity) {
    const float low = static_cast<float>(n) + 2.0f * window;
    const double nmin = std::trunc(static_cast<double>(low));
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
