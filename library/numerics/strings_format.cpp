#include "numerics/strings_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"

namespace quarnel {

namespace {

using runtime::Format_Text;

// Nearest integer, halves away from zero.
long nint(float x) {
    return std::lround(x);
}

std::string descriptor(char letter, int w, int d) {
    return "(" + std::string(1, letter) + std::to_string(w) + "." + std::to_string(d) + ")";
}

// The fraction rules of both forms: numerators and denominators up to `max_term`, integral
// values in I fields of the given widths, others in F fields.
struct Fraction_Rules {
    int max_term;
    int int_width_positive;
    int int_width_other;
    int real_width_positive, real_decimals_positive;
    int real_width_negative, real_decimals_negative;
};

constexpr Fraction_Rules One_Digit{9, 2, 3, 7, 3, 8, 4};
constexpr Fraction_Rules Two_Digit{24, 3, 4, 9, 4, 10, 4};

// The integer n as an Iw field without its blanks: its digits, or w asterisks when they do not
// fit.
std::string integer_field(long n, int w) {
    const std::string digits = std::to_string(n);
    return static_cast<int>(digits.size()) <= w ? digits
                                                : std::string(static_cast<std::size_t>(w), '*');
}

// The first pair (p, q) in the order of the search, numerators outermost, for which p/q
// matches ax within the tolerance; false when none does. With a tolerance below 1/(2 max_term)
// only p = nint(ax q) can match for each q, so one candidate per denominator is tested, by the
// same comparison the full search makes.
bool find_fraction(float ax, int max_term, int& p_found, int& q_found) {
    auto matches = [ax](int p, int q) {
        return Is_Negligible(static_cast<float>(p) / static_cast<float>(q) - ax);
    };
    if (Math_Tolerance < 0.5f / static_cast<float>(max_term + 1)) {
        p_found = max_term + 1;
        if (!(ax < static_cast<float>(max_term))) return false;
        for (int q = 2; q <= max_term; ++q) {
            // ax q is below max_term^2 and not negative: truncating ax q + 1/2 rounds it.
            const int p = static_cast<int>(ax * static_cast<float>(q) + 0.5f);
            if (p < 1 || p >= p_found || !matches(p, q)) continue;
            p_found = p;
            q_found = q;
        }
        return p_found <= max_term;
    }
    for (int p = 1; p <= max_term; ++p)
        for (int q = 2; q <= max_term; ++q)
            if (matches(p, q)) {
                p_found = p;
                q_found = q;
                return true;
            }
    return false;
}

std::string format_fraction(float x, const Fraction_Rules& r) {
    if (Is_Integral(x)) {
        if (x > 0.0f) return "+" + integer_field(nint(x), r.int_width_positive);
        return integer_field(nint(x), r.int_width_other);
    }
    const float ax = std::fabs(x);
    int p = 0, q = 0;
    if (find_fraction(ax, r.max_term, p, q)) {
        // p and q have at most two digits.
        char text[8];
        int n = 0;
        text[n++] = x > 0.0f ? '+' : '-';
        if (p >= 10) text[n++] = static_cast<char>('0' + p / 10);
        text[n++] = static_cast<char>('0' + p % 10);
        text[n++] = '/';
        if (q >= 10) text[n++] = static_cast<char>('0' + q / 10);
        text[n++] = static_cast<char>('0' + q % 10);
        return std::string(text, static_cast<std::size_t>(n));
    }
    if (x >= 0.0f)
        return Remove_Blanks(
            "+" + Format_Text(descriptor('f', r.real_width_positive, r.real_decimals_positive), x));
    return Remove_Blanks(
        Format_Text(descriptor('f', r.real_width_negative, r.real_decimals_negative), x));
}

void format_fraction_vector(const Vec<float, 3>& v, std::string& text, int text_length,
                            const Fraction_Rules& r, std::size_t field) {
    std::string whole = "(";
    for (int i = 1; i <= 3; ++i) {
        std::string f = Padded(format_fraction(v(i), r), field);
        std::size_t plus = f.find('+');
        if (plus != std::string::npos) f[plus] = ' ';
        whole += f;
        whole += i < 3 ? ',' : ')';
    }
    Set_Text(text, Remove_Blanks(whole), static_cast<std::size_t>(std::max(text_length, 0)));
}

// Reads the integer of a text in free format; 0 when it holds none.
int read_integer(std::string_view s) {
    int w = 0;
    if (s.empty() || runtime::Read_List(s, w) != 0) return 0;
    return w;
}

}  // namespace

std::string Format_Real_Fitted(float x, int w) {
    if (w < 1) return {};
    w = std::min(w, 40);
    if (std::isnan(x))
        return std::string(static_cast<std::size_t>(std::max(w - 3, 0)), ' ') + "NaN";
    if (std::isinf(x))
        return std::string(static_cast<std::size_t>(std::max(w - 3, 0)), ' ') + "INF";
    float a = std::fabs(x) + 0.001f;
    const bool negative = x + 0.001f <= 0.0f;
    // 10^(w-1) - 1, or 10^(w-2) - 1 for a negative x; long double holds it exactly as far as a
    // single-precision a can tell the difference.
    const long double limit = std::pow(10.0L, negative ? w - 2 : w - 1) - 1.0L;
    if (static_cast<long double>(a) > limit) {
        int d = negative ? w - 7 : w - 6;
        if (d < 0) d = 1;
        // An exponent field without decimals is no valid edit descriptor: such a number does
        // not fit its width.
        if (d == 0) return std::string(static_cast<std::size_t>(w), '*');
        return Format_Text(descriptor('e', w, d), x);
    }
    int k = 0;
    do {
        a /= 10.0f;
        ++k;
    } while (a > 1.0f);
    return Format_Text(descriptor('f', w, std::max(w - k - 2, 0)), x);
}

void Format_Fraction_1Digit(float x, std::string& text, int text_length) {
    Set_Text(text, format_fraction(x, One_Digit),
             static_cast<std::size_t>(std::max(text_length, 0)));
}

void Format_Fraction_2Digit(float x, std::string& text, int text_length) {
    Set_Text(text, format_fraction(x, Two_Digit),
             static_cast<std::size_t>(std::max(text_length, 0)));
}

void Format_Fraction_Vector_1Digit(const Vec<float, 3>& v, std::string& text, int text_length) {
    format_fraction_vector(v, text, text_length, One_Digit, 8);
}

void Format_Fraction_Vector_2Digit(const Vec<float, 3>& v, std::string& text, int text_length) {
    format_fraction_vector(v, text, text_length, Two_Digit, 10);
}

void Format_Value_Sigma(float value, float sigma, std::string& text, int text_length) {
    const std::size_t length = static_cast<std::size_t>(std::max(text_length, 0));
    std::string t;
    // A sigma that is not a number gives the value alone; a negative one counts by its size,
    // so the scaling below always ends.
    if (std::isnan(sigma) || std::fabs(sigma) < 1.0e-7f) {
        t = std::fabs(value) > 999999.0f ? runtime::List_Directed_Text(value)
                                         : std::string(Trimmed_Left(Format_Text("(f14.5)", value)));
    } else {
        float s = std::fabs(sigma);
        int n = 0;
        while (s < 2.0f) {
            s *= 10.0f;
            ++n;
        }
        // nint of the scaled sigma, written in full however large it is.
        char m_text[64];
        *std::to_chars(m_text, m_text + sizeof m_text - 1, std::round(static_cast<double>(s)),
                       std::chars_format::fixed, 0)
             .ptr = '\0';
        const int L = static_cast<int>(runtime::List_Directed_Text(value).size());
        t = std::string(Trimmed_Left(Format_Text(descriptor('f', L, n), value)));
        if (!t.empty() && t.back() == '.') t.pop_back();
        t += '(';
        const std::string digits = std::isfinite(s) ? std::string(m_text) : std::string();
        t += !digits.empty() && t.size() + digits.size() + 1 <= length ? digits + ")"
                                                                       : std::string("*)");
        t = Remove_Blanks(t);
    }
    if (t.empty() || t[0] != '-') t.insert(t.begin(), ' ');
    Set_Text(text, t, length);
}

void NumCol_from_NumFmt(std::string_view format, int& n) {
    std::string f = Remove_Blanks(Upper_Case(format));
    // Counted wide: repeat counts and widths near the integer limit must not wrap around. A
    // count beyond it describes no record and is refused like any other illegal format.
    constexpr long long Most_Columns = std::numeric_limits<int>::max();
    long long columns = 0;
    bool counted = true;
    if (f.size() >= 2) {
        f = f.substr(1, f.size() - 2);
        std::size_t start = 0;
        while (start <= f.size()) {
            std::size_t comma = f.find(',', start);
            std::string field =
                f.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            field = field.substr(0, 10);
            field = field.substr(0, field.find('.'));
            std::size_t k = field.find_first_of("FIGEX");
            if (k == std::string::npos) {
                columns = 0;
            } else if (k == 0) {
                columns += read_integer(std::string_view(field).substr(1));
            } else if (field[k] == 'X') {
                columns += read_integer(std::string_view(field).substr(0, k));
            } else {
                field[k] = ' ';
                int r = 0, w = 0;
                if (runtime::Read_List(field, r, w) != 0) w = 0;
                columns += static_cast<long long>(r) * w;
            }
            if (columns > Most_Columns || columns < -Most_Columns) counted = false;
            if (!counted || comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    n = counted ? static_cast<int>(columns) : 0;
    if (n == 0) {
        Set_Strings_Error("Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    }
}

}  // namespace quarnel
