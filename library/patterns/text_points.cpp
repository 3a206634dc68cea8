#include "patterns/text_points.h"

#include <algorithm>

namespace quarnel::text_points {

bool Position_Run::Take(float x) {
    if (points > 0) {
        const int d = x > last ? 1 : x < last ? -1 : 0;
        if (d == 0 || (direction != 0 && d != direction)) return false;
        direction = d;
    }
    last = x;
    ++points;
    return true;
}

bool Decimal_Comma_Word(std::string_view word) {
    std::size_t i = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    const std::size_t comma = word.find(',');
    if (comma == std::string_view::npos || comma == i || comma + 1 == word.size()) return false;
    for (; i < word.size(); ++i)
        if (i != comma && (word[i] < '0' || word[i] > '9')) return false;
    return true;
}

bool Decimal_Comma_Point(std::string_view line) {
    // Every line of a pattern passes here: the blanks are told by a test of their own, not by
    // a search of the set of them for each character.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0;
    while (b < line.size() && blank(line[b])) ++b;
    if (b == line.size()) return false;
    std::size_t e = b;
    while (e < line.size() && !blank(line[e])) ++e;
    if (!Decimal_Comma_Word(line.substr(b, e - b))) return false;
    while (e < line.size() && blank(line[e])) ++e;
    return e < line.size();
}

}  // namespace quarnel::text_points
