#pragma once
// The numbers the workbench reads from a text of its own (a line of a file it reads itself, a
// row or field typed in a dialog) by the library's grammar of a number: each read whole, none
// taken in part, a word that is none refused for what it is.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/strings_numbers.h"

namespace tervisk {

// A word of a text that is no number where one stands, and what the grammar says of it.
struct Refused_Number {
    std::string word;
    quarnel::Number_Verdict verdict = quarnel::Number_Verdict::Number;
    bool integer = false;
    explicit operator bool() const { return verdict != quarnel::Number_Verdict::Number; }
};

// The word judged by the grammar: nothing refused when it is a number the field holds.
Refused_Number Judge_Number(std::string_view word, const quarnel::Number_Grammar& grammar = {});

// The numbers of a free-format text, as the run time's list reader cuts it (blanks, tabs or
// commas between the values, r*v repeating v, a "/" ending the list), every value a number read
// whole. The first value that is none, a null value (a comma after a comma), a quoted text or a
// zero repeat count is refused, and so is a number written with a decimal comma among numbers
// that blanks separate (the list would take 1,5 for two), or one that makes more numbers than
// `most` (1,5 typed for one number); `values` then holds the numbers before it. At most `most`
// values are kept: one more stands for any further ones.
Refused_Number Text_Numbers(std::string_view text, std::vector<double>& values,
                            std::size_t most = std::numeric_limits<std::size_t>::max() - 1,
                            const quarnel::Number_Grammar& grammar = {});

// The word of a line, among its blank-separated ones, that is a number written with a decimal
// comma while blanks separate two words or more; empty when there is none.
std::string_view Decimal_Comma_Word(std::string_view text);

// The refusal in the readers' words: "The word 0x10 in <place> is not a number: <text>", "The
// number nan in <place> is not finite: <text>", and for an integer "... is not an integer".
std::string Refusal_Text(const Refused_Number& refused, std::string_view place,
                         std::string_view text);

// The blank-separated words of a text (blanks, tabs, carriage returns and line feeds between
// them).
std::vector<std::string> Blank_Words(std::string_view text);

}  // namespace tervisk
