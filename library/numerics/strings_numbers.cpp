#include "numerics/strings_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "numerics/fixed_text.h"
#include "numerics/strings_words.h"

namespace quarnel {

namespace {

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// Exponents beyond this make every mantissa overflow or vanish: the digits past it are counted
// no further, as the decimal text handed to from_chars must stay short.
constexpr long long Exponent_Cap = 100000000;
constexpr long long Power_Cap = 4000000;

// The parts of a word the grammar took: the significant digits of the mantissa and of the
// uncertainty (leading zeros dropped), the power of ten of their last digit.
struct Parts {
    bool negative = false;
    std::string mantissa;
    std::string uncertainty;
    bool has_uncertainty = false;
    long long power = 0;
};

void Append_Digit(std::string& digits, char c) {
    if (!digits.empty() || c != '0') digits += c;
}

bool Scan(std::string_view w, const Number_Grammar& g, Parts& p) {
    const std::size_t n = w.size();
    std::size_t i = 0;
    if (i < n && (w[i] == '+' || w[i] == '-')) {
        if (w[i] == '+' && !g.Plus_Sign) return false;
        p.negative = w[i++] == '-';
    }
    bool point = false, any = false;
    long long decimals = 0;
    for (; i < n; ++i) {
        if (Is_Digit(w[i])) {
            any = true;
            Append_Digit(p.mantissa, w[i]);
            if (point) ++decimals;
        } else if (w[i] == '.' && !point && !g.Integer) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return false;
    long long exponent = 0;
    const auto exponent_letter = [&](char c) {
        return c == 'E' || c == 'e' || (g.D_Exponent && (c == 'D' || c == 'd'));
    };
    if (i < n && !g.Integer && exponent_letter(w[i])) {
        ++i;
        bool negative = false;
        if (i < n && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
        const std::size_t first = i;
        for (; i < n && Is_Digit(w[i]); ++i)
            if (exponent < Exponent_Cap) exponent = 10 * exponent + (w[i] - '0');
        if (i == first) return false;
        if (negative) exponent = -exponent;
    }
    if (i < n && w[i] == '(' && g.Uncertainty) {
        p.has_uncertainty = true;
        const std::size_t first = ++i;
        for (; i < n && Is_Digit(w[i]); ++i) Append_Digit(p.uncertainty, w[i]);
        if (i == first || i == n || w[i] != ')') return false;
        ++i;
    }
    p.power = std::clamp(exponent - decimals, -Power_Cap, Power_Cap);
    return i == n;
}

// digits x 10^power rounded once to T; false when it lies beyond T's range (a value below it
// is 0, as the run time reads one).
template <class T>
bool Decimal_Value(const std::string& digits, long long power, T& value) {
    value = T(0);
    if (digits.empty()) return true;
    std::string text = digits + "e" + std::to_string(power);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        value = T(0);
        return power + static_cast<long long>(digits.size()) <= 0;
    }
    return r.ec == std::errc() && std::isfinite(value);
}

bool Value_Of(const std::string& digits, long long power, bool single, double& value) {
    if (!single) return Decimal_Value(digits, power, value);
    float v = 0.0f;
    if (!Decimal_Value(digits, power, v)) return false;
    value = v;
    return true;
}

}  // namespace

Number_Reading Read_Number(std::string_view word, const Number_Grammar& grammar) {
    Number_Reading r;
    const std::string_view w = Trimmed_Both(word);
    Parts p;
    if (!Scan(w, grammar, p)) {
        if (Not_Finite_Number(w)) r.Verdict = Number_Verdict::Not_Finite;
        return r;
    }
    r.Verdict = Number_Verdict::Not_Finite;
    if (grammar.Integer) {
        // Ten digits reach beyond 32 bits from 2147483648 on; more always do.
        if (p.mantissa.size() > 10) return r;
        long long v = 0;
        for (char c : p.mantissa) v = 10 * v + (c - '0');
        if (p.negative) v = -v;
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return r;
        r.Value = static_cast<double>(v);
    } else {
        if (!Value_Of(p.mantissa, p.power, grammar.Single, r.Value)) return r;
        if (p.negative) r.Value = -r.Value;
        if (!Value_Of(p.uncertainty, p.power, grammar.Single, r.Uncertainty)) return r;
    }
    r.Has_Uncertainty = p.has_uncertainty;
    r.Verdict = Number_Verdict::Number;
    return r;
}

bool Read_Number(std::string_view word, float& value, Number_Grammar grammar) {
    grammar.Single = true;
    const Number_Reading r = Read_Number(word, grammar);
    if (r.Verdict != Number_Verdict::Number) return false;
    value = static_cast<float>(r.Value);
    return true;
}

bool Read_Number(std::string_view word, double& value, Number_Grammar grammar) {
    const Number_Reading r = Read_Number(word, grammar);
    if (r.Verdict != Number_Verdict::Number) return false;
    value = r.Value;
    return true;
}

bool Read_Number(std::string_view word, int& value, Number_Grammar grammar) {
    grammar.Integer = true;
    const Number_Reading r = Read_Number(word, grammar);
    if (r.Verdict != Number_Verdict::Number) return false;
    value = static_cast<int>(r.Value);
    return true;
}

bool Is_Number(std::string_view word, const Number_Grammar& grammar) {
    return Read_Number(word, grammar).Verdict == Number_Verdict::Number;
}

std::string List_Value_Not_A_Number(std::string_view text, const Number_Grammar& grammar,
                                    Number_Verdict* verdict, int values) {
    const auto separator = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '/';
    };
    const auto refuse = [&](std::string_view word, Number_Verdict v) {
        if (verdict) *verdict = v;
        return std::string(word);
    };
    long long taken = 0;
    for (std::size_t i = 0; i < text.size() && (values < 0 || taken < values);) {
        if (text[i] == '/') break;
        if (separator(text[i])) {
            // Between two commas stands a null value.
            if (text[i] == ',' && i + 1 < text.size() && text[i + 1] == ',') ++taken;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !separator(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        i = end;
        std::string_view value = word;
        ++taken;
        if (const std::size_t star = word.find('*'); star != std::string_view::npos) {
            int repeat = 0;
            if (!Read_Number(word.substr(0, star), repeat, {.Plus_Sign = false}) || repeat < 1)
                return refuse(word, Number_Verdict::Not_A_Number);
            taken += repeat - 1;
            value = word.substr(star + 1);
            if (value.empty()) continue;
        }
        const Number_Verdict v = Read_Number(value, grammar).Verdict;
        if (v != Number_Verdict::Number) return refuse(value, v);
    }
    if (verdict) *verdict = Number_Verdict::Number;
    return {};
}

std::string Number_Word_Refusal_Text(std::string_view word, Number_Verdict verdict,
                                     std::string_view place, std::string_view text, bool integer) {
    if (verdict == Number_Verdict::Not_Finite)
        return Number_Refusal_Text(word, place, text, integer);
    if (!integer) return Word_Refusal_Text(word, place, text);
    std::string m = "The word " + std::string(word);
    if (!place.empty()) m += " in " + std::string(place);
    return m + " is not an integer: " + std::string(Trimmed_Both(text));
}

}  // namespace quarnel
