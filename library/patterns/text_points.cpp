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
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t b = line.find_first_not_of(blanks);
    if (b == std::string_view::npos) return false;
    const std::size_t e = std::min(line.find_first_of(blanks, b), line.size());
    return Decimal_Comma_Word(line.substr(b, e - b)) &&
           line.find_first_not_of(blanks, e) != std::string_view::npos;
}

}  // namespace quarnel::text_points
