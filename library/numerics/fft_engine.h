// The transform engine under the Fourier-transform modules (fft, fft_map): lines of complex
// single-precision points, transformed in place with either sign of the exponent and a scale.
//
// Lines are taken in groups as wide as the processor's vectors (detail::Vector_Path_In_Use),
// one line per vector lane, and run through self-sorting (Stockham) passes of radix 8, 4, 2, 3,
// 5 and any odd factor up to 64 on work storage that a group fills and empties once, so the
// passes stay in cache however far apart the points of a line lie. A single long line is split
// into a matrix of lines and columns (the four-step transform); lengths with a larger prime
// factor go through Bluestein's chirp transform, padded to a length of factors 2, 3 and 5.
// Rotation factors, chirps and factor lists are kept per length and sign for each thread.
#pragma once

#include <complex>
#include <cstddef>

namespace quarnel::detail {

// count = inner x outer lines of n points: line (a, b), a < inner and b < outer, starts at
// data + a inner_step + b outer_step, and its points lie point_step elements apart.
struct FFT_Line_Set {
    std::complex<float>* data = nullptr;
    std::ptrdiff_t point_step = 1;
    std::ptrdiff_t inner = 1, inner_step = 0;
    std::ptrdiff_t outer = 1, outer_step = 0;
};

// Replaces every line x by X(k) = scale sum_j x(j) exp(sign 2 pi i j k / n), sign -1 or +1.
// Returns false, with the data untouched, when work memory could not be obtained.
bool FFT_Transform_Lines(const FFT_Line_Set& lines, int n, int sign, float scale);

}  // namespace quarnel::detail
