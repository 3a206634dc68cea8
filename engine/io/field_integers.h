#pragma once
// Computed figures printed in integer fields (a standard deviation in units of its last digit,
// a count of the calculated pattern, the atoms of a cell): their integer part or their nearest
// integer, without converting a figure that the integers cannot hold. Such a figure, and one
// that is not a number, becomes a value wider than the integer fields of the listings and files
// (ten digits), so that its field fills with asterisks.

#include <cmath>

namespace engine {

inline constexpr int Field_Overflow = 2000000000;

// Truncated towards zero.
inline int Field_Integer(double x) {
    if (!(std::fabs(x) < Field_Overflow)) return x < 0.0 ? -Field_Overflow : Field_Overflow;
    return static_cast<int>(x);
}

// The nearest integer, halves away from zero.
inline int Field_Nearest(double x) {
    if (!(std::fabs(x) < Field_Overflow)) return x < 0.0 ? -Field_Overflow : Field_Overflow;
    return static_cast<int>(std::lround(x));
}

}  // namespace engine
