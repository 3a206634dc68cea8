// Number texts that keep a value's digits: whether a text reads back as a value, the shortest
// text that does, a layout's text that never cuts a digit the value holds, and the value(s.u.)
// text of the structure writers, which writes a value read with its digits with them.
//
// "Reads back" takes every reading of a number the suite's readers make: the nearest real, the
// run time's list reader, and the library's word reader (GETNUM, Get_Numbers_With_Sigma), which
// sums the digits and may land an ulp or two beside the nearest. So the digits a file gave come
// back as they were written (0.24866, not the 0.24866001 of the nearest real's shortest text),
// whichever reader took them in.
#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// Whether the text (an uncertainty in brackets after it left aside, a leading '+' allowed) reads
// back as exactly the value.
bool Text_Reads_As(std::string_view text, float value);
bool Text_Reads_As(std::string_view text, double value);

// The shortest text that reads back as the value: fixed point for magnitudes from 1e-5 to below
// 1e9 ("0.48775", "5.1234567", "-12"), otherwise with an exponent ("1.5e-06"); a value that is
// not finite as the run time writes it.
std::string Shortest_Number_Text(float value);
std::string Shortest_Number_Text(double value);

// The decimals and the significant digits of the shortest fixed-point text of the value.
int Shortest_Decimals(float value);
int Significant_Digits(float value);

// The value in the layout `format` (an edit descriptor such as "(f12.6)"), trimmed, where that
// reads back as the value; otherwise its shortest text: a layout never cuts a digit.
std::string Layout_Number_Text(float value, std::string_view format);
std::string Layout_Number_Text(double value, std::string_view format);

// The value in its field of the layout (its width, blanks before it), or, where the layout would
// cut it, with every digit and a blank before it: for writers of columns that a free-format
// reader takes back.
std::string Layout_Number_Field(float value, std::string_view format);

// The same for a value that may be computed (a U from a B, m/M): the layout's text unless it cuts
// a value that holds the few digits a file gives (seven significant digits at most), which is
// written with them.
std::string Written_Number_Text(float value, std::string_view format);

// The value with its standard uncertainty in units of its last decimal. A value read with its
// digits (an uncertainty of at most four significant digits, a value of no more decimals) is
// written in the shortest form that reads back as it, the uncertainty in the digits of the value
// (0.48775(25), 9.87(1), 10.233(25)); a computed one (a beta from a U, an uncertainty carried
// through a conversion) as Format_Value_Sigma rounds it, an uncertainty of one or two digits
// (0.00457(8)). A value without an uncertainty keeps that rounding (" 12.34500", a leading blank
// for a value that is not negative) where it reads back as the value or the value is computed
// (m/M: 0.04167), and is written with its digits otherwise. Never a field of asterisks.
std::string Value_Sigma_Digits(float value, float sigma);

}  // namespace quarnel
