// Free-format line reader: turns a free-format data line into the fixed-column read format that
// reads it, checking every field against the kind the caller expects.
//
// The caller names the kinds of its fields in a field-type text ("iiff", "44ifffff": I integer,
// F real, 1-9 and A-E texts of at most 1-14 characters). FindFMT takes the next data line of the
// unit (skipping and counting comment lines that start with "!" or "#" and blank lines) and
// returns a format such as "(i4,f10.0,tr1,a5)"; the caller reads the same line with it. On
// failure FindFMT_Error_Code is set and FindFMT_Messages holds the lines to show: the error
// text, the line, a caret under the failing column and the line number.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

struct FindFMT_Message_Record {
    int nlines = 0;             // lines in use, 0 to 5
    Vec<std::string, 5> lines;  // lines beyond nlines keep old text
};

// 0 success; -1 end of file; below -100 a failed read (-100 minus the run time's error
// number); 1 to 12 a decode error. Callers may store codes of their own.
inline int FindFMT_Error_Code = 0;
// Running count of the lines taken from the file.
inline int FindFMT_Line_Number = 0;
inline FindFMT_Message_Record FindFMT_Messages;

// Line k of the messages, kept whole (a message quotes its record and names its file and line,
// none of which may be lost to a width), its trailing blanks trimmed.
void Set_FindFMT_Message_Line(int k, std::string_view text);

// The messages of the error codes -2 to 12, entry code + 2 (codes below -1 use the first).
inline constexpr std::array<std::string_view, 15> FindFMT_Error_Texts = {
    "FindFMT: data line RUNTIME read error nber:",
    "FindFMT: End of file !",
    "FindFMT: no error",
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};

// The trimmed text of an error code from -2 to 12 (codes below -1 use the text of -2).
std::string_view FindFMT_Error_Text(int code);

// Reads (unit >= 1) or scans (unit <= 0) one data line and builds its read format. The line is
// cut or blank-padded to `line_length` characters when read; the format may hold at most
// `format_length` characters. Every line read is echoed to `echo_unit` when that is 1 or more.
// With `separators_as_blanks` every tab, form feed, vertical tab and no-break space of the line
// is turned into a blank before it is looked at (Blank_Line_Separators), so that a blank and a
// tab, or two tabs, part two fields as one blank does (without it they leave an empty field
// between them, read as 0) and a line of blanks and tabs is a blank line; a line that holds a
// NUL or a carriage return within it is then refused with code 2, the message saying what it
// holds.
void FindFMT(int unit, std::string& line, std::string_view field_types, std::string& format,
             std::optional<int> echo_unit = std::nullopt, int line_length = 512,
             int format_length = 512, bool separators_as_blanks = false);

// Starts a file: the line count becomes the start value (0 when absent), the messages empty.
void Reset_FindFMT(std::optional<int> start_line = std::nullopt);

// Counts lines that a caller has read by other means.
void Add_FindFMT_Lines(int n);

}  // namespace quarnel
