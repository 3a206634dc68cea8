/*
 * Checks the arguments, describes the data as sets of lines and leaves the transforms themselves
 * to `detail::FFT_Transform_Lines`. The radix-2 routine passes one contiguous line; the
 * mixed-radix routine passes one set for each listed dimension, in turn over the same storage.
 * Both convolutions sample their functions, multiply the spectra, transform back, average
 * neighbouring points and divide by the integral.
 */
#include "numerics/fft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "numerics/fft_engine.h"
#include "numerics/fixed_text.h"

namespace quarnel {

namespace {

using cf = std::complex<float>;

// Complex products written out: the library's operator* checks for infinities and NaNs on
// every call, which costs more than the butterflies themselves.
inline cf mul(cf a, cf b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Exponent L with n = 2^L, L from 1 to 20, or 0 when n is not such a power.
int radix2_exponent(int n) {
    // Starting at 1 rejects n = 1 along with zero and negative lengths.
    for (int l = 1; l <= 20; ++l)
        if (n == (1 << l)) return l;
    return 0;
}

// An absent mode, or one that does not match, means forward.
bool is_inverse_mode(const std::optional<std::string_view>& mode) {
    return mode && Same_Text(*mode, "INV");
}

// For callers with no way to report the failure: the radix-2 status covers only the length, and
// the mixed-radix status may be null.
[[noreturn]] void fatal_no_memory() {
    std::fputs("Fourier transform: work memory could not be obtained\n", stderr);
    std::abort();
}

}  // namespace

void FFT_Radix2_InPlace(Array<cf, 1>& data, std::optional<std::string_view> mode, int* status) {
    const int n = data.size();
    const int l = radix2_exponent(n);
    if (status) *status = l == 0 ? 1 : 0;
    if (l == 0) return;
    const bool inverse = is_inverse_mode(mode);
    // The defaults of the line set already describe a single line of adjacent points, so only its
    // start is filled in.
    detail::FFT_Line_Set line;
    line.data = data.data();
    if (!detail::FFT_Transform_Lines(line, n, inverse ? 1 : -1,
                                     inverse ? 1.0f / static_cast<float>(n) : 1.0f))
        fatal_no_memory();
}

Array<cf, 1> FFT_Radix2(const Array<cf, 1>& data, std::optional<std::string_view> mode) {
    // No status is passed on, so a bad length returns a plain copy of the input.
    Array<cf, 1> result = data;
    FFT_Radix2_InPlace(result, mode);
    return result;
}

namespace {

// Samples f rotated by half the grid (its middle sample first) and g in natural order,
// multiplies their transforms and returns the inverse transform of the product.
Array<cf, 1> circular_convolution(const Convolution_Function& f, const Array<float, 1>& f_par,
                                  const Convolution_Function& g, const Array<float, 1>& g_par,
                                  int np, float low, float step) {
    // Both samples are real: one transform of z = a + i b gives both spectra,
    // A(k) = (Z(k) + conj Z(-k)) / 2 and B(k) = (Z(k) - conj Z(-k)) / (2 i).
    Array<cf, 1> z(np);
    // np must be a power of two from 2 to 2^20, since the transforms below report nothing here.
    // With np = 8, sample 5 of f goes to z(1) and sample 1 to z(5).
    const int h = np / 2;
    for (int i = 1; i <= np; ++i) {
        const float x = low + static_cast<float>(i - 1) * step;
        // The two parts of an element arrive in different passes of the loop, hence the additions:
        // an assignment would wipe the part stored earlier.
        z(i <= h ? i + h : i - h) += cf(f(x, f_par), 0.0f);
        z(i) += cf(0.0f, g(x, g_par));
    }
    FFT_Radix2_InPlace(z);
    Array<cf, 1> c(np);
    for (int k = 0; k < np; ++k) {
        // The remainder maps k = 0 to itself instead of to np, one past the end.
        const cf zk = z.data()[k], zm = std::conj(z.data()[(np - k) % np]);
        const cf a = 0.5f * (zk + zm), d = zk - zm;
        // Division by 2i turns (x, y) into (y / 2, -x / 2).
        const cf b(0.5f * d.imag(), -0.5f * d.real());
        c.data()[k] = mul(a, b);
    }
    FFT_Radix2_InPlace(c, "INV");
    return c;
}

}  // namespace

Array<float, 1> Convolve_On_Interval(const Convolution_Function& f, const Array<float, 1>& f_par,
                                     const Convolution_Function& g, const Array<float, 1>& g_par,
                                     const Sampling_Interval& interval) {
    const int np = interval.Np;
    Array<float, 1> result(std::max(np, 0));
    if (radix2_exponent(np) == 0) return result;
    const float step = (interval.High - interval.Low) / static_cast<float>(np - 1);
    const Array<cf, 1> c = circular_convolution(f, f_par, g, g_par, np, interval.Low, step);
    // With an even np the centre falls between two samples, and f was rotated to the one half a
    // step above it, so c(i) belongs half a step above point i. The mean of c(i - 1) and c(i)
    // brings it back onto the point; the first has no left neighbour and keeps c(1).
    result(1) = c(1).real();
    for (int i = 2; i <= np; ++i) result(i) = 0.5f * (c(i - 1).real() + c(i).real());
    float sum = 0.0f;
    for (int i = 1; i <= np; ++i) sum += result(i);
    // A convolution with zero integral cannot be normalised; it is returned as it came.
    const float integral = step * sum;
    if (integral != 0.0f)
        for (int i = 1; i <= np; ++i) result(i) /= integral;
    return result;
}

Array<float, 1> Convolve_Peak_Functions(const Convolution_Function& f, const Array<float, 1>& f_par,
                                        const Convolution_Function& g, const Array<float, 1>& g_par,
                                        float width_factor, int n) {
    Array<float, 1> result(std::max(n, 0));
    if (n <= 0 || f_par.empty()) return result;
    const float a = f_par.data()[0] * width_factor;
    // The least power of two not below n, from 2 up to 2^20: n = 5 gives 8. A larger n is
    // interpolated from 2^20 points.
    int m = 2;
    for (int k = 1; k < 20 && m < n; ++k) m *= 2;
    const float s = 2.0f * a / static_cast<float>(m - 1);
    const Array<cf, 1> c = circular_convolution(f, f_par, g, g_par, m, -a, s);
    Array<float, 1> amp(m);  // real parts of the averaged points
    amp(1) = c(1).real();
    for (int k = 1; k <= m - 1; ++k) amp(k + 1) = 0.5f * (c(k).real() + c(k + 1).real());
    float sum = 0.0f;
    for (int k = 1; k <= m; ++k) sum += amp(k);
    const float norm = s * sum;
    if (norm != 0.0f)
        for (int k = 1; k <= m; ++k) amp(k) /= norm;
    if (n == m) {
        for (int k = 1; k <= m; ++k) result(k) = amp(k);
        return result;
    }
    auto grid = [&](int k) { return -a + static_cast<float>(k - 1) * s; };
    // Set directly, which also covers n = 1: the loop below is then empty and never divides by n -
    // 1 = 0.
    result(n) = amp(m);
    // A negative a makes the grid descend; dir turns the comparison round so that the search still
    // advances.
    const float dir = s < 0.0f ? -1.0f : 1.0f;
    // k is kept between points because x moves one way only. With a = 3, m = 4 and n = 3 the grid
    // is -3, -1, 1, 3; the middle x = 0 stops at k = 2 with t = 0.5.
    int k = 1;
    for (int q = 0; q <= n - 2; ++q) {
        const float x = -a + static_cast<float>(q) * 2.0f * a / static_cast<float>(n - 1);
        while (k < m - 1 && (x - grid(k + 1)) * dir > 0.0f) ++k;
        const float x0 = grid(k), x1 = grid(k + 1);
        // When a is 0 all grid points coincide, and t = 0 avoids 0 / 0.
        const float t = x1 != x0 ? (x - x0) / (x1 - x0) : 0.0f;
        result(q + 1) = amp(k) + (amp(k + 1) - amp(k)) * t;
    }
    return result;
}

void FFT_Mixed_Radix(cf* data, std::ptrdiff_t count, std::ptrdiff_t stride,
                     const Array<int, 1>& shape, const std::optional<Array<int, 1>>& dims,
                     std::optional<bool> inverse, int* status) {
    const int rank = shape.size();
    std::vector<int> list;
    if (dims) {
        // Entries beyond the rank are ignored; a present but empty list transforms nothing.
        for (int k = 0; k < std::min(dims->size(), rank); ++k) list.push_back(dims->data()[k]);
    } else {
        for (int d = 1; d <= rank; ++d) list.push_back(d);
    }
    const int* sh = shape.data();
    std::ptrdiff_t ntotal = 1;
    bool bad = false;
    // The limit is tested before multiplying, so the product cannot overflow. A zero extent does
    // not end the loop, so a negative one after it is still found.
    for (int d = 0; d < rank && !bad; ++d) {
        if (sh[d] < 0)
            bad = true;
        else if (sh[d] == 0)
            ntotal = 0;
        else if (ntotal > 0 && ntotal > PTRDIFF_MAX / sh[d])
            bad = true;
        else
            ntotal *= sh[d];
    }
    for (int d : list)
        if (d < 1 || d > rank) bad = true;
    if (!bad && ntotal > count) bad = true;
    if (bad) {
        if (status) *status = FFT_Status_Bad_Arguments;
        return;
    }
    if (status) *status = 0;
    // Leaving here keeps a zero extent out of the division for the scale.
    if (ntotal == 0) return;
    double mcount = 1.0;
    // A dimension listed twice is transformed twice and counts twice here.
    for (int d : list) mcount *= sh[d - 1];
    const float scale = std::sqrt(1.0f / static_cast<float>(mcount));
    // The scaling rides on the first transformed dimension, which writes every element.
    bool scaled = false;
    auto scale_all = [&] {
        for (std::ptrdiff_t i = 0; i < ntotal; ++i) data[i * stride] *= scale;
        scaled = true;
    };
    const int sign = inverse.value_or(false) ? 1 : -1;
    for (int d : list) {
        const int n = sh[d - 1];
        if (n < 2) continue;
        // For shape (2, 3, 4), stride 1 and d = 2, nspan is 6: inner = 2, point_step = 2, outer =
        // 4 and outer_step = 6, that is 8 lines of 3 points.
        std::ptrdiff_t nspan = 1;
        for (int e = 0; e < d; ++e) nspan *= sh[e];
        detail::FFT_Line_Set lines;
        lines.data = data;
        lines.inner = nspan / n;
        lines.inner_step = stride;
        lines.point_step = stride * lines.inner;
        lines.outer = ntotal / nspan;
        lines.outer_step = lines.point_step * n;
        if (!detail::FFT_Transform_Lines(lines, n, sign, scaled ? 1.0f : scale)) {
            if (!status) fatal_no_memory();
            // The failed call wrote nothing, so dimensions already done stay transformed, and the
            // scale is still applied exactly once.
            if (!scaled) scale_all();
            *status = FFT_Status_No_Memory;
            return;
        }
        scaled = true;
    }
    if (!scaled && scale != 1.0f) scale_all();
}

}  // namespace quarnel
