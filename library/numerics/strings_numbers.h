// The grammar of a number in the suite's input files, written once for every reader.
//
// How to call it: a reader that has cut a word out of its line (a keyword value, a CIF item, a
// column of a loop) reads it with
//
//     const Number_Reading r = Read_Number(word, Number_Grammar{.Uncertainty = true});
//     if (r.Verdict != Number_Verdict::Number)
//         refuse with Number_Word_Refusal_Text(word, r.Verdict, "line 7 of job.cif", line);
//     else use r.Value (and r.Uncertainty where the field has one);
//
// or, where the field is one plain value, `if (!Read_Number(word, x)) ...`. A field whose
// format writes more than the plain number says so in its Number_Grammar: an uncertainty in
// brackets, a Fortran D exponent, an integer, double precision.
//
// A number is, and nothing else is: an optional sign, digits with at most one point (digits
// before it, after it or both: 5, 5., .5, 5.5), then optionally an exponent letter (E or e; D
// or d where the grammar allows it) with an optional sign and at least one digit, then, where
// the grammar allows it, an uncertainty of digits in brackets that ends the word (1.234(5),
// 1.2E-3(4)). So 1e, 1e-, -, ., +-1, 0x10, 1,5, 0.1.5, 1..5, 1.5(3)x, nan, inf and words are no
// numbers, and a number beyond the range of its field (1e400; 1e39 in single precision) is no
// value a field can hold.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace quarnel {

// What a field's format writes beyond the plain number (sign, digits, point, E exponent).
struct Number_Grammar {
    bool Uncertainty = false;  // an uncertainty in brackets after the number: 1.234(5)
    bool D_Exponent = false;   // the exponent letter D or d, as Fortran writes double precision
    bool Plus_Sign = true;     // a leading plus sign: +0.5
    bool Integer = false;      // digits alone, with an optional sign, within 32 bits
    bool Single = true;        // the value must be finite in single precision (else in double)
};

enum class Number_Verdict {
    Number,        // read whole: the value is the field's
    Not_A_Number,  // a word that is no number of the grammar (1e, -, 0x10, 1,5, abc)
    Not_Finite,    // a number the field cannot hold: NaN, Inf, 1e400, 1e39 in single precision,
                   // an integer beyond 32 bits
};

struct Number_Reading {
    Number_Verdict Verdict = Number_Verdict::Not_A_Number;
    double Value = 0.0;        // rounded once from the decimal text (then to single where the
                               // grammar is single precision)
    double Uncertainty = 0.0;  // in the units of the value: 1.234(5) gives 0.005; 0 when none
    bool Has_Uncertainty = false;
};

// Reads the word whole by the grammar; blanks around it are passed over, one inside it makes
// no number. A word that is no number of the grammar but that the run time's free-format reader
// takes for a value single precision cannot hold (NaN, Inf, 1d400) has the verdict Not_Finite,
// so that it is refused for what it is.
Number_Reading Read_Number(std::string_view word, const Number_Grammar& grammar = {});

// The value of a word read whole, in `value`; false (value unchanged) when it is no number or
// one the field cannot hold.
bool Read_Number(std::string_view word, float& value, Number_Grammar grammar = {});
bool Read_Number(std::string_view word, double& value, Number_Grammar grammar = {});
bool Read_Number(std::string_view word, int& value,
                 const Number_Grammar& grammar = {.Integer = true});

// The integer form of the grammar (an optional sign, digits alone; the plus sign where the
// grammar allows it) of a word without blanks around it: 1 for an integer within 32 bits (its
// value in `value`), 0 for one beyond them, -1 for a word of another form. Inline, as every
// count of a numor or a data file is read by it.
inline int Integer_Form(std::string_view w, bool plus_sign, int& value) {
    const std::size_t n = w.size();
    // Nearly every integer read is digits alone; nine of them cannot leave 32 bits, so they
    // are taken in one pass here, as from_chars would take them.
    if (n != 0 && n <= 9) {
        int v = 0;
        std::size_t k = 0;
        for (; k < n && w[k] >= '0' && w[k] <= '9'; ++k) v = 10 * v + (w[k] - '0');
        if (k == n) {
            value = v;
            return 1;
        }
    }
    std::size_t i = 0;
    if (i < n && (w[i] == '+' || w[i] == '-')) {
        if (w[i] == '+' && !plus_sign) return -1;
        ++i;
    }
    if (i == n || w[i] < '0' || w[i] > '9') return -1;
    // from_chars takes the minus sign itself, and any number of leading zeros.
    const char* first = w.data() + (w[0] == '-' ? 0 : i);
    int v = 0;
    const auto [end, ec] = std::from_chars(first, w.data() + n, v);
    if (end != w.data() + n) return -1;
    if (ec != std::errc()) return 0;
    value = v;
    return 1;
}

inline bool Read_Number(std::string_view word, int& value, const Number_Grammar& grammar) {
    std::size_t b = 0, e = word.size();
    while (b < e && word[b] == ' ') ++b;
    while (e > b && word[e - 1] == ' ') --e;
    return Integer_Form(word.substr(b, e - b), grammar.Plus_Sign, value) == 1;
}

// True when the word is a number of the grammar that the field can hold.
bool Is_Number(std::string_view word, const Number_Grammar& grammar = {});

// One value of a free-format (list-directed) text as the run time's list reader
// (runtime::Read_List) takes it. Blanks, tabs or commas separate the values; a comma before
// the first value, or after a comma, stands for a null value (the item keeps its value), while a
// comma right after a value only ends it; r*value repeats the value r times (r digits), r* gives
// r nulls; "/" ends the list. A quoted text ('...' or "...") or a parenthesised pair is one
// value, no number.
struct List_Value {
    std::string_view word;     // as written, with its r* and quotes
    std::string_view value;    // the value itself: the word without r*; empty for a null
    long long item = 0;        // how many items the values before it fill
    long long repeat = 1;      // how many items it fills
    std::size_t end = 0;       // where it ends in the text
    bool null = false;         // a null value, or r nulls
    bool by_comma = false;     // a null that a comma makes
    bool quoted = false;       // a quoted text or a pair
    bool zero_repeat = false;  // 0*value, which the reader refuses
};

// Calls `take` with each value of the text in turn, as long as it returns true, up to the end
// of the text or a "/" (or an unclosed quote, after the value it begins). The one walk of a list
// that every check of a list-directed read goes by.
template <class Take>
void For_Each_List_Value(std::string_view text, Take&& take) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto separator = [&](char c) { return blank(c) || c == ',' || c == '/'; };
    std::size_t i = 0;
    long long item = 0;
    bool after_value = false;
    while (true) {
        while (i < text.size() && blank(text[i])) ++i;
        if (i == text.size() || text[i] == '/') return;
        List_Value v;
        v.item = item;
        if (text[i] == ',') {
            ++i;
            if (after_value) {
                after_value = false;
                continue;
            }
            v.null = v.by_comma = true;
            v.word = text.substr(i - 1, 1);
            v.end = i;
        } else if (text[i] == '\'' || text[i] == '"' || text[i] == '(') {
            const char close = text[i] == '(' ? ')' : text[i];
            const std::size_t end = text.find(close, i + 1);
            v.quoted = true;
            if (end == std::string_view::npos) {
                std::size_t e = i;
                while (e < text.size() && !blank(text[e])) ++e;
                v.word = v.value = text.substr(i, e - i);
                v.end = e;
                take(static_cast<const List_Value&>(v));
                return;
            }
            v.word = v.value = text.substr(i, end + 1 - i);
            i = v.end = end + 1;
            after_value = true;
        } else {
            const std::size_t start = i;
            while (i < text.size() && !separator(text[i])) ++i;
            v.word = v.value = text.substr(start, i - start);
            v.end = i;
            const std::size_t star = v.word.find('*');
            bool digits = star != std::string_view::npos && star > 0;
            for (std::size_t k = 0; digits && k < star; ++k)
                digits = v.word[k] >= '0' && v.word[k] <= '9';
            if (digits) {
                long long r = 0;
                for (std::size_t k = 0; k < star; ++k)
                    r = std::min(10 * r + (v.word[k] - '0'), 1LL << 40);
                v.repeat = r;
                v.zero_repeat = r == 0;
                v.value = v.word.substr(star + 1);
                v.null = v.value.empty();
            }
            after_value = true;
        }
        if (!take(static_cast<const List_Value&>(v))) return;
        item += v.repeat;
    }
}

// The first value of a free-format (list-directed) text that is no number of the grammar, as
// the run time's list reader cuts the text into values (For_Each_List_Value); with `values` at 0
// or above, only the first that many values (those a read of that many items takes; a repeat
// counts its r). Empty, with the verdict Number, when every value is a number; otherwise the
// value as written (the whole r*value where r is no integer or 0; a quoted text whole), with
// its verdict.
std::string List_Value_Not_A_Number(std::string_view text, const Number_Grammar& grammar = {},
                                    Number_Verdict* verdict = nullptr, int values = -1);

// The blank-separated word of a free-format text that holds a comma between two digits while
// blanks alone separate some of its values ("12,5 400", "5,5 7"): a decimal comma, which a list
// read takes for a separator and so for other numbers than those written. Empty when there is
// none: "0,0,1", "0.1, 0.2 0.3" and "12.5 400" hold none.
std::string_view Decimal_Comma_Among_Blanks(std::string_view text);

// The refusal of a word by its verdict, in the readers' words: "The word 1e in line 7 of
// job.qkf is not a number: " followed by the line's text, "The number NaN in ... is not finite:
// ...", or, for an integer field, "The number 1e12 in ... is beyond the range of an integer
// field: ..." (Word_Refusal_Text and Number_Refusal_Text of strings_words.h; `place` may be
// empty); a word of an integer field that is no integer is "The word 1.5 in ... is not an
// integer: ...".
std::string Number_Word_Refusal_Text(std::string_view word, Number_Verdict verdict,
                                     std::string_view place, std::string_view text,
                                     bool integer = false);

}  // namespace quarnel
