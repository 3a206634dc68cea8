/*
 * Turns short algebraic texts into coefficients, matrix rows and origin shifts. An expression is
 * cut into terms at its signs, each term gives up its letter, and what remains is read as a number
 * or a fraction. A matrix symbol runs that path once per row, while a setting is first split at
 * its separator, its matrix part taking the row path and its origin part going straight to the
 * number reader. Failures end in the shared error state: the matrix and setting parsers clear it
 * on entry, whereas the coefficient and expression readers only set it, so whoever calls those
 * directly has to clear it beforehand.
 */
#include "numerics/strings_expr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"

namespace quarnel {

namespace {

constexpr auto npos = std::string_view::npos;
constexpr char Illegal_Symbol_Text[] = " The provided symbol is illegal: ";

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// Returns i unchanged when no digit stands there, which is how Read_Real recognises an empty run
// of digits.
std::size_t Skip_Digits(std::string_view s, std::size_t i) {
    while (i < s.size() && Is_Digit(s[i])) ++i;
    return i;
}

// A real in free format: optional sign, digits with an optional decimal point, an optional
// exponent introduced by E or D. Nothing else may stand in the text but surrounding blanks.
bool Read_Real(std::string_view text, float& value) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == npos) return false;
    std::string_view t = Trimmed(text.substr(first));
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    std::size_t int_end = Skip_Digits(t, i), frac_end = int_end;
    if (frac_end < t.size() && t[frac_end] == '.') frac_end = Skip_Digits(t, frac_end + 1);
    // Without a digit before the point there must be one after it: "." leaves frac_end at int_end
    // + 1 and is refused, ".5" reaches int_end + 2 and passes. A lone sign is refused here too.
    if (int_end == i && frac_end <= int_end + 1) return false;
    std::size_t end = frac_end;
    if (end < t.size() && std::string_view("EeDd").find(t[end]) != npos) {
        std::size_t j = end + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        end = Skip_Digits(t, j);
        // An exponent letter with no digits after it, as in "1e" or "1e+", makes the whole text
        // illegal.
        if (end == j) return false;
    }
    if (end != t.size()) return false;
    // std::from_chars takes neither a leading '+' nor a D exponent, so both are rewritten first:
    // "+1.5D2" is handed over as "1.5e2".
    std::string number(t[0] == '+' ? t.substr(1) : t);
    std::replace_if(
        number.begin(), number.end(), [](char c) { return c == 'D' || c == 'd'; }, 'e');
    double x = 0.0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), x);
    if (ec != std::errc() || ptr != number.data() + number.size()) return false;
    // Out of the single-precision range the conversion would be undefined.
    if (!(std::abs(x) <= std::numeric_limits<float>::max())) return false;
    value = static_cast<float>(x);
    return true;
}

// The coefficient and, on failure, its message, leaving the error state alone.
bool Coefficient(std::string_view text, float& value, std::string& message) {
    std::string_view t = Trimmed(text);
    // Zero is set first, so a fraction that fails below returns 0 and not a half-read numerator.
    value = 0.0f;
    if (t.empty() || t == "+") {
        value = 1.0f;
        return true;
    }
    // The term -x arrives as "-" once its letter has been taken out.
    if (t == "-") {
        value = -1.0f;
        return true;
    }
    // The first slash divides the text; a second one stays in the denominator, where Read_Real
    // refuses it. "-1/4" is read as -1 and 4 and gives -0.25.
    std::size_t slash = t.find('/');
    if (slash == npos) {
        if (Read_Real(t, value)) return true;
        value = 0.0f;
        message = Illegal_Symbol_Text + std::string(t);
        return false;
    }
    float numerator = 0.0f, denominator = 0.0f;
    std::string_view num = t.substr(0, slash), den = t.substr(slash + 1);
    if (!Read_Real(num, numerator)) {
        message = Illegal_Symbol_Text + std::string(Trimmed(num));
        return false;
    }
    if (!Read_Real(den, denominator)) {
        message = Illegal_Symbol_Text + std::string(den);
        return false;
    }
    if (denominator == 0.0f) {
        message = Illegal_Symbol_Text + std::string(t);
        return false;
    }
    value = numerator / denominator;
    return true;
}

// Positions (0-based) of the "+" and "-" signs outside double-quoted stretches, in order.
std::vector<std::size_t> Sign_Positions(std::string_view text) {
    // A text cannot hold more signs than characters, so this size is enough; the lower bound of 1
    // covers a blank text.
    Array<int, 1> pos(std::max(1, Len_Trim(text)));
    std::vector<std::size_t> signs;
    for (char sign : {'+', '-'}) {
        int n = 0;
        Find_Separators(text, sign, pos, n);
        for (int k = 1; k <= n; ++k) signs.push_back(static_cast<std::size_t>(pos(k) - 1));
    }
    // The pluses were collected before the minuses, but Cut_Terms measures each term up to the
    // next sign and needs them in text order.
    std::sort(signs.begin(), signs.end());
    return signs;
}

// The terms of an expression, blanks removed: a "+" starts a term and is dropped, a "-" starts
// one and stays; a blank text before the first sign is no term.
std::vector<std::string> Cut_Terms(std::string_view e) {
    std::vector<std::size_t> signs = Sign_Positions(e);
    std::vector<std::string> terms;
    // In x-y+1/2 the signs stand at 1 and 3: the lead is "x", and the loop adds "-y" and "1/2".
    std::size_t first_end = signs.empty() ? e.size() : signs.front();
    std::string lead = Remove_Blanks(e.substr(0, first_end));
    // A text without signs is one term even when blank; a blank term holds no letter, so its
    // coefficients stay zero.
    if (signs.empty() || !lead.empty()) terms.push_back(lead);
    for (std::size_t k = 0; k < signs.size(); ++k) {
        std::size_t from = e[signs[k]] == '+' ? signs[k] + 1 : signs[k];
        std::size_t to = k + 1 < signs.size() ? signs[k + 1] : e.size();
        terms.push_back(Remove_Blanks(e.substr(from, to - from)));
    }
    return terms;
}

// What is left of a term for its coefficient once its letter at p is taken out: the letter
// stands for 1 where nothing else would carry the value (x, x/2, -x/2).
std::string Coefficient_Text(std::string term, std::size_t p) {
    char before = p > 0 ? term[p - 1] : '\0';
    char after = p + 1 < term.size() ? term[p + 1] : '\0';
    // x gives "1", x/2 gives "1/2" and -x/2 gives "-1/2"; 2x/3 has its own number and gives "2/3",
    // and -x leaves "-", which reads as -1.
    bool one =
        (p == 0 && (term.size() == 1 || after == '/')) || (p > 0 && before == '-' && after == '/');
    term[p] = one ? '1' : ' ';
    return Remove_Blanks(term);
}

constexpr int Max_Terms = 3;

// The three texts of a matrix symbol: before its first comma, between the first and the last,
// after the last; blanks removed.
std::array<std::string, 3> Matrix_Rows(std::string_view symbol) {
    std::size_t first = symbol.find(','), last = symbol.rfind(',');
    if (first == npos) return {"", "", Remove_Blanks(symbol)};
    // With a single comma first equals last and the middle row is blank, hence zero. With more
    // than two, the extra commas stay in the middle text.
    std::string_view middle = first < last ? symbol.substr(first + 1, last - first - 1) : "";
    return {Remove_Blanks(symbol.substr(0, first)), Remove_Blanks(middle),
            Remove_Blanks(symbol.substr(last + 1))};
}

// A bad row sets the error state but does not stop the rows after it, so the matrix is written in
// full either way and the caller has to look at the error state.
void Read_Matrix(std::string_view symbol, Mat3& matrix, const std::array<char, 3>& letters) {
    std::array<std::string, 3> rows = Matrix_Rows(symbol);
    for (int i = 1; i <= 3; ++i) {
        Vec3 row;
        Parse_Linear_Expression(rows[i - 1], row, letters);
        for (int j = 1; j <= 3; ++j) matrix(i, j) = row(j);
    }
}

// Uses Coefficient and not Read_Coefficient, so that a failure is reported together with the whole
// origin text. Unless the part holds exactly two commas, the origin keeps its old values.
void Read_Origin(std::string_view part, Vec3& origin) {
    Array<int, 1> commas(std::max(1, Len_Trim(part)));
    int n = 0;
    Find_Separators(part, ',', commas, n);
    if (Len_Trim(part) == 0 || n != 2) {
        Set_Strings_Error(" Bad origin setting...: " + std::string(Trimmed(part)));
        return;
    }
    std::size_t c1 = static_cast<std::size_t>(commas(1) - 1);
    std::size_t c2 = static_cast<std::size_t>(commas(2) - 1);
    // For "1/2,0,0" the commas lie at 3 and 5, which gives "1/2", "0" and "0".
    std::array<std::string_view, 3> parts = {part.substr(0, c1), part.substr(c1 + 1, c2 - c1 - 1),
                                             part.substr(c2 + 1)};
    std::string failure;
    for (int k = 1; k <= 3; ++k) {
        std::string message;
        // The loop goes on after a failure: the bad component becomes 0, and the message of the
        // last one that failed is reported.
        if (!Coefficient(parts[k - 1], origin(k), message)) failure = message;
    }
    if (!failure.empty())
        Set_Strings_Error(" Bad origing setting...: " + std::string(Trimmed(failure)) +
                          " :: " + std::string(Trimmed(part)));
}

}  // namespace

void Read_Coefficient(std::string_view text, float& value) {
    std::string message;
    if (!Coefficient(text, value, message)) Set_Strings_Error(message);
}

void Parse_Linear_Expression(std::string_view expression, Vec3& coefficients,
                             const std::array<char, 3>& letters) {
    coefficients = Vec3{};
    std::vector<std::string> terms = Cut_Terms(expression);
    std::string illegal = Illegal_Symbol_Text + std::string(Trimmed(expression));
    if (static_cast<int>(terms.size()) > Max_Terms) {
        Set_Strings_Error(illegal);
        return;
    }
    std::array<bool, 3> used{};
    for (const std::string& term : terms) {
        int k = 0;
        std::size_t p = npos;
        while (k < 3 && (p = term.find(letters[k])) == npos) ++k;
        if (k == 3) continue;
        // A repeated letter ends the parse, with the coefficients read before it still in place.
        if (used[k]) {
            Set_Strings_Error(illegal);
            return;
        }
        used[k] = true;
        // An illegal coefficient is stored as 0 with the error set, and the remaining terms are
        // still read.
        Read_Coefficient(Coefficient_Text(term, p), coefficients(k + 1));
    }
}

void Parse_Matrix_Symbol(std::string_view symbol, Mat3& matrix,
                         const std::array<char, 3>& letters) {
    Clear_Strings_Error();
    Read_Matrix(symbol, matrix, letters);
}

void Parse_Setting_Transformation(std::string_view text, Mat3& matrix, Vec3& origin,
                                  std::optional<std::string_view> letters_and_separator) {
    Clear_Strings_Error();
    std::array<char, 3> letters = {'a', 'b', 'c'};
    char separator = ';';
    if (letters_and_separator) {
        // The text is compared in lower case, so the letters are too.
        std::string given = Lower_Case(Padded(*letters_and_separator, 4));
        letters = {given[0], given[1], given[2]};
        separator = given[3];
    }
    std::string copy(text);
    for (char bracket : {'(', ')'})
        if (std::size_t i = copy.find(bracket); i != npos) copy[i] = ' ';
    Set_Lower_Case(copy);
    copy.erase(0, std::min(copy.size(), copy.find_first_not_of(' ')));
    std::size_t k = copy.find(separator);
    // Without a separator neither the matrix nor the origin is touched.
    if (k == npos) {
        Set_Strings_Error(" No appropriate separator (" + std::string(1, separator) +
                          ") is present in the input string:" + std::string(Trimmed(text)));
        return;
    }
    // Both parts are views into `copy`, which must not change from here on. "(a-b,a+b,c;1/2,0,0)"
    // has become "a-b,a+b,c;1/2,0,0" plus a blank, so k is 9.
    std::string_view matrix_part = std::string_view(copy).substr(0, k);
    std::string_view origin_part = std::string_view(copy).substr(k + 1);
    // The first letter alone decides the order: "1/2,0,0;a-b,a+b,c" has no a before the separator,
    // so the parts change places.
    if (matrix_part.find(letters[0]) == npos) std::swap(matrix_part, origin_part);
    Clear_Strings_Error();
    Read_Matrix(matrix_part, matrix, letters);
    if (Strings_Error)
        Set_Strings_Error(" Bad matrix setting...: " + std::string(Trimmed(Strings_Error_Text)));
    Read_Origin(origin_part, origin);
}

}  // namespace quarnel
