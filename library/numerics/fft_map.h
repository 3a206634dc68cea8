// Three-dimensional transform of density maps, with power-of-two lengths along each axis.
//
// With x and h counted from 0 along each axis (from the first element of the array, whatever
// its lower bounds):
// - direction +1: A(h) = sum over x of a(x) exp(+2 pi i (h1 x1/L1 + h2 x2/L2 + h3 x3/L3));
// - direction -1: A(h) = 1/(L1 L2 L3) sum over x of a(x) exp(-2 pi i (...)).
// A transform with +1 followed by one with -1 returns the map.
#pragma once

#include <complex>

#include "numerics/array.h"

namespace quarnel {

// Transforms the map in place. error: 0 on success; 1 when a length is not 2^j with j from 3 to
// 20; 2 when the direction is not -1, 0 or +1. On an error the map is left unchanged; direction 0
// checks the lengths and leaves the map unchanged.
void FFT_3D_Map(Array<std::complex<float>, 3>& map, int direction, int& error);

}  // namespace quarnel
