// How the raw-data module's readers judge the words of their numeric fields: each word is read
// whole by the one grammar of a number of the library (numerics/strings_numbers.h), and a word
// that is none is refused naming its place, never taken in part or for 0. Only the module's
// sources include it.
#pragma once

#include <string>
#include <string_view>

#include "numerics/strings_numbers.h"

namespace quarnel::rawdata_detail {

// The refusal of a word of a real field that is no number of the grammar, or empty (the value
// then in `value`): "The word 1e in line 7 of F is not a number: " and the text, "The number NaN
// in ... is not finite: ...". `place` names the line (and the file), `text` is the line.
std::string Real_Refusal(std::string_view word, const Number_Grammar& grammar, double& value,
                         std::string_view place, std::string_view text);

// The same for an integer field: a number of the grammar that is no integer (1.5, 1e3) is "not
// an integer", one beyond 32 bits "beyond the range of an integer field", a damaged one or a word
// "not a number", NaN and Inf "not finite".
std::string Integer_Refusal(std::string_view word, const Number_Grammar& grammar, int& value,
                            std::string_view place, std::string_view text);

// "line 7", or "line 7 of F" when the file is named.
std::string Line_Place(long long line, std::string_view file);

}  // namespace quarnel::rawdata_detail
