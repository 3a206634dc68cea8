#pragma once
// The numbers the workbench reads from a text of its own (a line of a file it reads itself, a
// row or field typed in a dialog) by the library's grammar of a number: each read whole, none
// taken in part, a word that is none refused for what it is.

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

// The word of a line, among its blank-separated ones, that is a number written with a decimal
// comma while blanks separate two words or more; empty when there is none.
std::string_view Decimal_Comma_Word(std::string_view text);

// The refusal in the readers' words: "The word 0x10 in <place> is not a number: <text>", "The
// number nan in <place> is not finite: <text>", and for an integer "... is not an integer".
std::string Refusal_Text(const Refused_Number& refused, std::string_view place,
                         std::string_view text);

// The blank-separated words of a text (blanks, tabs, form feeds, vertical tabs, no-break
// spaces, carriage returns and line feeds between them).
std::vector<std::string> Blank_Words(std::string_view text);
// The words of a free-format list, blanks or commas between them.
std::vector<std::string> List_Words(std::string_view text);

// The current dialog's field of one real, read by the kit (Dlg_Get_Real): false, `value` as it
// was, when it does not read, after the box that says why (the kit's for a damaged number, one
// here for an empty field), both naming the field.
bool Dialog_Real(int id, float& value);

}  // namespace tervisk
