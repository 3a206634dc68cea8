// The transforms of interleaved complex and packed real single-precision data: the complex one
// on the library's transform engine, the split step of the real one with its twiddle factors
// advanced in double precision.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "numerics/fft.h"
#include "numerics/fft_engine.h"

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
    // The same transform as the radix-2 and mixed-radix routines, unscaled, with the sign of
    // the exponent given; interleaved pairs of floats are laid out as complex values.
    detail::FFT_Line_Set line;
    line.data = reinterpret_cast<std::complex<float>*>(data.data());
    if (!detail::FFT_Transform_Lines(line, N, direction == 1 ? 1 : -1, 1.0f)) {
        std::fputs("Fourier transform: work memory could not be obtained\n", stderr);
        std::abort();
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
