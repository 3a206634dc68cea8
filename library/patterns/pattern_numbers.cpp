#include "patterns/pattern_numbers.h"

#include <charconv>
#include <cmath>

#include "numerics/fixed_text.h"
#include "numerics/strings_words.h"
#include "patterns/text_points.h"
#include "patterns/xml_elements.h"

namespace quarnel::pattern_numbers {

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Parses [sign] digits [. digits] [exponent] from s (blanks already removed): an exponent is a
// letter E or D with an optional sign and its digits. Without a point the value is scaled by
// 10^-implied.
bool parse_real(std::string_view s, int implied, float& value) {
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t mantissa_start = i;
    std::int64_t m = 0;
    int significant = 0;  // digits taken into m
    int shift = 0;        // decimal places of m (digits after the point), less dropped digits
    bool digits = false;
    bool point = false;
    bool exact = true;  // m holds every digit
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            digits = true;
            if (significant < 18) {
                m = m * 10 + (c - '0');
                if (m != 0) ++significant;
                if (point) ++shift;
            } else {
                exact = false;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    const std::size_t mantissa_end = i;
    long exponent = 0;
    if (i < s.size()) {
        const char c = s[i];
        if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return false;
        ++i;
        bool minus = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            minus = s[i] == '-';
            ++i;
        }
        if (i == s.size()) return false;
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) return false;
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (minus) exponent = -exponent;
    }
    if (!point) exponent -= implied;

    // Clinger's fast path: a mantissa and a power of ten both exact in single precision give
    // the correctly rounded value in one operation.
    static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const long e10 = exponent - shift;
    if (exact && m < (std::int64_t{1} << 24) && e10 >= -10 && e10 <= 10) {
        const float f = static_cast<float>(m);
        const float v = e10 < 0 ? f / powers[-e10] : f * powers[e10];
        value = negative ? -v : v;
        return true;
    }

    // The mantissa from its first significant digit, every digit kept (leading zeros, however
    // many, would otherwise crowd the digits that count out of the text); zeros passed over
    // after the point move the exponent.
    std::size_t k = mantissa_start;
    bool past_point = false;
    long dropped = 0;
    for (; k < mantissa_end && (s[k] == '0' || s[k] == '.'); ++k) {
        if (s[k] == '.')
            past_point = true;
        else if (past_point)
            ++dropped;
    }
    // On the stack where it fits, as nearly every number does.
    char small[96];
    std::string large;
    const std::size_t room = mantissa_end - k + 32;
    char* buf = small;
    if (room > sizeof small) {
        large.resize(room);
        buf = large.data();
    }
    std::size_t n = 0;
    if (negative) buf[n++] = '-';
    if (past_point) buf[n++] = '.';
    const std::size_t digits_from = n;
    for (std::size_t d = k; d < mantissa_end; ++d) buf[n++] = s[d];
    bool any_digit = false;
    for (std::size_t d = digits_from; d < n; ++d) any_digit = any_digit || is_digit(buf[d]);
    if (!any_digit) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    buf[n++] = 'e';
    n = static_cast<std::size_t>(std::to_chars(buf + n, buf + room, exponent - dropped).ptr - buf);
    const auto r = std::from_chars(buf, buf + n, value);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a usable number. The power of ten of the
        // first significant digit tells which it is.
        long before_point = 0;
        for (std::size_t d = k; !past_point && d < mantissa_end && s[d] != '.'; ++d) ++before_point;
        if (exponent - dropped + before_point <= 0) {
            value = negative ? -0.0f : 0.0f;
            return true;
        }
        Overflow_Line = Current_Line;
        return false;
    }
    return r.ec == std::errc() && r.ptr == buf + n;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The field without the blanks around it.
std::string_view trimmed_field(std::string_view field) {
    std::size_t b = 0, e = field.size();
    while (b < e && is_blank(field[b])) ++b;
    while (e > b && is_blank(field[e - 1])) --e;
    return field.substr(b, e - b);
}

// Whether a blank or a tab stands within the word (a field's two numbers), looked for by hand:
// every field of a million-point file comes here.
bool holds_blank(std::string_view word) {
    for (const char c : word)
        if (c == ' ' || c == '\t') return true;
    return false;
}

// A refused word is kept with its line: every word of a fixed-column field, and a free item
// that a read would take for a number (the readers try text as numbers where a format lets a
// line of text end a block).
void note_refused(std::string_view word, bool integer, bool field = false) {
    if (!field && !Taken_For_Number(word)) return;
    Last_Refused = Refused_As(word, integer);
    Refused_Line = Current_Line;
}

bool parse_int(std::string_view item, std::int32_t& value) {
    std::size_t i = 0;
    if (!item.empty() && (item[0] == '+' || item[0] == '-')) i = 1;
    if (i == item.size() || !is_digit(item[i])) return false;
    const char* from = item.data() + (item[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(from, item.data() + item.size(), value);
    return r.ec == std::errc() && r.ptr == item.data() + item.size();
}

std::string_view field_of(std::string_view line, int first_column, int width) {
    const std::size_t start = static_cast<std::size_t>(first_column - 1);
    if (start >= line.size() || width <= 0) return {};
    return line.substr(start, static_cast<std::size_t>(width));
}

}  // namespace

bool Next_Item(std::string_view& rest, std::string_view& item) {
    std::size_t i = 0;
    while (i < rest.size() && is_separator(rest[i])) ++i;
    if (i == rest.size()) {
        rest = {};
        return false;
    }
    std::size_t j = i;
    while (j < rest.size() && !is_separator(rest[j])) ++j;
    item = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return true;
}

bool Next_Blank_Item(std::string_view& rest, std::string_view& item) {
    return xml::Next_Item(rest, item);
}

bool Item_Real(std::string_view item, float& value) {
    if (parse_real(item, 0, value)) return true;
    note_refused(item, false);
    return false;
}

bool Item_Int(std::string_view item, std::int32_t& value) {
    if (parse_int(item, value)) return true;
    note_refused(item, true);
    return false;
}

bool Field_Real(std::string_view line, int first_column, int width, int decimals, float& value) {
    const std::string_view word = trimmed_field(field_of(line, first_column, width));
    if (word.empty()) {
        value = 0.0f;
        return true;
    }
    if (!holds_blank(word) && parse_real(word, decimals, value)) return true;
    note_refused(word, false, true);
    return false;
}

bool Field_Int(std::string_view line, int first_column, int width, std::int32_t& value) {
    const std::string_view word = trimmed_field(field_of(line, first_column, width));
    if (word.empty()) {
        value = 0;
        return true;
    }
    if (!holds_blank(word) && parse_int(word, value)) return true;
    note_refused(word, true, true);
    return false;
}

namespace {

bool Separates(char c, std::string_view separators) {
    return c == ' ' || c == '\t' || c == '\r' || separators.find(c) != std::string_view::npos;
}

std::size_t Word_End(std::string_view line, std::size_t from, std::string_view separators) {
    while (from < line.size() && !Separates(line[from], separators)) ++from;
    return from;
}

}  // namespace

std::string_view Word_Across(std::string_view line, std::size_t column,
                             std::string_view separators) {
    if (column == 0 || line.size() <= column) return {};
    if (Separates(line[column - 1], separators) || Separates(line[column], separators)) return {};
    std::size_t begin = column - 1;
    while (begin > 0 && !Separates(line[begin - 1], separators)) --begin;
    return line.substr(begin, Word_End(line, column, separators) - begin);
}

std::string_view Word_Beyond(std::string_view line, std::size_t last, std::string_view separators,
                             std::string_view comment) {
    if (last == 0 || line.size() <= last) return {};
    const auto separates = [&](char c) { return Separates(c, separators); };
    const auto word_end = [&](std::size_t from) { return Word_End(line, from, separators); };
    if (const std::string_view across = Word_Across(line, last, separators); !across.empty())
        return across;
    for (std::size_t i = last; i < line.size();) {
        if (separates(line[i])) {
            ++i;
            continue;
        }
        if (!comment.empty() && line.substr(i, comment.size()) == comment) break;
        const std::size_t end = word_end(i);
        const std::string_view word = line.substr(i, end - i);
        if (Taken_For_Number(word)) return word;
        i = end;
    }
    return {};
}

int Record_Length(std::string_view line) {
    std::size_t n = line.size();
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r')) --n;
    return static_cast<int>(n);
}

bool Whole_Number(std::string_view text, float& value) {
    std::string_view rest = text, item, more;
    if (!Next_Blank_Item(rest, item)) return false;
    if (Next_Blank_Item(rest, more)) return false;
    float v = 0.0f;
    if (!Item_Real(item, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool Decimal_Comma_Words(std::string_view line, int words) {
    std::string_view rest = line, word;
    for (int k = 0; k < words; ++k)
        if (!Next_Blank_Item(rest, word) || !text_points::Decimal_Comma_Word(word)) return false;
    return true;
}

int Count_Line_Items(std::string_view line) {
    const std::string_view t = Trimmed_Both(line);
    if (t.size() < 2) return 1;
    int count = 1;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] != ' ' && t[i - 1] == ' ') ++count;
    return count;
}

std::string_view Text_After(std::string_view line, std::string_view key) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) return {};
    return line.substr(at + key.size());
}

void Keep_Refused(std::string_view word, bool integer) {
    note_refused(word, integer, true);
}

Number_Grammar File_Grammar(bool integer) {
    Number_Grammar g;
    g.D_Exponent = true;
    g.Integer = integer;
    return g;
}

bool Taken_For_Number(std::string_view word) {
    if (word.empty()) return false;
    const char c = word.front();
    return is_digit(c) || c == '+' || c == '-' || c == '.' || Not_Finite_Number(word);
}

Refused_Word Judge_Word(std::string_view word, bool integer) {
    const Number_Verdict verdict = Read_Number(word, File_Grammar(integer)).Verdict;
    if (verdict == Number_Verdict::Number) return {};
    return {std::string(word), integer, verdict};
}

Refused_Word Refused_As(std::string_view word, bool integer) {
    Refused_Word w = Judge_Word(word, integer);
    if (!w) w = {std::string(word), integer, Number_Verdict::Not_A_Number};
    return w;
}

namespace {

bool is_list_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

Refused_Word refused_as(std::string_view word, char kind) {
    return Refused_As(word, kind == 'i');
}

}  // namespace

Refused_Word List_Word_Refused(std::string_view text, std::string_view kinds, bool words_too) {
    const long long wanted = static_cast<long long>(kinds.size());
    Refused_Word refused{};
    long long taken = 0;         // the items the values walked fill
    bool ends_on_value = false;  // the last value walked is a value, not a comma's null
    std::size_t last_begin = 0, last_end = 0;
    For_Each_List_Value(text, [&](const List_Value& v) {
        if (taken >= wanted) return false;
        const char kind = kinds[static_cast<std::size_t>(taken)];
        // A zero repeat count fails the read itself, which then names it.
        if (v.zero_repeat) return false;
        if (!v.null && kind != 'a') {
            // A quoted text or a pair, or a word that does not begin as a number, is no number
            // the read takes: it fails on it, where the format designs what text does.
            if (v.quoted || !Taken_For_Number(v.value)) {
                if (words_too) {
                    std::string_view word = v.value;
                    if (v.quoted) {
                        std::size_t e = static_cast<std::size_t>(v.word.data() - text.data());
                        const std::size_t b = e;
                        while (e < text.size() && !is_list_blank(text[e])) ++e;
                        word = text.substr(b, e - b);
                    }
                    refused = refused_as(word, kind);
                }
                return false;
            }
            if (!Is_Number(v.value, File_Grammar(kind == 'i'))) {
                refused = refused_as(v.value, kind);
                return false;
            }
        }
        taken += v.repeat;
        ends_on_value = !v.by_comma;
        last_begin = static_cast<std::size_t>(v.word.data() - text.data());
        last_end = v.end;
        return true;
    });
    if (refused) return refused;
    // The last item read is a part of a number with a comma that the read does not take whole
    // (1,5 where one value is left to read).
    if (taken >= wanted && ends_on_value && last_end + 1 < text.size() && text[last_end] == ',' &&
        is_digit(text[last_end + 1])) {
        std::size_t begin = last_begin, end = last_end;
        while (begin > 0 && !is_list_blank(text[begin - 1])) --begin;
        while (end < text.size() && !is_list_blank(text[end])) ++end;
        return refused_as(text.substr(begin, end - begin), 'f');
    }
    std::string_view rest = text, word, first;
    std::size_t words = 0;
    while (words < kinds.size() && Next_Blank_Item(rest, word) &&
           text_points::Decimal_Comma_Word(word)) {
        if (words++ == 0) first = word;
    }
    if (!kinds.empty() && words == kinds.size()) return refused_as(first, 'f');
    return {};
}

Refused_Word Record_Word_Refused(std::string_view text, int items, Record_Words words) {
    std::string_view rest = text, item;
    Refused_Word first{};
    for (int k = 0; k < items && Next_Item(rest, item); ++k) {
        if (!Taken_For_Number(item) &&
            (words == Record_Words::Heading || (words == Record_Words::Data && k == 0)))
            return {};
        if (!first && !Is_Number(item, File_Grammar(false))) first = refused_as(item, 'f');
    }
    if (first) return first;
    // Commas separate the items; one between digits, in a word among blank-separated words, is
    // a decimal comma. The words counted are those that hold the record's items.
    rest = text;
    std::string_view word;
    int blank_words = 0;
    for (int k = 0; k < items && Next_Blank_Item(rest, word); ++blank_words)
        for (std::string_view w = word, part; Next_Item(w, part);) ++k;
    const std::string_view comma = Decimal_Comma_Among_Blanks(text, blank_words);
    return comma.empty() ? Refused_Word{} : refused_as(comma, 'f');
}

std::string_view Decimal_Comma_Among_Blanks(std::string_view line, int words) {
    if (line.find(',') == std::string_view::npos) return {};
    std::string_view rest = line, word, found;
    int n = 0;
    while (Next_Blank_Item(rest, word)) {
        ++n;
        if (found.empty() && (words < 0 || n <= words) && text_points::Decimal_Comma_Word(word))
            found = word;
    }
    return n >= 2 ? found : std::string_view{};
}

std::string_view File_Name(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Place_In_File(int line, std::string_view file) {
    return "line " + std::to_string(line) + " of " + std::string(File_Name(file));
}

std::string Refusal_Text(const Refused_Word& refused, std::string_view place,
                         std::string_view line) {
    const std::string_view word = refused.word;
    // An integer field's number beyond 32 bits is written with digits alone; NaN, Inf and 1e400
    // are not finite whatever the field.
    if (refused.verdict == Number_Verdict::Not_Finite)
        return Number_Refusal_Text(word, place, line,
                                   refused.integer && Is_Number(word, File_Grammar(false)) &&
                                       word.find_first_of(".eEdD") == std::string_view::npos);
    // A real number in an integer field is a number, but not the one the field holds.
    if (refused.integer && Is_Number(word, File_Grammar(false))) {
        std::string m = "The word " + std::string(word);
        if (!place.empty()) m += " in " + std::string(place);
        return m + " is not an integer: " + std::string(Trimmed_Both(line));
    }
    return Word_Refusal_Text(word, place, line);
}

}  // namespace quarnel::pattern_numbers
