// Temporary stand-in for Format_Fraction_2Digit of the strings module, which has not been built
// yet; the symmetry routines call it through this header only, and it goes away when the strings
// module provides the routine.
#pragma once

#include <cstddef>
#include <string>

namespace quarnel::symmetry_detail {

// A value within Math_Tolerance of an integer as "+n" when positive, else as the plain integer;
// otherwise the sign and the first fraction p/q (p from 1 to 24, then q from 2 to 24) that
// matches the magnitude within Math_Tolerance; otherwise the signed value with four decimals.
// Left-aligned and cut at Length characters.
std::string Format_Fraction_2Digit(float Value, std::size_t Length);

}  // namespace quarnel::symmetry_detail
