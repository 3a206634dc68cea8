#include "numerics/strings_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// The parts of a word the grammar took, as places in the word, so that the common number is
// read without building any text: where the mantissa's and the uncertainty's significant digits
// stand (leading zeros passed over; a point among them is skipped), how many there are, the
// first 19 of the mantissa as an integer, and the power of ten of their last digit.
struct Digits {
    std::size_t first = 0, end = 0;  // the digits from the first significant one (point included)
    int count = 0;                   // significant digits
    std::uint64_t leading = 0;       // the first min(count, 19) of them
};

struct Parts {
    bool negative = false;
    Digits mantissa;
    Digits uncertainty;
    bool has_uncertainty = false;
    long long power = 0;
};

void Take_Digit(Digits& d, std::size_t at, char c) {
    if (d.count == 0) {
        if (c == '0') return;
        d.first = at;
    }
    if (d.count < 19) d.leading = 10 * d.leading + static_cast<std::uint64_t>(c - '0');
    ++d.count;
    d.end = at + 1;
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
            Take_Digit(p.mantissa, i, w[i]);
            if (point) ++decimals;
        } else if (w[i] == '.' && !point) {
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
    if (i < n && exponent_letter(w[i])) {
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
        for (; i < n && Is_Digit(w[i]); ++i) Take_Digit(p.uncertainty, i, w[i]);
        if (i == first || i == n || w[i] != ')') return false;
        ++i;
    }
    p.power = std::clamp(exponent - decimals, -Power_Cap, Power_Cap);
    return i == n;
}

// Powers of ten that single and double precision hold exactly.
constexpr float Float_Powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr double Double_Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits x 10^power in one exact operation where both factors are exact in T (Clinger's
// fast path): then the result is the correctly rounded value. False where they are not.
template <class T, std::size_t N>
bool Exact_Value(const Digits& d, long long power, const T (&powers)[N], std::uint64_t limit,
                 T& value) {
    // The power of ten of the last digit taken into `leading`, which holds every digit here.
    const long long e10 = power;
    const long long reach = static_cast<long long>(N) - 1;
    if (d.count > 19 || d.leading > limit || e10 < -reach || e10 > reach) return false;
    const T m = static_cast<T>(d.leading);
    value = e10 < 0 ? m / powers[-e10] : m * powers[e10];
    return true;
}

// digits x 10^power rounded once to T; false when it lies beyond T's range (a value below it
// is 0, as the run time reads one).
template <class T, std::size_t N>
bool Decimal_Value(std::string_view w, const Digits& d, long long power, const T (&powers)[N],
                   std::uint64_t limit, T& value) {
    value = T(0);
    if (d.count == 0) return true;
    if (Exact_Value(d, power, powers, limit, value)) return true;
    // The significant digits and the exponent as one decimal text, on the stack where it fits.
    char small[128];
    std::string large;
    const std::size_t room = static_cast<std::size_t>(d.count) + 24;
    char* text = small;
    if (room > sizeof small) {
        large.resize(room);
        text = large.data();
    }
    std::size_t k = 0;
    for (std::size_t i = d.first; i < d.end; ++i)
        if (w[i] != '.') text[k++] = w[i];
    text[k++] = 'e';
    k = static_cast<std::size_t>(std::to_chars(text + k, text + room, power).ptr - text);
    const auto r = std::from_chars(text, text + k, value);
    if (r.ec == std::errc::result_out_of_range) {
        value = T(0);
        return power + d.count <= 0;
    }
    return r.ec == std::errc() && std::isfinite(value);
}

bool Value_Of(std::string_view w, const Digits& d, long long power, bool single, double& value) {
    if (!single) return Decimal_Value(w, d, power, Double_Powers, std::uint64_t{1} << 53, value);
    float v = 0.0f;
    if (!Decimal_Value(w, d, power, Float_Powers, std::uint64_t{1} << 24, v)) return false;
    value = v;
    return true;
}

// An integer of the grammar: an optional sign and digits alone, within 32 bits. False when the
// word is no such integer; otherwise the verdict in `r` (Not_Finite beyond 32 bits).
bool Scan_Integer(std::string_view w, const Number_Grammar& g, Number_Reading& r) {
    int v = 0;
    const int form = Integer_Form(w, g.Plus_Sign, v);
    if (form < 0) return false;
    r.Verdict = form == 1 ? Number_Verdict::Number : Number_Verdict::Not_Finite;
    r.Value = static_cast<double>(v);
    return true;
}

}  // namespace

Number_Reading Read_Number(std::string_view word, const Number_Grammar& grammar) {
    Number_Reading r;
    // The blanks around the word, passed over by hand: every number of every file comes here.
    std::size_t b = 0, e = word.size();
    while (b < e && word[b] == ' ') ++b;
    while (e > b && word[e - 1] == ' ') --e;
    const std::string_view w = word.substr(b, e - b);
    if (grammar.Integer) {
        if (!Scan_Integer(w, grammar, r) && Not_Finite_Number(w))
            r.Verdict = Number_Verdict::Not_Finite;
        return r;
    }
    Parts p;
    if (!Scan(w, grammar, p)) {
        if (Not_Finite_Number(w)) r.Verdict = Number_Verdict::Not_Finite;
        return r;
    }
    r.Verdict = Number_Verdict::Not_Finite;
    if (!Value_Of(w, p.mantissa, p.power, grammar.Single, r.Value)) return r;
    if (p.negative) r.Value = -r.Value;
    if (!Value_Of(w, p.uncertainty, p.power, grammar.Single, r.Uncertainty)) return r;
    r.Has_Uncertainty = p.has_uncertainty;
    r.Verdict = Number_Verdict::Number;
    return r;
}

// The common form of a fixed-point field, an optional minus and at most seven digits with at
// most one point, read in one exact operation (digits and power of ten both exact in a float);
// false for any other word, which the whole grammar then reads.
bool Short_Fixed_Point(std::string_view w, float& value) {
    std::size_t i = 0;
    const bool negative = !w.empty() && w[0] == '-';
    if (negative) ++i;
    std::uint32_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; i < w.size(); ++i) {
        const char c = w[i];
        if (c >= '0' && c <= '9') {
            if (++count > 7) return false;
            digits = 10 * digits + static_cast<std::uint32_t>(c - '0');
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const float m = static_cast<float>(digits) / Float_Powers[decimals];
    value = negative ? -m : m;
    return true;
}

bool Read_Number(std::string_view word, float& value, Number_Grammar grammar) {
    {
        std::size_t b = 0, e = word.size();
        while (b < e && word[b] == ' ') ++b;
        while (e > b && word[e - 1] == ' ') --e;
        if (!grammar.Integer && Short_Fixed_Point(word.substr(b, e - b), value)) return true;
    }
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

bool Is_Number(std::string_view word, const Number_Grammar& grammar) {
    return Read_Number(word, grammar).Verdict == Number_Verdict::Number;
}

std::string List_Value_Not_A_Number(std::string_view text, const Number_Grammar& grammar,
                                    Number_Verdict* verdict, int values) {
    std::string refused;
    Number_Verdict found = Number_Verdict::Number;
    For_Each_List_Value(text, [&](const List_Value& v) {
        if (values >= 0 && v.item >= values) return false;
        if (v.zero_repeat || v.quoted) {
            refused = std::string(v.word);
            found = Number_Verdict::Not_A_Number;
            return false;
        }
        if (v.null) return true;
        found = Read_Number(v.value, grammar).Verdict;
        if (found == Number_Verdict::Number) return true;
        refused = std::string(v.value);
        return false;
    });
    if (verdict) *verdict = found;
    return refused;
}

std::string_view Decimal_Comma_Among_Blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Whether two values stand apart by blanks alone, no comma between them.
    bool by_blanks = false;
    for (std::size_t i = 0; i < text.size() && !by_blanks;) {
        while (i < text.size() && !blank(text[i]) && text[i] != ',') ++i;
        bool comma = false;
        const std::size_t gap = i;
        while (i < text.size() && (blank(text[i]) || text[i] == ',')) comma |= text[i++] == ',';
        by_blanks = gap > 0 && i > gap && i < text.size() && !comma;
    }
    if (!by_blanks) return {};
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == ',' && digit(text[i - 1]) && digit(text[i + 1])) {
            std::size_t b = i, e = i;
            while (b > 0 && !blank(text[b - 1])) --b;
            while (e < text.size() && !blank(text[e])) ++e;
            return text.substr(b, e - b);
        }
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
