/*
 * Edits blank-padded texts in place, splits and scans lines, and converts between text and
 * numbers. The editing functions treat the size of the string passed in as a fixed field width:
 * they build a new value and hand it to one helper that pads or cuts it to that size, so a caller
 * must size its string before the call. Positions in the interfaces count from 1. Reading a number
 * goes through one double-based reader, whose status is passed on and which leaves the target
 * untouched on failure. Writing a number goes through one formatting template, and the named
 * output adds the trimming of zeros.
 */
#include "pdf_strings.h"

#include <algorithm>
#include <cmath>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace paircurve {

namespace rt = quarnel::runtime;

namespace {

// Writes the result from position 1 of a text of the given length, padded and cut.
void Store(std::string& text, std::string value, std::size_t length) {
    value.resize(length, ' ');
    text = std::move(value);
}

}  // namespace

// Only blanks are skipped, so a leading tab stays in place. A text of blanks stays blank at the
// same size.
void Left_Adjust(std::string& text) {
    const std::size_t n = text.size();
    const std::size_t first = text.find_first_not_of(' ');
    Store(text, first == std::string::npos ? std::string() : text.substr(first), n);
}

// Unlike the editing functions, this returns a text without padding, at most length characters
// long. Quoted parts are put in upper case too, so the copy suits keyword tests and not the
// reading of names.
std::string Key_Copy(std::string_view line, std::size_t length) {
    std::string t = quarnel::Upper_Case(line);
    const std::size_t first = t.find_first_not_of(' ');
    t = first == std::string::npos ? std::string() : t.substr(first);
    if (t.size() > length) t.resize(length);
    return t;
}

// A run of blanks and tabs becomes one blank, and the freed places are filled with blanks at the
// end.
void Compact_Text(std::string& text) {
    const std::size_t n = text.size();
    Left_Adjust(text);
    const std::size_t len = quarnel::Trimmed(text).size();
    std::string out;
    bool in_run = false;
    for (std::size_t i = 0; i < len; ++i) {
        // Taken as unsigned so that bytes above 127 count as printable; as a signed char they
        // would be negative and be dropped with the control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t') {
            if (!in_run) out += ' ';
            in_run = true;
        } else if (c >= 33) {
            out += static_cast<char>(c);
            in_run = false;
        }
        // control characters are dropped and do not break a run
    }
    Store(text, out, n);
    // Needed a second time: a leading tab passes the first adjustment and has by now become a
    // leading blank.
    Left_Adjust(text);
}

void Remove_White_Space(std::string& text) {
    const std::size_t n = text.size();
    Left_Adjust(text);
    std::string out;
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32) out += c;
    Store(text, out, n);
}

void Keep_Letters_Only(std::string& text) {
    const std::size_t n = text.size();
    Left_Adjust(text);
    std::string out;
    for (const char c : text)
        if (Is_Letter(c)) out += c;
    Store(text, out, n);
}

// A positive shift moves the text right, a negative one left, and what leaves the field is lost:
// "abcd" by 1 gives " abc", by -1 "bcd ".
void Shift_Text(std::string& text, int shift) {
    const std::size_t n = text.size();
    if (shift == 0) return;
    // Handled apart because a left shift beyond the end would ask substr for a start outside the
    // text, which throws.
    if (static_cast<std::size_t>(std::abs(shift)) >= n) {
        text.assign(n, ' ');
    } else if (shift > 0) {
        Store(text, std::string(static_cast<std::size_t>(shift), ' ') + text, n);
    } else {
        Store(text, text.substr(static_cast<std::size_t>(-shift)), n);
    }
}

// The insertion loses its trailing blanks and goes in before the given position; the rest moves
// right and is cut at the field's end. "XY" at position 3 of "abcdef" gives "abXYcd". A position
// outside the text changes nothing.
void Insert_Text(std::string& text, std::string_view insertion, int position) {
    const std::size_t n = text.size();
    if (position < 1 || static_cast<std::size_t>(position) > n) return;
    const std::size_t at = static_cast<std::size_t>(position - 1);
    const std::size_t l = quarnel::Trimmed(insertion).size();
    Store(text, text.substr(0, at) + std::string(insertion.substr(0, l)) + text.substr(at), n);
}

// Removes the first occurrence only. The search uses the substring with its trailing blanks, while
// the deletion uses the length without them: "ab " matches only where a blank follows, and that
// blank stays.
void Delete_Substring(std::string& text, std::string_view substring) {
    const std::size_t n = text.size();
    const std::size_t at = text.find(substring);
    const std::size_t l = quarnel::Trimmed(substring).size();
    if (at == std::string::npos || l == 0) return;
    Store(text, text.substr(0, at) + text.substr(at + l), n);
}

void Delete_All_Substrings(std::string& text, std::string_view substring) {
    // A substring of blanks deletes nothing: nothing to repeat.
    if (quarnel::Trimmed(substring).size() == 0) return;
    while (text.find(substring) != std::string::npos) Delete_Substring(text, substring);
}

namespace {

// A quote is closed only by the same character that opened it, so an apostrophe inside double
// quotes has no effect. A quote left open protects the rest of the text. The result comes back
// without trailing blanks.
std::string Case_Unquoted(std::string_view text, bool upper) {
    std::string out(text.substr(0, quarnel::Trimmed(text).size()));
    char quote = 0;
    for (char& c : out) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (upper && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!upper && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace

std::string Upper_Case_Unquoted(std::string_view text) {
    return Case_Unquoted(text, true);
}

std::string Lower_Case_Unquoted(std::string_view text) {
    return Case_Unquoted(text, false);
}

// Searches forward from an opening delimiter and backward from a closing one. Only the two
// characters of that pair are counted; other kinds of brackets are ignored. When the start is no
// delimiter or no partner is found, a message goes to unit 6 and result keeps its old value, so
// the caller should preset it.
void Find_Matching_Delimiter(std::string_view text, int position, int& result) {
    const int len = static_cast<int>(quarnel::Trimmed(text).size());
    const char c = position >= 1 && position <= static_cast<int>(text.size())
                       ? text[static_cast<std::size_t>(position - 1)]
                       : ' ';
    const std::string_view opening = "([{<", closing = ")]}>";
    char partner = 0;
    int step = 0;
    if (const std::size_t k = opening.find(c); k != std::string_view::npos) {
        partner = closing[k], step = 1;
    } else if (const std::size_t k2 = closing.find(c); k2 != std::string_view::npos) {
        partner = opening[k2], step = -1;
    } else {
        rt::Write_Line(6, std::string(1, c) + " is not a valid delimiter");
        return;
    }
    // The delimiter at the start counts as depth 1. In "(a(b)c)" from position 1, the depth goes
    // to 2 at position 3, back to 1 at 5 and to 0 at 7, which is the result.
    int depth = 1;
    for (int p = position + step; p >= 1 && p <= len; p += step) {
        const char t = text[static_cast<std::size_t>(p - 1)];
        if (t == c) ++depth;
        if (t == partner && --depth == 0) {
            result = p;
            return;
        }
    }
    rt::Write_Line(6, std::string(1, c) + " has no matching delimiter");
}

// Puts the part before the first delimiter into before, at the size that string already has, and
// leaves the rest in text, left-adjusted. Without a delimiter the whole text goes to before and
// text becomes blank. A blank text returns early with before unchanged and the separator set to a
// blank.
void Split_At_First_Delimiter(std::string& text, std::string_view delimiters, std::string& before,
                              char* separator) {
    if (separator) *separator = ' ';
    Left_Adjust(text);
    Compact_Text(text);
    const std::size_t len = quarnel::Trimmed(text).size();
    if (len == 0) return;
    const std::size_t before_length = before.size();
    std::string part;
    bool escape = false;
    std::size_t next = std::string::npos;  // where the rest starts
    for (std::size_t i = 0; i < len; ++i) {
        const char c = text[i];
        if (escape) {
            // The character after a backslash is taken as it is, even if it is a delimiter:
            // "a\,b,c" split at commas gives "a\,b" and "c". The backslash is kept in the part;
            // Remove_Backslashes can take it out later.
            part += c;
            escape = false;
        } else if (c == '\\') {
            part += c;
            escape = true;
        } else if (delimiters.find(c) != std::string_view::npos) {
            if (c != ' ') {
                next = i + 1;
                // A blank directly before another delimiter is merged with it, so with blank and
                // comma as delimiters "a , c" gives "a", the separator ',' and "c". Looking one
                // character ahead is enough because the text has been compacted and has no double
                // blanks.
                if (separator) *separator = c;
            } else if (i + 1 < text.size() &&
                       delimiters.find(text[i + 1]) != std::string_view::npos) {
                next = i + 2;
                if (separator) *separator = text[i + 1];
            } else {
                next = i + 1;
                if (separator) *separator = ' ';
            }
            break;
        } else {
            part += c;
        }
    }
    Store(before, part, before_length);
    const std::size_t n = text.size();
    if (next == std::string::npos || next >= len) {
        text.assign(n, ' ');
    } else {
        Store(text, text.substr(next), n);
    }
    Left_Adjust(text);
}

void Remove_Backslashes(std::string& text) {
    const std::size_t n = text.size();
    Left_Adjust(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character after a backslash is copied and stepped over, so a doubled backslash
        // leaves one. A backslash in the last position is dropped.
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] != '\\') {
            out += text[i];
        }
    }
    Store(text, out, n);
    Left_Adjust(text);
}

// Reads on until a line has content outside its comment and returns 0, or returns the read status
// at the end of the file or on an error. The size of line on entry is the width kept; an empty
// string takes the length of each line read.
int Read_Significant_Line(int unit, std::string& line) {
    const std::size_t n = line.size();
    for (;;) {
        std::string raw;
        const int status = rt::Read_Line(unit, raw);
        if (status != rt::IO_OK) return status;
        Store(line, raw, n == 0 ? raw.size() : n);
        Left_Adjust(line);
        const std::size_t bang = line.find('!');
        if (bang == 0) continue;
        // The comment is overwritten with blanks rather than cut off, which keeps the width. The
        // mark is not checked for quotes, so a '!' inside a quoted name also starts a comment.
        if (bang != std::string::npos)
            line.replace(bang, std::string::npos, line.size() - bang, ' ');
        if (quarnel::Trimmed(line).size() > 0) return 0;
    }
}

bool Is_Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

namespace {

// The first free-format value of the text as a double; the read status.
int Read_First_Value(std::string_view text, double& value) {
    const std::size_t len = quarnel::Trimmed(text).size();
    // A text with an e or E anywhere must end in a digit: "1.5e3" goes on to be read, "1.5e" is
    // refused here with its own status.
    if (text.find_first_of("eE") != std::string_view::npos &&
        (len == 0 || !Is_Digit(text[len - 1])))
        return Text_Status_Exponent;
    double v = 0.0;
    const int status = rt::Read_List(text, v);
    if (status != rt::IO_OK) return status;
    value = v;
    return 0;
}

}  // namespace

int Text_To_Double(std::string_view text, double& value) {
    return Read_First_Value(text, value);
}

int Text_To_Single(std::string_view text, float& value) {
    double v = 0.0;
    const int status = Read_First_Value(text, v);
    if (status != 0) return status;
    // Tested as a double before the conversion, because a value beyond the largest float cannot be
    // converted with a defined result.
    if (std::fabs(v) > 3.4028234663852886e38) return Text_Status_Range;
    value = static_cast<float>(v);
    return 0;
}

int Text_To_Int64(std::string_view text, std::int64_t& value) {
    double v = 0.0;
    const int status = Read_First_Value(text, v);
    if (status != 0) return status;
    if (std::fabs(v) > 9.223372036854776e18) return Text_Status_Range;
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Since the value passes
    // through a double, whole numbers are exact only up to 2^53.
    value = static_cast<std::int64_t>(std::round(v));
    return 0;
}

// Accepts any number the reader takes, so "1e3" gives 1000. The limit is applied before rounding
// and is the same on both sides of zero.
int Text_To_Int32(std::string_view text, std::int32_t& value) {
    double v = 0.0;
    const int status = Read_First_Value(text, v);
    if (status != 0) return status;
    if (std::fabs(v) > 2147483647.0) return Text_Status_Range;
    value = static_cast<std::int32_t>(std::round(v));
    return 0;
}

namespace {

// Callers pass the bare descriptor, such as "f12.5"; the parentheses are added here.
std::string Edit_Format(std::string_view format) {
    std::string f = "(" + std::string(quarnel::Trimmed_Both(format)) + ")";
    if (f.size() > 80) f.resize(80);
    return f;
}

// The size of text on entry is the room for the result, so an empty string would receive nothing.
template <class T>
void Number_To_Text(T value, std::string& text, std::string_view format) {
    const std::size_t n = text.size();
    Store(text, rt::Format_Text(Edit_Format(format), value), n);
    Left_Adjust(text);
}

template <class T>
void Write_Name_Value(int unit, std::string_view name, T value, std::string_view format) {
    std::string number(32, ' ');
    Number_To_Text(value, number, format);
    Trim_Zeros(number);
    rt::Write_Line(unit, " " + std::string(name.substr(0, quarnel::Trimmed(name).size())) + " = " +
                             std::string(quarnel::Trimmed_Both(number)));
}

}  // namespace

void Number_To_Text_Double(double value, std::string& text, std::string_view format) {
    Number_To_Text(value, text, format);
}
void Number_To_Text_Single(float value, std::string& text, std::string_view format) {
    Number_To_Text(value, text, format);
}
void Number_To_Text_Int64(std::int64_t value, std::string& text, std::string_view format) {
    // std::int64_t is long on some platforms and long long on others; the cast gives the formatter
    // the same type on both.
    Number_To_Text(static_cast<long long>(value), text, format);
}
void Number_To_Text_Int32(std::int32_t value, std::string& text, std::string_view format) {
    Number_To_Text(value, text, format);
}
void Write_Name_Value_Double(int unit, std::string_view name, double value,
                             std::string_view format) {
    Write_Name_Value(unit, name, value, format);
}
void Write_Name_Value_Single(int unit, std::string_view name, float value,
                             std::string_view format) {
    Write_Name_Value(unit, name, value, format);
}
void Write_Name_Value_Int64(int unit, std::string_view name, std::int64_t value,
                            std::string_view format) {
    Write_Name_Value(unit, name, static_cast<long long>(value), format);
}
void Write_Name_Value_Int32(int unit, std::string_view name, std::int32_t value,
                            std::string_view format) {
    Write_Name_Value(unit, name, value, format);
}

// Removes trailing zeros after a decimal point but leaves one digit behind it: "1.500" becomes
// "1.5" and "2.000" becomes "2.0". The exponent is split off first and put back, so "1.500E+03"
// becomes "1.5E+03".
void Trim_Zeros(std::string& number) {
    const std::size_t n = number.size();
    std::string mantissa = number, exponent;
    if (const std::size_t e = number.find_first_of("eE"); e != std::string::npos) {
        mantissa = number.substr(0, e);
        exponent = number.substr(e, 10);
    }
    mantissa = mantissa.substr(0, quarnel::Trimmed(mantissa).size());
    // Without a point the zeros are part of the value, as in "100", and must stay. A zero such as
    // "0.000" has no other digit and is also left as written.
    if (mantissa.find('.') != std::string::npos &&
        mantissa.find_first_not_of("0.+- ") != std::string::npos) {
        std::size_t i = mantissa.size();
        while (i > 0 && mantissa[i - 1] == '0') --i;
        if (i > 0 && mantissa[i - 1] == '.') {
            mantissa = mantissa.substr(0, i) + "0";
        } else {
            mantissa = mantissa.substr(0, i);
        }
    }
    // The field may grow here: "2." in a string of two characters becomes "2.0", which a fixed
    // width would cut again.
    Store(number, mantissa + exponent.substr(0, quarnel::Trimmed(exponent).size()),
          std::max(n, mantissa.size() + exponent.size()));
}

}  // namespace paircurve
