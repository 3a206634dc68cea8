/*
 * Reads one word as a real or an integer and gives back either an empty string, with the number in
 * `value`, or the text of the refusal, with `value` left as it was. Both functions work on a copy
 * of the caller's grammar and set its `Integer` switch themselves, so the caller's setting of it
 * has no effect.
 */
#include "rawdata/numor_numbers.h"

namespace quarnel::rawdata_detail {

std::string Real_Refusal(std::string_view word, const Number_Grammar& grammar, double& value,
                         std::string_view place, std::string_view text) {
    Number_Grammar real = grammar;
    real.Integer = false;
    const Number_Reading r = Read_Number(word, real);
    if (r.Verdict != Number_Verdict::Number)
        return Number_Word_Refusal_Text(word, r.Verdict, place, text);
    value = r.Value;
    return {};
}

std::string Integer_Refusal(std::string_view word, const Number_Grammar& grammar, int& value,
                            std::string_view place, std::string_view text) {
    Number_Grammar integer = grammar;
    integer.Integer = true;
    if (const Number_Reading r = Read_Number(word, integer); r.Verdict == Number_Verdict::Number) {
        value = static_cast<int>(r.Value);
        return {};
    }
    // A word refused is judged as a real, so that a damaged word is told from a number that is
    // no integer.
    double real = 0.0;
    if (std::string refusal = Real_Refusal(word, grammar, real, place, text); !refusal.empty())
        return refusal;
    // Reached only by a word that reads as a real but not as an integer, such as 1.5, so the
    // wording comes from the integer reading's verdict.
    return Number_Word_Refusal_Text(word, Read_Number(word, integer).Verdict, place, text, true);
}

std::string Line_Place(long long line, std::string_view file) {
    std::string place = "line " + std::to_string(line);
    if (!file.empty()) place += " of " + std::string(file);
    return place;
}

}  // namespace quarnel::rawdata_detail
