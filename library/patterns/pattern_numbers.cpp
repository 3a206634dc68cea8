#include "patterns/pattern_numbers.h"

#include <charconv>
#include <cmath>

#include "numerics/fixed_text.h"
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

// Parses [sign] digits [. digits] [exponent] from s (blanks already removed). An exponent is a
// letter E, D or Q with an optional signed integer, or a signed integer alone. Without a point
// the value is scaled by 10^-implied.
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
        char c = s[i];
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
            ++i;
            if (i == s.size()) return false;
            c = s[i];
        }
        bool minus = false;
        if (c == '+' || c == '-') {
            minus = c == '-';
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

    char buf[96];
    std::size_t n = 0;
    if (negative) buf[n++] = '-';
    for (std::size_t k = mantissa_start; k < mantissa_end && n < sizeof(buf) - 16; ++k)
        buf[n++] = s[k];
    if (exponent != 0) {
        buf[n++] = 'e';
        const auto r = std::to_chars(buf + n, buf + sizeof(buf), exponent);
        n = static_cast<std::size_t>(r.ptr - buf);
    }
    const auto r = std::from_chars(buf, buf + n, value);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a usable number.
        if (exponent < 0) {
            value = negative ? -0.0f : 0.0f;
            return true;
        }
        Overflow_Line = Current_Line;
        return false;
    }
    return r.ec == std::errc() && r.ptr == buf + n;
}

// The field's characters without blanks; false when they do not fit the buffer.
bool squeeze(std::string_view field, char* buf, std::size_t cap, std::size_t& n) {
    n = 0;
    for (const char c : field) {
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (n == cap) return false;
        buf[n++] = c;
    }
    return true;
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
    return parse_real(item, 0, value);
}

bool Item_Int(std::string_view item, std::int32_t& value) {
    std::size_t i = 0;
    if (!item.empty() && item[0] == '+') i = 1;
    if (i == item.size()) return false;
    const auto r = std::from_chars(item.data() + i, item.data() + item.size(), value);
    return r.ec == std::errc() && r.ptr == item.data() + item.size();
}

bool Field_Real(std::string_view line, int first_column, int width, int decimals, float& value) {
    char buf[64];
    std::size_t n = 0;
    if (!squeeze(field_of(line, first_column, width), buf, sizeof(buf), n)) return false;
    if (n == 0 || (n == 1 && (buf[0] == '+' || buf[0] == '-'))) {
        value = 0.0f;
        return true;
    }
    return parse_real(std::string_view(buf, n), decimals, value);
}

bool Field_Int(std::string_view line, int first_column, int width, std::int32_t& value) {
    char buf[64];
    std::size_t n = 0;
    if (!squeeze(field_of(line, first_column, width), buf, sizeof(buf), n)) return false;
    if (n == 0 || (n == 1 && (buf[0] == '+' || buf[0] == '-'))) {
        value = 0;
        return true;
    }
    return Item_Int(std::string_view(buf, n), value);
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

}  // namespace quarnel::pattern_numbers
