#pragma once
// What the observed-pattern readers share: the data unit with its line count, the listing,
// the point-count guard, the stops, and fast number parsing for the per-point loops.
//
// The readers stream their file once: each line is read into one reused buffer and its numbers
// are parsed in place, without allocation. Header lines, which are few, go through the run
// time's list-directed reader (quarnel::runtime::Read_List) for its exact rules.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "numerics/runtime_format.h"
#include "patterns/pattern_numbers.h"

namespace quarnel {
struct Pattern_Reading;
}

namespace engine::pattern_io {

// The numbers and words of a line, parsed in place as the library's pattern readers parse them.
using quarnel::pattern_numbers::Begins;
using quarnel::pattern_numbers::Cut;
using quarnel::pattern_numbers::Decimal_Comma_Words;
using quarnel::pattern_numbers::Field_Int;
using quarnel::pattern_numbers::Field_Real;
using quarnel::pattern_numbers::Item_Int;
using quarnel::pattern_numbers::Item_Real;
using quarnel::pattern_numbers::Left_Adjusted;
using quarnel::pattern_numbers::Next_Blank_Item;
using quarnel::pattern_numbers::Next_Item;
using quarnel::pattern_numbers::Record_Length;
using quarnel::pattern_numbers::Text_After;
using quarnel::pattern_numbers::Whole_Number;

// Reads pattern n from the data unit with the library's reader of its format, by the engine's
// rules: the pattern's header values and columns, the reader's state kept from the pattern
// before and the line count go in and come back; the reading is listed, its warnings shown,
// and what it refuses stops the run with the engine's messages, naming the file and the line.
void Read_By_Library(int n, bool (*reader)(quarnel::Pattern_Reading&));

constexpr int Data_Unit = 4;
constexpr int Listing_Unit = 7;
constexpr int Summary_Unit = 8;
constexpr int Rpa_Unit = 2;

constexpr std::string_view Intensity_File_Error =
    " Error on Intensity file, check your instr parameter! ";

// Lines taken from the data unit since it was opened (stepping back counts down), for the
// messages that name the line of a bad record.
inline int Data_Line_Number = 0;
// The first line the pattern being read may take (set as its reading begins), for the messages
// about the pattern as a whole.
inline int Pattern_First_Line = 1;

// Next line of the data unit into `line` (the run time's status: 0, IO_End or an error).
int Read_Data_Line(std::string& line);
// Steps the data unit back over the line just read.
void Backspace_Data_Line();
// Steps the data unit back over the last `count` lines read, after a read that met the end of
// the file when `after_end`: the lines a reader looked ahead at are read again.
void Backspace_Data_Lines(int count, bool after_end);
// Next line of the data unit, or the bad-intensity-file stop when there is none.
void Next_Data_Line(std::string& line);
// The heading of the scan formats: lists the heading title, reads the first heading line into
// `line` and takes the sample temperature of pattern n from it when it carries "TSAMP".
void Read_Heading_With_Temperature(int n, std::string& line);

// One line on the listing (unit 7) and on the summary (unit 8).
void List(std::string_view text);
void Summary(std::string_view text);
// One line built from a format and its items, on the listing.
template <class... Args>
void List_Formatted(std::string_view format, const Args&... items) {
    List(quarnel::runtime::Format_Text(format, items...));
}

// Points a pattern may hold: MaxPOINT less the one position the extra abscissa after the last
// point takes in its column of TXV.
int Point_Capacity();
// The point-count report and " Too many points " when `count` exceeds Point_Capacity().
void Check_Point_Count(int count);

// " Data file: <name>, line: <line>" on the message unit (the line last read by default).
void Name_Data_Line(int line = -1);
// A line on the message unit naming the data file and the line (the line last read by
// default), then the stop.
[[noreturn]] void Stop_At_Data_Line(std::string_view text, int line = -1);
// A warning that the run goes on after: the text with the data file and the line, on the
// listing and on the screen.
void Warn_At_Data_Line(std::string_view text, int line = -1);
// A pattern without a count above zero (above 1e-5, the readers' zero) has nothing to refine:
// the stop names the data file and the lines of the pattern. Readers whose rules turn a zero
// count into 1 call it before those rules; Read_Pattern_Data calls it after every reader.
void Require_Some_Count(int n, int count);
[[noreturn]] void Stop_Without_Counts(int n);
// A line on the message unit naming the data file and the lines of the pattern being read
// (from Pattern_First_Line to the line last read), then the stop.
[[noreturn]] void Stop_At_Pattern_Lines(std::string_view text);
// The stop of a block of values that ends early: the data file and line, how many of the
// values were read ("k of N"), then the generic stop.
[[noreturn]] void Stop_Short_Block(std::string_view what, int read, int count);
// The stop of a block whose last record holds more values than the block takes.
[[noreturn]] void Stop_Values_Left_Over(std::string_view what, int count);
// The generic stop of a record that cannot be read.
[[noreturn]] void Stop_Bad_Intensity_File();
// FindFMT on a data line already read (unit 0), its line count set to the data file's, so
// that its report names the data line.
void FindFMT_On_Data_Line(std::string& text, std::string_view mask, std::string& format);
// FindFMT's report on a data line: the data file and line, the report's lines, then the stop.
[[noreturn]] void Stop_On_Data_Format_Error();
// Stops at the data line when a value read is not finite: an overflowing number (1e400) must
// not enter the pattern as infinity.
void Require_Finite(std::initializer_list<float> values);
constexpr std::string_view Beyond_Range_Text =
    " => A number of the data line is beyond the range of real numbers";

// A header value: false when its text is blank; otherwise the text must be one number filling
// it, else the run stops naming the file, the line and the keyword.
bool Header_Value(std::string_view keyword, std::string_view text, float& value);
// A header value that must be a positive step (the same stop otherwise).
void Require_Positive_Step(std::string_view keyword, float step);
// Whether a range line is written with decimal commas ("-10,0000 0,1000 157,9000"): each of
// its first three blank-separated words is digits, one comma and digits. List-directed
// reading would take its commas for separators and give -10, 0, 0.
bool Decimal_Comma_Range(std::string_view line);
// THMIN, STEP, THMAX of a range line in free format; false when they cannot be read. A line
// written with decimal commas, or holding a number beyond the range of reals, stops the run
// naming the file and the line.
bool Read_Range_Line(std::string_view line, float& thmin, float& step, float& thmax);

// Free-format reals over as many lines of the data unit as needed, as a list-directed read of
// a unit does: the read ends on the line holding the last value, the rest of which is skipped.
// Returns 0, IO_End when the file ends first, or IO_Error_Value for an item that is no number;
// `read` takes the number of values stored and `left_over` whether numbers follow the last
// value on its line (values the block does not take).
int Read_Free_Reals(float* values, int count, int* read = nullptr, bool* left_over = nullptr);
// The same for a block the pattern needs whole: an early end, an item that is no number or
// numbers left over on the last line stop the run naming the file, the line and how many of
// the `count` values were read.
void Read_Free_Block(float* values, int count, std::string_view what);

// Reads `count` groups from consecutive records of `per_record` groups each, as a repeated
// fixed-column format does: parse(line, group, index) reads group `group` (from 0) of the record
// into item `index` (from 1). Returns the number of groups read: fewer than `count` when the file
// ends or a group does not fit (`*failed_line_read` then tells whether the record itself could
// not be read).
template <class Parse>
int Read_Record_Groups(int count, int per_record, Parse&& parse, bool* failed_line_read = nullptr) {
    static std::string line;
    int i = 0;
    if (failed_line_read) *failed_line_read = false;
    while (i < count) {
        if (Read_Data_Line(line) != 0) {
            if (failed_line_read) *failed_line_read = true;
            return i;
        }
        for (int g = 0; g < per_record && i < count; ++g) {
            if (!parse(std::string_view(line), g, i + 1)) return i;
            ++i;
        }
    }
    return i;
}

// Reads `count` groups of `group_width` columns, `per_record` a record, as Read_Record_Groups
// does, for a block the pattern needs whole: the end of the file, a group that does not fit, or
// a record that ends before one of its first `required` groups (all of them by default) stops
// the run naming the file, the line and "k of N" values; so do values left over after the last
// group in the last record. Returns the groups present in the records (those read beyond
// `required` from an absent field are zero).
template <class Parse>
int Read_Record_Block(int count, int per_record, int group_width, std::string_view what,
                      Parse&& parse, int required = -1) {
    static std::string line;
    if (required < 0) required = count;
    int i = 0, present = 0;
    while (i < count) {
        if (Read_Data_Line(line) != 0) Stop_Short_Block(what, i, count);
        const int length = Record_Length(line);
        int g = 0;
        for (; g < per_record && i < count; ++g) {
            const bool here = group_width * g < length;
            if (!here && i < required) Stop_Short_Block(what, i, count);
            if (!parse(std::string_view(line), g, i + 1)) Stop_Short_Block(what, i, count);
            if (here) ++present;
            ++i;
        }
        if (i == count && g < per_record && group_width * g < length)
            Stop_Values_Left_Over(what, count);
    }
    return present;
}

// Points of a range: int((last - first)/step + add). A step of zero, or a range that gives no
// usable count, stops the run with the intensity-file message.
int Range_Point_Count(float first, float step, float last, float add);

}  // namespace engine::pattern_io
