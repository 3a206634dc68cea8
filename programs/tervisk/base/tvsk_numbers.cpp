#include "base/tvsk_numbers.h"

#include "numerics/fixed_text.h"
#include "patterns/pattern_numbers.h"
#include "patterns/text_points.h"

namespace tervisk {

Refused_Number Judge_Number(std::string_view word, const quarnel::Number_Grammar& grammar) {
    const quarnel::Number_Reading r = quarnel::Read_Number(word, grammar);
    if (r.Verdict == quarnel::Number_Verdict::Number) return {};
    return {std::string(word), r.Verdict, grammar.Integer};
}

std::string_view Decimal_Comma_Word(std::string_view text) {
    return quarnel::pattern_numbers::Decimal_Comma_Among_Blanks(text);
}

Refused_Number Text_Numbers(std::string_view text, std::vector<double>& values, std::size_t most,
                            const quarnel::Number_Grammar& grammar) {
    values.clear();
    Refused_Number refused;
    const auto refuse = [&](std::string_view word) {
        refused = Judge_Number(word, grammar);
        if (!refused) refused = {std::string(word), quarnel::Number_Verdict::Not_A_Number,
                                 grammar.Integer};
    };
    quarnel::For_Each_List_Value(text, [&](const quarnel::List_Value& v) {
        if (v.null || v.quoted || v.zero_repeat) {
            refuse(v.word);
            return false;
        }
        const quarnel::Number_Reading r = quarnel::Read_Number(v.value, grammar);
        if (r.Verdict != quarnel::Number_Verdict::Number) {
            refuse(v.value);
            return false;
        }
        for (long long k = 0; k < v.repeat && values.size() <= most; ++k) values.push_back(r.Value);
        return true;
    });
    if (!refused)
        if (const std::string_view comma = Decimal_Comma_Word(text); !comma.empty())
            refused = {std::string(comma), quarnel::Number_Verdict::Not_A_Number, grammar.Integer};
    // More numbers than wanted where a word joins two by a comma: that comma is a decimal one
    // (1,5 typed for one number).
    if (!refused && values.size() > most)
        for (const std::string& w : Blank_Words(text))
            if (quarnel::text_points::Decimal_Comma_Word(w)) {
                refused = {w, quarnel::Number_Verdict::Not_A_Number, grammar.Integer};
                break;
            }
    return refused;
}

std::string Refusal_Text(const Refused_Number& refused, std::string_view place,
                         std::string_view text) {
    return quarnel::Number_Word_Refusal_Text(refused.word, refused.verdict, place,
                                             quarnel::Trimmed_Both(text, " \t\r\n"),
                                             refused.integer);
}

std::vector<std::string> Blank_Words(std::string_view text) {
    std::vector<std::string> words;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && blank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace tervisk
