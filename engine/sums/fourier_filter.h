#pragma once
// Low-pass filtering of equally spaced values by Fourier transform, with the radix-2 real and
// complex transforms it is built on.
//
// Packed spectrum of m real values (m a power of two, h = m / 2): entry 1 holds the
// zero-frequency term, entry 2 the term of frequency h, entries 2j + 1 and 2j + 2 the real and
// imaginary parts of the term of frequency j (j = 1 .. h - 1). Complex arrays hold N values as
// 2N reals, real and imaginary parts alternating. Entries are counted from 1 as in the
// descriptions below; the spans hold them from index 0.

#include <span>

#include "numerics/fft.h"

namespace engine {

// Replaces data(1 .. n) by its low-pass filtered version: the data are padded with zeros to m,
// the first power of two not below n + 2 window, and every frequency j is damped by
// max(0, 1 - (window j / m)^2). Entries n + 1 .. m are overwritten. When m exceeds `capacity`
// (or the span) the run stops with " => Too many points for Fourier filtering!" and nothing is
// filtered.
void Fourier_Filter(std::span<float> data, int n, float window, int capacity);

// The radix-2 transform of n reals (n a power of two) in packed form: direction 1 forward,
// any other value inverse. Forward then inverse multiplies the data by n / 2.
inline void Real_FFT(std::span<float> data, int n, int direction) {
    quarnel::Real_FFT_Packed(data, n, direction);
}

// The in-place radix-2 transform of N complex values (N a power of two):
// X(j) = sum_k x(k) exp(direction 2 pi i j k / N), unscaled.
inline void Complex_FFT(std::span<float> data, int N, int direction) {
    quarnel::Complex_FFT_InPlace(data, N, direction);
}

}  // namespace engine
