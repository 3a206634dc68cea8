// The radix-2 transforms of interleaved complex and packed real single-precision data, with
// their twiddle factors advanced in double precision.
#include <cmath>
#include <span>
#include <utility>

#include "numerics/fft.h"

namespace quarnel {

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

void Complex_FFT_InPlace(std::span<float> data, int N, int direction) {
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

void Real_FFT_Packed(std::span<float> data, int n, int direction) {
    if (n < 2 || data.size() < static_cast<std::size_t>(n)) return;
    const One_Based d{data.data()};
    const int h = n / 2;
    double theta = Pi / h;
    const float c1 = 0.5f;
    float c2;
    if (direction == 1) {
        c2 = -0.5f;
        Complex_FFT_InPlace(data, h, 1);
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
        Complex_FFT_InPlace(data, h, -1);
    }
}

}  // namespace quarnel
