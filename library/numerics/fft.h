// Fourier transforms of complex single-precision data.
//
// Three families with their own sign and scaling conventions:
// - the radix-2 transform of one power-of-two line: forward
//   X(k) = sum x(j) exp(-2 pi i j k / n) unscaled, inverse ("INV") scaled by 1/n;
// - two convolutions of sampled real functions built on it;
// - the mixed-radix transform of arrays of any rank and any lengths,
//   exp(-2 pi i ...) forward and exp(+2 pi i ...) inverse per transformed dimension, both
//   scaled by 1/sqrt(M), M the number of points over the transformed dimensions.
//
// The module keeps no error flag: the radix-2 routine reports a bad length through its
// optional status, the mixed-radix routines report failures through their optional status
// and the array-valued family through `FFT_Status`.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

// Status of the last array-valued mixed-radix transform (`FFT_1D_Complex` ... `FFT_7D_Complex`):
// 0, or the nonzero status of the failed `FFT_Mixed_Radix` call.
inline int FFT_Status = 0;

// Nonzero statuses of the mixed-radix routines: work memory could not be obtained, or the shape,
// the dimension list or the data size do not fit together (the data is then left untouched).
constexpr int FFT_Status_No_Memory = 1;
constexpr int FFT_Status_Bad_Arguments = 2;

// Grid of `Convolve_On_Interval`: point i (1 to Np) lies at Low + (i - 1) (High - Low) / (Np - 1).
struct Sampling_Interval {
    int Np = 0;
    float Low = 0.0f;
    float High = 0.0f;
};

// A real function of one abscissa and a parameter array, as convolved by the two convolutions.
using Convolution_Function = std::function<float(float x, const Array<float, 1>& par)>;

// Radix-2 transform in place; the length must be 2^L with L from 1 to 20. With status present a
// bad length gives status 1 and leaves the data unchanged, a good one status 0; without status a
// bad length also leaves the data unchanged.
void FFT_Radix2_InPlace(Array<std::complex<float>, 1>& data,
                        std::optional<std::string_view> mode = std::nullopt, int* status = nullptr);
Array<std::complex<float>, 1> FFT_Radix2(const Array<std::complex<float>, 1>& data,
                                         std::optional<std::string_view> mode = std::nullopt);

// Convolution of f (centred on the interval) with g on the interval's grid, normalised to unit
// integral. Np must be a power of two from 2 to 2^20; otherwise the result is Np zeros.
Array<float, 1> Convolve_On_Interval(const Convolution_Function& f, const Array<float, 1>& f_par,
                                     const Convolution_Function& g, const Array<float, 1>& g_par,
                                     const Sampling_Interval& interval);
// Convolution of two peak functions over -a..a, a = f_par(1) x width_factor, returned on n points.
Array<float, 1> Convolve_Peak_Functions(const Convolution_Function& f, const Array<float, 1>& f_par,
                                        const Convolution_Function& g, const Array<float, 1>& g_par,
                                        float width_factor, int n);

// Mixed-radix transform in place of a flat view: `count` elements, `stride` elements apart, laid
// out as an array of the given shape (first dimension varying fastest). dims lists the dimensions
// to transform (all when absent); inverse selects the positive exponent.
void FFT_Mixed_Radix(std::complex<float>* data, std::ptrdiff_t count, std::ptrdiff_t stride,
                     const Array<int, 1>& shape,
                     const std::optional<Array<int, 1>>& dims = std::nullopt,
                     std::optional<bool> inverse = std::nullopt, int* status = nullptr);

// The same over the contiguous storage of an array of any rank, read as a flat array.
template <class A>
void FFT_Mixed_Radix(A& data, const Array<int, 1>& shape,
                     const std::optional<Array<int, 1>>& dims = std::nullopt,
                     std::optional<bool> inverse = std::nullopt, int* status = nullptr) {
    FFT_Mixed_Radix(data.data(), static_cast<std::ptrdiff_t>(data.size()), 1, shape, dims, inverse,
                    status);
}

// The radix-2 transforms on plain single-precision storage, counted from 1 below.
// Complex_FFT_InPlace: N complex values (N a power of two) as 2N reals, real and imaginary parts
// alternating, replaced by X(j) = sum_k x(k) exp(direction 2 pi i j k / N), unscaled.
// Real_FFT_Packed: n reals (n a power of two, at least 2), direction 1 forward with the
// exponent exp(+2 pi i m k / n), any other value inverse. The forward spectrum is packed in
// place: entry 1 the zero-frequency term, entry 2 the term of frequency n / 2, entries 2k + 1
// and 2k + 2 the real and imaginary parts of the term of frequency k (k = 1 .. n / 2 - 1).
// Forward then inverse multiplies the data by n / 2. Too short a span leaves the data as they are.
void Complex_FFT_InPlace(std::span<float> data, int N, int direction);
void Real_FFT_Packed(std::span<float> data, int n, int direction);

namespace detail {
// Copies the array and transforms the copy with the array's own shape, status in FFT_Status.
template <class A>
A FFT_Transformed_Copy(const A& data, const std::optional<Array<int, 1>>& dims,
                       std::optional<bool> inverse) {
    A result = data;
    Array<int, 1> shape(A::rank);
    for (int d = 1; d <= A::rank; ++d) shape(d) = data.extent(d);
    FFT_Mixed_Radix(result, shape, dims, inverse, &FFT_Status);
    return result;
}
}  // namespace detail

inline Array<std::complex<float>, 1> FFT_1D_Complex(
    const Array<std::complex<float>, 1>& data,
    const std::optional<Array<int, 1>>& dims = std::nullopt,
    std::optional<bool> inverse = std::nullopt) {
    return detail::FFT_Transformed_Copy(data, dims, inverse);
}
inline Array<std::complex<float>, 2> FFT_2D_Complex(
    const Array<std::complex<float>, 2>& data,
    const std::optional<Array<int, 1>>& dims = std::nullopt,
    std::optional<bool> inverse = std::nullopt) {
    return detail::FFT_Transformed_Copy(data, dims, inverse);
}
inline Array<std::complex<float>, 3> FFT_3D_Complex(
    const Array<std::complex<float>, 3>& data,
    const std::optional<Array<int, 1>>& dims = std::nullopt,
    std::optional<bool> inverse = std::nullopt) {
    return detail::FFT_Transformed_Copy(data, dims, inverse);
}
inline Array<std::complex<float>, 4> FFT_4D_Complex(
    const Array<std::complex<float>, 4>& data,
    const std::optional<Array<int, 1>>& dims = std::nullopt,
    std::optional<bool> inverse = std::nullopt) {
    return detail::FFT_Transformed_Copy(data, dims, inverse);
}
inline Array<std::complex<float>, 5> FFT_5D_Complex(
    const Array<std::complex<float>, 5>& data,
    const std::optional<Array<int, 1>>& dims = std::nullopt,
    std::optional<bool> inverse = std::nullopt) {
    return detail::FFT_Transformed_Copy(data, dims, inverse);
}
inline Array<std::complex<float>, 6> FFT_6D_Complex(
    const Array<std::complex<float>, 6>& data,
    const std::optional<Array<int, 1>>& dims = std::nullopt,
    std::optional<bool> inverse = std::nullopt) {
    return detail::FFT_Transformed_Copy(data, dims, inverse);
}
inline Array<std::complex<float>, 7> FFT_7D_Complex(
    const Array<std::complex<float>, 7>& data,
    const std::optional<Array<int, 1>>& dims = std::nullopt,
    std::optional<bool> inverse = std::nullopt) {
    return detail::FFT_Transformed_Copy(data, dims, inverse);
}

}  // namespace quarnel
