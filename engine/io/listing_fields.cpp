// Records of the listings whose figures include one that is no number.

#include "engine/io/listing_fields.h"

#include <array>
#include <cctype>
#include <span>
#include <string_view>

namespace engine {

namespace listing_detail {

namespace {

bool Letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// What may follow a figure: the end of its record, a blank, the next field's digits or sign, or
// the parenthesis of its uncertainty; not a letter, a point or the like, which a file name or a
// word of a text would go on with.
bool Ends_Figure(std::string_view text, std::size_t at) {
    if (at >= text.size()) return true;
    const char c = text[at];
    return c == ' ' || c == '\n' || c == '-' || c == '+' || c == '(' || c == ')' || c == ',' ||
           std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The word for a figure in a field of `width` columns: the longest of its words that fits. A
// standard deviation that is not available reads "(n/a)", or "n/a" within parentheses of the
// record's own.
std::string_view Word_For(Figure_Word kind, std::size_t width, bool in_parentheses) {
    static constexpr std::array<std::string_view, 3> undefined{"undefined", "undef", "n/a"};
    static constexpr std::array<std::string_view, 3> overflow{"overflow", "over", "big"};
    static constexpr std::array<std::string_view, 2> not_available{"(n/a)", "n/a"};
    const std::span<const std::string_view> words =
        kind == Figure_Word::Undefined  ? std::span<const std::string_view>(undefined)
        : kind == Figure_Word::Overflow ? std::span<const std::string_view>(overflow)
        : in_parentheses                ? std::span<const std::string_view>(not_available).last(1)
                                        : std::span<const std::string_view>(not_available);
    for (const std::string_view w : words)
        if (w.size() <= width) return w;
    return words.back();
}

// Whether the figure from `field` to `end` stands in parentheses of the record's own, as
// "(+/- 0.25 )" or "(  12)": a parenthesis opened before it on its line, and closed after it
// with nothing but blanks between.
bool Within_Parentheses(std::string_view text, std::size_t field, std::size_t end) {
    while (end < text.size() && text[end] == ' ') ++end;
    if (end >= text.size() || text[end] != ')') return false;
    for (std::size_t k = field; k > 0; --k) {
        const char c = text[k - 1];
        if (c == '\n' || c == ')') return false;
        if (c == '(') return true;
    }
    return false;
}

}  // namespace

bool Two_Points_In_A_Word(std::string_view text) {
    int points = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\n') {
            points = 0;
        } else if (c == '.' && ++points == 2) {
            return true;
        }
    }
    return false;
}

std::string Figures_As_Words(std::string text, std::span<const Figure_Word> words) {
    // The formatter's own spellings, the longer one of a family first.
    static constexpr std::array<std::string_view, 3> spellings{"Infinity", "Inf", "NaN"};
    std::size_t at = 0, figure = 0;
    while (at < text.size()) {
        std::size_t found = std::string::npos, length = 0;
        for (const std::string_view s : spellings) {
            const std::size_t k = text.find(s, at);
            if (k != std::string::npos && (k < found || (k == found && s.size() > length)))
                found = k, length = s.size();
        }
        if (found == std::string::npos) break;
        const std::size_t end = found + length;
        if ((found > 0 && Letter(text[found - 1])) || !Ends_Figure(text, end)) {
            at = end;
            continue;
        }
        const Figure_Word kind = figure < words.size() ? words[figure]
                                 : text[found] == 'N'  ? Figure_Word::Undefined
                                                       : Figure_Word::Overflow;
        ++figure;
        std::size_t begin = found;
        if (begin > 0 && (text[begin - 1] == '-' || text[begin - 1] == '+')) --begin;
        std::size_t field = begin;
        while (field > 0 && text[field - 1] == ' ') --field;
        const bool in_parentheses = Within_Parentheses(text, field, end);
        // One blank stays between the word and the text before it.
        if (field > 0 && text[field - 1] != '\n' && field < begin) ++field;
        const std::size_t width = end - field;
        const std::string_view word = Word_For(kind, width, in_parentheses);
        std::string replaced(width > word.size() ? width - word.size() : 0, ' ');
        replaced += word;
        text.replace(field, width, replaced);
        at = field + replaced.size();
    }
    return text;
}

}  // namespace listing_detail

}  // namespace engine
