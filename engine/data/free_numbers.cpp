#include "engine/data/free_numbers.h"

#include "numerics/fixed_text.h"
#include "numerics/strings_words.h"

namespace engine::free_numbers {

namespace {

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// The separators of list-directed input.
bool Is_Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool Is_Separator(char c) {
    return Is_Blank(c) || c == ',' || c == '/';
}

// The next blank-separated word of `rest`; false when none is left.
bool Next_Word(std::string_view& rest, std::string_view& word) {
    std::size_t b = 0;
    while (b < rest.size() && Is_Blank(rest[b])) ++b;
    if (b == rest.size()) return false;
    std::size_t e = b;
    while (e < rest.size() && !Is_Blank(rest[e])) ++e;
    word = rest.substr(b, e - b);
    rest.remove_prefix(e);
    return true;
}

}  // namespace

quarnel::Number_Grammar Grammar(char kind) {
    quarnel::Number_Grammar g;
    g.D_Exponent = true;
    g.Integer = kind == 'i';
    return g;
}

bool Taken_For_Number(std::string_view word) {
    if (word.empty()) return false;
    const char c = word.front();
    return Is_Digit(c) || c == '+' || c == '-' || c == '.' || quarnel::Not_Finite_Number(word);
}

bool Decimal_Comma_Word(std::string_view word) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    const std::size_t first = i;
    while (i < word.size() && Is_Digit(word[i])) ++i;
    if (i == first || i == word.size() || word[i] != ',') return false;
    const std::size_t after = ++i;
    while (i < word.size() && Is_Digit(word[i])) ++i;
    return i > after && i == word.size();
}

std::string Refusal(std::string_view word, char kind, std::string_view place,
                    std::string_view line) {
    const bool integer = kind == 'i';
    const quarnel::Number_Verdict verdict = quarnel::Read_Number(word, Grammar(kind)).Verdict;
    if (verdict == quarnel::Number_Verdict::Not_Finite)
        return quarnel::Number_Refusal_Text(word, place, line, integer);
    // A real number in an integer item is a number, but not the one the item holds.
    if (integer && quarnel::Is_Number(word, Grammar('f'))) {
        std::string m = "The word " + std::string(word);
        if (!place.empty()) m += " in " + std::string(place);
        return m + " is not an integer: " + std::string(quarnel::Trimmed_Both(line));
    }
    return quarnel::Word_Refusal_Text(word, place, line);
}

std::string List_Refusal(std::string_view text, std::string_view kinds, std::string_view place,
                         std::string_view line) {
    std::size_t i = 0, k = 0;
    std::size_t last_start = 0;  // where the last item read begins
    bool after_value = false;    // a comma right after a value only ends it
    while (k < kinds.size()) {
        while (i < text.size() && Is_Blank(text[i])) ++i;
        if (i == text.size() || text[i] == '/') break;
        if (text[i] == ',') {
            ++i;
            if (!after_value) ++k;  // a null value
            after_value = false;
            continue;
        }
        // A quoted text or a complex pair is no number the read takes: it fails on it.
        if (text[i] == '\'' || text[i] == '"' || text[i] == '(') {
            if (kinds[k] != 'a') break;
            const char close = text[i] == '(' ? ')' : text[i];
            const std::size_t end = text.find(close, i + 1);
            if (end == std::string_view::npos) break;
            i = end + 1;
            ++k;
            after_value = true;
            continue;
        }
        const std::size_t start = i;
        last_start = start;
        while (i < text.size() && !Is_Separator(text[i])) ++i;
        std::string_view value = text.substr(start, i - start);
        std::size_t repeat = 1;
        if (const std::size_t star = value.find('*'); star != std::string_view::npos) {
            const std::string_view count = value.substr(0, star);
            bool digits = !count.empty() && count.size() < 7;
            for (char c : count) digits = digits && Is_Digit(c);
            if (digits) {
                repeat = std::stoul(std::string(count));
                if (repeat == 0) break;
                value.remove_prefix(star + 1);
                if (value.empty()) {  // r null values
                    k += repeat;
                    after_value = true;
                    continue;
                }
            }
        }
        if (kinds[k] != 'a') {
            if (!Taken_For_Number(value)) break;
            if (!quarnel::Is_Number(value, Grammar(kinds[k])))
                return Refusal(value, kinds[k], place, line);
        }
        k += repeat;
        after_value = true;
    }
    // The last item read is a part of a number with a comma that the read does not take whole
    // (1,5 where one value is left to read).
    if (k >= kinds.size() && after_value && i + 1 < text.size() && text[i] == ',' &&
        Is_Digit(text[i + 1])) {
        std::size_t begin = last_start, end = i;
        while (begin > 0 && !Is_Blank(text[begin - 1])) --begin;
        while (end < text.size() && !Is_Blank(text[end])) ++end;
        return Refusal(text.substr(begin, end - begin), 'f', place, line);
    }
    std::string_view rest = text, word, first;
    std::size_t words = 0;
    while (words < kinds.size() && Next_Word(rest, word) && Decimal_Comma_Word(word)) {
        if (words++ == 0) first = word;
    }
    if (!kinds.empty() && words == kinds.size()) return Refusal(first, 'f', place, line);
    return {};
}

}  // namespace engine::free_numbers
