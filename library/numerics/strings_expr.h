// Small algebraic texts of crystallography: coefficients such as -1/4, linear expressions over
// three letters such as x-y+1/2, matrices written as three expressions such as a+b,-a+b,c, and
// setting transformations such as (a-b,a+b,c;1/2,0,0).
//
// Row i of a matrix holds the coefficients of the i-th expression: element (i, j) is the
// coefficient of letter j, so a setting's row i gives its i-th new basis vector in terms of the
// old ones. Failures are reported through the strings module's error state.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

// A blank text gives 1, a lone "+" 1 and "-" -1; otherwise a real number or a fraction p/q.
// A text that is not a number, or a zero denominator, gives 0 and
// " The provided symbol is illegal: " followed by the offending text.
void Read_Coefficient(std::string_view text, float& value);

// Coefficients of the three letters (compared case-sensitively) in an expression of at most
// three terms; constant terms are skipped. A letter in two terms, or more than three terms,
// gives " The provided symbol is illegal: " followed by the expression.
void Parse_Linear_Expression(std::string_view expression, Vec3& coefficients,
                             const std::array<char, 3>& letters);

// The matrix of three expressions separated by commas; blanks anywhere make no difference.
void Parse_Matrix_Symbol(std::string_view symbol, Mat3& matrix, const std::array<char, 3>& letters);

// Matrix and origin shift of a setting written as matrix part and origin part around a
// separator, in either order, optionally in brackets, in any letter case. The optional text
// holds the three letters and the separator (a, b, c and ";" by default).
void Parse_Setting_Transformation(std::string_view text, Mat3& matrix, Vec3& origin,
                                  std::optional<std::string_view> letters_and_separator = {});

}  // namespace quarnel
