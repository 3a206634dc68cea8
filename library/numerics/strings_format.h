// Number formatting of the strings module: values with standard uncertainties, fractions,
// reals fitted to a width, and the width of a numeric format.
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

// x in a field of w columns with as many decimals as fit (F form), or in exponent form when
// the integer part does not fit; "NaN" and "INF" right-adjusted for those values.
std::string Format_Real_Fitted(float x, int w);

// x as a signed fraction with numerator 1-9 and denominator 2-9 ("+1/2", "-3/4"), as a signed
// integer ("+2", "0"), else as a decimal ("+0.100", "-0.1000"). The text is cut at
// `text_length` characters.
void Format_Fraction_1Digit(float x, std::string& text, int text_length = 80);
// The same with numerators and denominators up to 24 ("+5/12").
void Format_Fraction_2Digit(float x, std::string& text, int text_length = 80);

// The vector as "(1/2,0,-1/4)", components formatted as by the scalar routines without plus
// signs.
void Format_Fraction_Vector_1Digit(const Vec<float, 3>& v, std::string& text,
                                   int text_length = 132);
void Format_Fraction_Vector_2Digit(const Vec<float, 3>& v, std::string& text,
                                   int text_length = 132);

// The value with its standard uncertainty in units of its last decimal, " 12.345(6)", or the
// value alone when |sigma| < 1.0e-7. A value that is not negative gets a leading blank. The
// text holds at most `text_length` characters.
void Format_Value_Sigma(float value, float sigma, std::string& text, int text_length = 20);

// The number of columns a simple numeric format describes: "(3f10.4,2x,i5)" gives 37. A format
// describing no columns gives 0 and raises the strings module's error.
void NumCol_from_NumFmt(std::string_view format, int& n);

}  // namespace quarnel
