#pragma once
// Computed figures printed in integer fields (a standard deviation in units of its last digit,
// a count of the calculated pattern, the atoms of a cell): their integer part or their nearest
// integer, without converting a figure that the integers cannot hold. Such a figure, and one
// that is not a number, becomes a value wider than the integer fields of the listings and files
// (ten digits), so that its field fills with asterisks.

#include <cmath>
#include <string>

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

// The uncertainty of a value in the parentheses after it, in units of the value's last digit (as
// Field_Integer or Field_Nearest gives it), in a field of `width` columns: the integer where the
// field holds it, and "n/a" where it does not (an uncertainty larger than the field, as a field
// of asterisks would read as a cut number, or one that is no number) and where it is negative,
// the sign of a variance that is not positive in a normal matrix that is not positive definite:
// no uncertainty is negative.
inline std::string Esd_Field(int n, int width) {
    std::string text = std::to_string(n);
    if (n < 0 || n == Field_Overflow || static_cast<int>(text.size()) > width) text = "n/a";
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace engine
