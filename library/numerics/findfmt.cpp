/*
 * Scans a free-format line field by field and builds the fixed-column format that reads it.
 * FindFMT takes a record from the unit, or the caller's own line, and for each type letter gets a
 * code, lets the numeric or text scanner move the column c over the field and measure its width w,
 * and appends a descriptor. Failures travel through the shared FindFMT_Error_Code, so it is tested
 * after each step, and the first one builds the messages and ends the call. The line count and the
 * messages carry over between calls until Reset_FindFMT is called.
 */
#include "numerics/findfmt.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace quarnel {

namespace {

// Numeric kinds are negative, while a text field has the positive code 48 + its greatest length,
// so the sign alone chooses the scanner.
constexpr int Code_Integer = -1;
constexpr int Code_Real = -2;
constexpr char Tab = '\t';

std::string right_adjusted(long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*ld", width, value);
    return buf;
}

bool is_sign(char c) {
    return c == '+' || c == '-';
}
bool is_exponent(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The line as the scanner sees it: columns count from 1, columns beyond the text are blank.
struct Line_View {
    std::string& text;
    char at(int c) const {
        return c >= 1 && c <= static_cast<int>(text.size()) ? text[c - 1] : ' ';
    }
};

// The format being built in a buffer of the caller's length; p is the last position written.
struct Format_Buffer {
    std::string text;
    int length;
    int p = 1;
    bool put(char ch) {
        // The closing parenthesis needs no room of its own, as it later replaces the last comma:
        // "(i4," with p = 4 just fits a length of 4.
        if (p + 1 > length) {
            FindFMT_Error_Code = 9;
            return false;
        }
        ++p;
        text.push_back(ch);
        return true;
    }
    bool put(std::string_view s) {
        for (char ch : s)
            if (!put(ch)) return false;
        return true;
    }
};

// Steps k to the next type letter and gives its code: '5' gives 53 and 'C' gives 60, that is 48 +
// 5 and 48 + 12. Past the end the code is 0; an unknown letter leaves 0 too, but sets error 6.
// Letters must already be in upper case.
void Next_Field_Type_Code(int& code, std::string_view types, int& k, int m) {
    ++k;
    code = 0;
    if (k > m) return;
    char ch = types[k - 1];
    if (ch == 'I') {
        code = Code_Integer;
    } else if (ch == 'F') {
        code = Code_Real;
    } else if (ch >= '1' && ch <= '9') {
        code = static_cast<unsigned char>(ch);
    } else if (ch >= 'A' && ch <= 'E') {
        code = 58 + (ch - 'A');
    } else {
        FindFMT_Error_Code = 6;
    }
}

// Measures one number. On entry c is the last column already used; on return it is the last column
// of the field, or L + 1 when the line ended, and w counts the field's columns with its leading
// blanks. In "  12 3.5" an integer gives c = 4, w = 4, and a real after it c = 9, w = 4. On an
// error c stays where the scan stopped, for the caret.
void Scan_Numeric_Field(int code, Line_View line, int L, int& c, int& w) {
    const bool integer = code == Code_Integer;
    const int s = c;
    w = 0;
    bool sign_seen = false, dot_seen = false;
    // Leading part: blanks and an optional sign up to the first significant character.
    for (;;) {
        ++c;
        if (c > L) return;
        ++w;
        char ch = line.at(c);
        if (ch == Tab) {
            if (w == 1 && c >= 2) {
                // A tab right after the previous field is the separator and becomes a blank in the
                // caller's own line, because that line is read with the format afterwards. A
                // second tab ends the field empty: in 5, tab, tab, 7 the middle integer gets width
                // 1 and reads as 0.
                line.text[c - 1] = ' ';
                continue;
            }
            if (w == 1) {
                // A TAB in column 1 is not a blank: the field ends empty.
                --c, --w;
                return;
            }
            if (sign_seen) {
                FindFMT_Error_Code = 12;
                return;
            }
            --c, --w;
            return;
        }
        if (is_sign(ch)) {
            sign_seen = true;
            continue;
        }
        if (ch == ' ') {
            if (sign_seen) {
                FindFMT_Error_Code = 12;
                return;
            }
            continue;
        }
        // A number that follows the previous field without a blank or tab is refused, unless that
        // field ended in column 1. Signs were passed before this test, so "12-5" splits into 12
        // and -5.
        if (s > 1 && w == 1) {
            FindFMT_Error_Code = 10;
            return;
        }
        if (ch == '.') {
            if (integer) {
                FindFMT_Error_Code = 3;
                return;
            }
            dot_seen = true;
        } else if (is_exponent(ch)) {
            FindFMT_Error_Code = integer ? 5 : 11;
            return;
        } else if (!is_digit(ch)) {
            FindFMT_Error_Code = 7;
            return;
        }
        break;
    }
    // Body of the number.
    for (;;) {
        char prev = line.at(c);
        ++c;
        if (c > L) return;
        ++w;
        char ch = line.at(c);
        if (ch == '.') {
            if (dot_seen) {
                FindFMT_Error_Code = 4;
                return;
            }
            if (integer) {
                FindFMT_Error_Code = 3;
                return;
            }
            dot_seen = true;
        } else if (ch == ' ' || ch == Tab) {
            if (is_sign(prev)) {
                FindFMT_Error_Code = 12;
                return;
            }
            --c, --w;
            return;
        } else if (is_sign(ch)) {
            if (is_sign(prev)) {
                FindFMT_Error_Code = 4;
                return;
            }
            // A sign after the exponent letter belongs to the number, as in 1e-5. Any other sign
            // that gets here ends the field one column back, and the next field starts with it.
            if (!integer && is_exponent(prev)) continue;
            --c, --w;
            return;
        } else if (is_exponent(ch)) {
            if (integer) {
                FindFMT_Error_Code = 5;
                return;
            }
            if (is_sign(prev)) {
                FindFMT_Error_Code = 11;
                return;
            }
            if (prev == ch) {
                FindFMT_Error_Code = 4;
                return;
            }
        } else if (!is_digit(ch)) {
            FindFMT_Error_Code = 7;
            return;
        }
    }
}

// Finds the next word, takes at most n characters and lowers the code to the length found; w is
// the number of columns to skip before it. With code 53, c = 8 and " abc" next, w is 1, c ends at
// 12 and the code becomes 51. The rest of a longer word stays for the next field.
void Scan_Text_Field(int& code, Line_View line, int L, int& c, int& w) {
    const int n = code - 48;
    w = 0;
    if (c >= L) return;
    if (c > 1) {
        ++c;
        char ch = line.at(c);
        if (ch != ' ' && ch != Tab) {
            FindFMT_Error_Code = 10;
            return;
        }
        w = 1;
    }
    for (;;) {
        if (c >= L) return;
        if (line.at(c + 1) != ' ') break;
        ++c, ++w;
    }
    int j = 0;
    while (c < L && j < n) {
        ++c, ++j;
        char ch = line.at(c);
        if (ch == ' ' || ch == Tab) {
            --c, --j;
            break;
        }
    }
    // Nothing could be taken because a tab stands here: the skip above passes blanks alone.
    if (j == 0) {
        FindFMT_Error_Code = 8;
        return;
    }
    code = 48 + j;
}

// Width 4 gives "i4," for an integer and "f4.0," for a real, where a decimal point in the data
// overrides the .0; a text with code 51 and w = 1 gives "tr1,a3,". When the buffer is full, error
// 9 is set and part of the descriptor may remain.
void Append_Format_Descriptor(int code, int w, Format_Buffer& f) {
    std::string d;
    if (code == Code_Integer) {
        d = "i" + std::to_string(w) + ",";
    } else if (code == Code_Real) {
        d = "f" + std::to_string(w) + ".0,";
    } else {
        std::string count = std::to_string(code - 48);
        d = w == 0 ? "a" + count + "," : "tr" + std::to_string(w) + ",a" + count + ",";
    }
    f.put(d);
}

// Fills the error text, the input line and, for a col of 1 or more, the caret; codes 0 and -1
// build nothing. A read that failed with status 5 was stored as -105, and -100 - code gives the 5
// back.
void Build_FindFMT_Message(std::string_view line, int col) {
    const int code = FindFMT_Error_Code;
    if (code == 0 || code == -1) return;
    FindFMT_Messages.nlines = 1;
    if (code < -1)
        Set_FindFMT_Message_Line(
            1, " " + std::string(FindFMT_Error_Texts[0]) + right_adjusted(-100L - code, 4));
    else if (code <= 12)
        Set_FindFMT_Message_Line(1, " " + std::string(FindFMT_Error_Texts[code + 2]));
    else
        Set_FindFMT_Message_Line(1, " FMT decode error number:" + right_adjusted(code, 2));
    FindFMT_Messages.nlines = 2;
    int L = std::max(1, Len_Trim(line));
    std::string shown = Padded(line, static_cast<std::size_t>(L));
    // The opening quote shifts the text by one place, so column 5 stands at position 7 with quotes
    // and at 6 without; the caret below follows the same two offsets.
    Set_FindFMT_Message_Line(2, L <= 129 ? " '" + shown + "'" : " " + shown);
    if (col >= 1) {
        FindFMT_Messages.nlines = 3;
        std::string caret;
        if (L <= 129 && col == 1)
            caret = "  ^----";
        else if (L <= 129)
            caret = " " + std::string(static_cast<std::size_t>(col), '-') + "^";
        else
            caret = " " + std::string(static_cast<std::size_t>(col - 1), '-') + "^";
        Set_FindFMT_Message_Line(3, caret);
    }
}

void report(std::string_view line, int col) {
    Build_FindFMT_Message(line, col);
    int k = std::min(FindFMT_Messages.nlines + 1, 5);
    FindFMT_Messages.nlines = k;
    Set_FindFMT_Message_Line(k, " => Please check your input file at line: " +
                                    right_adjusted(FindFMT_Line_Number, 6) + " !");
}

}  // namespace

void Set_FindFMT_Message_Line(int k, std::string_view text) {
    FindFMT_Messages.lines(k) = std::string(Trimmed(text));
}

std::string_view FindFMT_Error_Text(int code) {
    if (code < -1) code = -2;
    // Codes that callers store above 12 have no entry in the table and get an empty text.
    if (code > 12) return {};
    return FindFMT_Error_Texts[code + 2];
}

void Reset_FindFMT(std::optional<int> start_line) {
    FindFMT_Line_Number = start_line.value_or(0);
    FindFMT_Messages.nlines = 0;
    for (int k = 1; k <= 5; ++k) FindFMT_Messages.lines(k).clear();
}

void Add_FindFMT_Lines(int n) {
    FindFMT_Line_Number += n;
}

void FindFMT(int unit, std::string& line, std::string_view field_types, std::string& format,
             std::optional<int> echo_unit, int line_length, int format_length,
             bool separators_as_blanks) {
    // False, with the error set, for a line that holds what no field can.
    const auto blank_separators = [separators_as_blanks](std::string& text) {
        if (!separators_as_blanks) return true;
        const Line_Fault fault = Blank_Line_Separators(text);
        if (fault == Line_Fault::None) return true;
        FindFMT_Error_Code = 2;
        FindFMT_Messages.nlines = 3;
        Set_FindFMT_Message_Line(1, " " + std::string(FindFMT_Error_Texts[2 + 2]));
        Set_FindFMT_Message_Line(2, " The line " + Line_Fault_Description(fault));
        Set_FindFMT_Message_Line(3, " => Please check your input file at line: " +
                                        right_adjusted(FindFMT_Line_Number, 6) + " !");
        return false;
    };
    // At least 2 characters are allowed, so that "()" fits whatever length is asked for.
    Format_Buffer f{"(", std::max(format_length, 2)};
    // The format reads "()" until a descriptor is placed; on failure it stays open.
    auto finish_open = [&] { format = f.p == 1 ? "()" : f.text; };
    FindFMT_Error_Code = 0;
    const std::string_view types_trimmed = Trimmed(field_types);
    const int m = static_cast<int>(types_trimmed.size());
    // Counted before the read, so that the messages name the line being looked at.
    ++FindFMT_Line_Number;
    if (m == 0) {
        FindFMT_Error_Code = 1;
        report(line, 0);
        format = "()";
        return;
    }
    std::string types(types_trimmed);
    for (char& ch : types)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);

    if (unit >= 1) {
        for (;;) {
            std::string record;
            int status = runtime::Read_Line(unit, record);
            if (status == runtime::IO_End) {
                FindFMT_Error_Code = -1;
                int k = std::min(FindFMT_Messages.nlines + 1, 5);
                FindFMT_Messages.nlines = k;
                Set_FindFMT_Message_Line(
                    k, " => Non FATAL End of file !,  logical unit: " + right_adjusted(unit, 4));
                format = "()";
                return;
            }
            if (status != runtime::IO_OK) {
                FindFMT_Error_Code = -100 - status;
                report(line, 0);
                format = "()";
                return;
            }
            if (static_cast<int>(record.size()) > line_length) record.resize(line_length);
            line = std::move(record);
            if (!blank_separators(line)) {
                format = "()";
                return;
            }
            int L = Len_Trim(line);
            // Echoing comes before the test for comments, so blank and comment lines reach the
            // echo unit too.
            if (echo_unit && *echo_unit >= 1)
                runtime::Write_Line(*echo_unit, std::string_view(line).substr(0, L));
            if (L == 0 || line[0] == '!' || line[0] == '#') {
                ++FindFMT_Line_Number;
                continue;
            }
            break;
        }
    }

    // A line handed over by the caller is scanned as it stands, without the skipping of blank and
    // comment lines.
    if (unit < 1 && !blank_separators(line)) {
        format = "()";
        return;
    }
    Line_View view{line};
    const int L = Len_Trim(line);
    // c is the last column used and k the last type letter taken; each scan goes on from where the
    // previous field ended.
    int c = 0, k = 0;
    while (k < m) {
        int code = 0, w = 0;
        Next_Field_Type_Code(code, types, k, m);
        if (FindFMT_Error_Code != 0) {
            report(line, c);
            finish_open();
            return;
        }
        if (code < 0) {
            Scan_Numeric_Field(code, view, L, c, w);
            if (FindFMT_Error_Code == 0 && w == 0) FindFMT_Error_Code = 8;
        } else {
            Scan_Text_Field(code, view, L, c, w);
        }
        if (FindFMT_Error_Code != 0) {
            report(line, c);
            finish_open();
            return;
        }
        Append_Format_Descriptor(code, w, f);
        if (FindFMT_Error_Code != 0) {
            report(line, c);
            finish_open();
            return;
        }
        if (L <= c && k < m) {
            // The line is used up: the remaining fields read as zero or blanks.
            while (k < m) {
                Next_Field_Type_Code(code, types, k, m);
                if (FindFMT_Error_Code != 0) {
                    report(line, c);
                    finish_open();
                    return;
                }
                // Width 1 beyond the end of the line is enough: "12" with the types "iif" gives
                // "(i2,i1,f1.0)".
                Append_Format_Descriptor(code, 1, f);
                if (FindFMT_Error_Code != 0) {
                    report(line, c);
                    finish_open();
                    return;
                }
            }
            break;
        }
    }
    f.text.back() = ')';
    format = f.text;
}

}  // namespace quarnel
