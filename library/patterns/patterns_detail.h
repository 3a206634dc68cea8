// Pieces shared by the readers and writers of the diffraction-pattern module.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "numerics/runtime_format.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_numbers.h"
#include "patterns/pattern_reading.h"

namespace quarnel {
struct Pattern_Format;
}

namespace quarnel::patterns_detail {

// ymin and ymax of y(1..npts); the largest finite float and its negative without points.
void Set_Extremes(Diffraction_Pattern& pattern);
// The same of the reading's columns.
void Set_Extremes(Diffraction_Pattern& pattern, const Pattern_Columns& columns);
void Zero_Header_Numbers(Diffraction_Pattern& pattern);
// The labels of a format that a reading by mode writes in the record after the reader, even
// when it failed: its kind of data, its label and the mode as the caller passed it, the
// scattering variable and legends, the constant step.
void Write_Labels(Diffraction_Pattern& pattern, const Pattern_Format& format,
                  std::string_view instr);

// One number filling the whole text (blanks around it aside), read whole by the grammar of a
// number (pattern_numbers::Item_Real) and finite; false otherwise.
bool Read_Whole_Number(std::string_view text, float& value);
// A fixed-column real field from column start (from 0) of the given width: blank is 0, beyond
// the end of the line blank too; false when the field is not one number (its word kept in
// pattern_numbers::Last_Refused).
bool Read_Fixed_Field(std::string_view line, std::size_t start, std::size_t width, float& value,
                      int implied = 0);
// n free-format values from successive lines of the reading; false, failing at the line of the
// word, when one is no number (a number written with a decimal comma among blank-separated
// values included); false without a failure when they end early.
bool Read_Free_Values(Pattern_Reading& r, float* values, int n);

// Columns first..last (from 1) of a line, as far as the line reaches.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last);

// The named file opened on a free unit for reading (an existing file, at its start), or for
// writing (created or replaced); 0, with the module's error, when it cannot be. The reading
// failure is `failure` followed by the name, the writing one " Error opening the file: <name>
// for writing!".
int Open_For_Reading(const std::string& name, std::string_view failure);
int Open_For_Writing(std::string_view file_name);

// The nearest integer, halves away from zero.
int Nint(float x);

// ---------------------------------------------------------------------------------------------
// A reading (pattern_reading.h): its lines, its listing, its points and its failures.

// Next line of the unit into `line` (the run time's status: 0, IO_End or an error; an error
// after the caller asked to stop).
int Read_Line(Pattern_Reading& r, std::string& line);
// Next line, or the failure of a record that cannot be read.
bool Next_Line(Pattern_Reading& r, std::string& line);
// Steps the unit back over the line just read; over the last `count` lines read (after a read
// that met the end of the file when `after_end`), so that the lines looked ahead at are read
// again.
void Backspace_Line(Pattern_Reading& r);
void Backspace_Lines(Pattern_Reading& r, int count, bool after_end);
// Back to the start of the file.
void Rewind(Pattern_Reading& r);
// The heading of the scan formats: " -> Heading of input data:", the first heading line into
// `line`, the sample temperature from it when it carries "TSAMP".
bool Read_Heading_With_Temperature(Pattern_Reading& r, std::string& line);

// Lines of the reading's listing and summary, and a warning (at the line last read when it
// names none).
void List(Pattern_Reading& r, std::string_view text);
void Summary(Pattern_Reading& r, std::string_view text);
template <class... Args>
void List_Formatted(Pattern_Reading& r, std::string_view format, const Args&... items) {
    List(r, runtime::Format_Text(format, items...));
}
void Warn(Pattern_Reading& r, Pattern_Warning warning);

// Room for `count` points in the caller's columns: false, the failure Too_Many_Points, when they
// take fewer (always true for a reading into the pattern record).
bool Room(Pattern_Reading& r, int count);
// The columns for n points: the caller's (Room), or the pattern record's arrays allocated for n.
bool Reserve(Pattern_Reading& r, int n);
// The most values the rest of the reading's file can give, from the line after the one last
// read to its end: a line of L characters holds at most (L + 1) / 2 numbers written apart (a
// digit and a blank or line end each), and `fixed_per_line` fields of a fixed-column record
// that a short line leaves blank (read as zero). -1 when the file cannot be looked at again (the
// console, a pipe), which bounds nothing.
long long Values_Left(const Pattern_Reading& r, int fixed_per_line = 0);
// A count of points that the file gives or implies (a header's count, a range over its step)
// before the reading sizes anything by it: false, the failure Points_Beyond_Text at the line
// that gave it (the line last read by default) naming `what`, the count and the file, when the
// rest of the file cannot hold so many (Values_Left) and the count is beyond the room a short
// block may keep as zeros (70000 points), or the count is beyond what the record can index. A
// count read for a refinement is the caller's columns' to bound (Room): true.
bool Points_Within_Text(Pattern_Reading& r, double count, std::string_view what,
                        int fixed_per_line = 0, int line = -1);
// The room for points that a grid or a declared count implies where the data may end before it
// (a grid reaching 160 degrees, UXD's _STEPCOUNT, the lines a step allows): `count`, no more than
// the rest of the file can hold (Values_Left) or the room a short block may keep (70000 points),
// whichever is more, nor than the record can index, and at least 1.
int Room_Within_Text(const Pattern_Reading& r, double count, int fixed_per_line = 0);

// A reading of the unit into the pattern record.
Pattern_Reading Module_Reading(int unit, Diffraction_Pattern& pattern);
// The module's entry point of a format on an open unit: the reader of the format on a reading
// into the record, its failure in the error state.
void Read_On_Unit(int unit, Diffraction_Pattern& pattern, bool (*reader)(Pattern_Reading&));

// A fixed-column real field (columns from 1), and a free-format number of a text, in the number
// grammar of the reading (the fast parser's for a refinement).
bool Field(const Pattern_Reading& r, std::string_view line, int first_column, int width,
           int decimals, float& value);

// Failures: each sets the failure (what was wrong and where, for the caller to word) and the
// error state with the pattern module's text of it, and returns false. Once the reading was
// asked to stop, nothing more is set. The text of a failure that only a reading for a
// refinement meets is the module's general one.
inline constexpr std::string_view Instr_Text =
    " Error in Intensity file, check your instr parameter!";
// Without a place.
bool Fail(Pattern_Reading& r, Pattern_Fault fault, std::string_view text = Instr_Text);
// The module's failure that a reading for a refinement does not meet.
bool Fail(Pattern_Reading& r, std::string_view text);
// At a line (the line last read by default), with what the file held there.
bool Fail_At(Pattern_Reading& r, Pattern_Read_Failure failure, std::string_view text = Instr_Text,
             int line = -1);
inline bool Fail_At(Pattern_Reading& r, Pattern_Fault fault, std::string_view text = Instr_Text,
                    int line = -1) {
    return Fail_At(r, Pattern_Read_Failure{.fault = fault}, text, line);
}
// A word of a line that is no number read whole where the line has a number: fails at the line
// (the line last read, with its text, by default), naming the word, the line and the file. A
// failure at a line whose number the parsers of pattern_numbers refused (Last_Refused) says
// so in these words whatever its own fault, as long as it is one of reading.
bool Fail_Refused(Pattern_Reading& r, const pattern_numbers::Refused_Word& refused, int line = -1,
                  std::string_view text = {});
// Before a list-directed read of the items `kinds` ('i', 'f', 'a') from `text`, a part of the
// line last read: a word the read would take for a number that is none read whole fails
// (pattern_numbers::List_Word_Refused); with `words_too`, where the format designs no reading
// of text, any word that is no number does. True when none is.
bool Check_List(Pattern_Reading& r, std::string_view text, std::string_view kinds,
                bool words_too = false);
// The same for a line that is a record of `items` numbers (a range line among heading lines, a
// line of data, a line that must hold them): pattern_numbers::Record_Word_Refused.
bool Check_Record(Pattern_Reading& r, std::string_view text, int items,
                  pattern_numbers::Record_Words words);
// One free-format value of `text`, a part of the line last read, checked as Check_List does:
// `read` false (the value unchanged) when the text holds no number, where the format designs
// what text does (a default, a value passed over); with `words_too` a word that is no number
// fails as well. False on failure.
bool Text_Value(Pattern_Reading& r, std::string_view text, float& value, bool& read,
                bool words_too = false);
bool Text_Value(Pattern_Reading& r, std::string_view text, std::int32_t& value, bool& read,
                bool words_too = false);
// The same for a line that must hold the numbers `kinds` ('i', 'f') and no word: both checks,
// every word judged (a decimal comma refused as the word that holds it).
bool Check_Numbers(Pattern_Reading& r, std::string_view text, std::string_view kinds);
// Whether the word the parsers refused last stands at the line (the line last read) as a
// damaged record does: a number written wrong, or a word within the record. A line of text that
// begins with the word is none: it ends a block where its format designs so.
bool Refused_In_Record(int line);
// "line N of <file>", the file by the name its unit was opened with, without its directory.
std::string Line_Place(const Pattern_Reading& r, int line);
// The module's failure of a block that holds fewer values than its header counts (or a file
// whose count does not match), naming the line last read and the file after the text.
bool Fail_Count(Pattern_Reading& r, std::string_view text);
// A block that ends early: how many of its values were read.
bool Fail_Short_Block(Pattern_Reading& r, Pattern_Values values, int read, int count);
// A block whose last record holds more values than the block takes.
bool Fail_Values_Left_Over(Pattern_Reading& r, Pattern_Values values, int count);
// A record that cannot be read, at the line last read.
bool Fail_Intensity_File(Pattern_Reading& r);
// The line last read, a record whose fixed fields end at column `last`, holds a value beyond
// them (pattern_numbers::Word_Beyond): fails at the line, naming the value, the column, the
// line and the file. True when it holds none.
bool Check_Beyond_Columns(Pattern_Reading& r, std::string_view line, std::size_t last,
                          std::string_view separators = {}, std::string_view comment = {});
// The BANK line of the free format, its bank and points read from columns 5 to 41 and its first
// value and step from 47 to 90: fails, as Check_Beyond_Columns does, at a word that runs across
// column 41 or into column 47 (either read would take it cut) or a value past column 90. True
// when the fields hold their words whole.
bool Check_Bank_Columns(Pattern_Reading& r, std::string_view line);
// FindFMT's report on the line last read.
bool Fail_Format(Pattern_Reading& r, std::string_view text = Instr_Text);
// What the caller decided against (the report's Take_... said no).
bool Refuse(Pattern_Reading& r, Pattern_Fault fault, std::string_view text);
// Whether a count of the first `count` points is above zero (1e-5); when none is, the report
// decides whether the pattern is taken (false: refused).
bool Take_Counts(Pattern_Reading& r, int count);
// Whether the reading was asked to stop.
inline bool Interrupted(const Pattern_Reading& r) {
    return r.failure.fault == Pattern_Fault::Interrupted;
}

// FindFMT on a line already read, its line count set to the reading's, so that its report
// names the line.
void FindFMT_On_Line(Pattern_Reading& r, std::string& text, std::string_view mask,
                     std::string& format);
// A value read that is not finite (an overflowing number, 1e400) fails at its line.
bool Require_Finite(Pattern_Reading& r, std::initializer_list<float> values);
// Points of a range: int((last - first)/step + add); a step that is not positive, or a range
// that gives no usable count, is a record that cannot be read.
bool Range_Point_Count(Pattern_Reading& r, float first, float step, float last, float add,
                       int& count);
// A header value: `given` false when its text is blank; otherwise the text must be one number
// filling it, else the reading fails naming the line and the keyword.
bool Header_Value(Pattern_Reading& r, std::string_view keyword, std::string_view text, float& value,
                  bool& given);
// A header value that must be a positive step.
bool Require_Positive_Step(Pattern_Reading& r, std::string_view keyword, float step);
// THMIN, STEP, THMAX of a range line in free format (`read` false when they cannot be read). A
// line written with decimal commas, or holding a number beyond the range of reals, fails.
bool Read_Range_Line(Pattern_Reading& r, std::string_view line, float& thmin, float& step,
                     float& thmax, bool& read);
// The same for a line that must be the range: one that cannot be read is a record that cannot
// be read.
bool Whole_Range_Line(Pattern_Reading& r, std::string_view line, float& thmin, float& step,
                      float& thmax);

// Free-format reals over as many lines as needed, as a list-directed read of a unit does: the
// read ends on the line holding the last value, the rest of which is skipped. Returns 0, IO_End
// when the file ends first, or IO_Error_Value for an item that is no number (or a number
// written with a decimal comma among blank-separated values; the word in `refused`); `read`
// takes the number of values stored and `left_over` whether numbers follow the last value on
// its line.
int Read_Free_Reals(Pattern_Reading& r, float* values, int count, int* read = nullptr,
                    bool* left_over = nullptr, pattern_numbers::Refused_Word* refused = nullptr);
// The same for a block the pattern needs whole: an item that is no number fails naming it, an
// early end or numbers left over on the last line fail naming the line and how many values were
// read.
bool Read_Free_Block(Pattern_Reading& r, float* values, int count, Pattern_Values what);

// The mean of var / max(y, 0.001) over the first `count` points.
float Mean_Variance_Ratio(const Pattern_Reading& r, int count);

// Reads `count` groups from consecutive records of `per_record` groups each, as a repeated
// fixed-column format does: parse(line, group, index) reads group `group` (from 0) of the record
// into item `index` (from 1). Returns the number of groups read: fewer than `count` when the
// file ends or a group does not fit (`*failed_line_read` then tells whether the record itself
// could not be read).
template <class Parse>
int Read_Record_Groups(Pattern_Reading& r, int count, int per_record, Parse&& parse,
                       bool* failed_line_read = nullptr) {
    static std::string line;
    int i = 0;
    if (failed_line_read) *failed_line_read = false;
    while (i < count) {
        if (Read_Line(r, line) != 0) {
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
// a record that ends before one of its first `required` groups (all of them by default) fails
// naming the line and "k of N" values; so do values left over after the last group in the last
// record. Returns the groups present in the records (those read beyond `required` from an
// absent field are zero), or -1 on failure.
template <class Parse>
int Read_Record_Block(Pattern_Reading& r, int count, int per_record, int group_width,
                      Pattern_Values what, Parse&& parse, int required = -1) {
    static std::string line;
    if (required < 0) required = count;
    int i = 0, present = 0;
    while (i < count) {
        if (Read_Line(r, line) != 0) return Fail_Short_Block(r, what, i, count), -1;
        const int length = pattern_numbers::Record_Length(line);
        int g = 0;
        for (; g < per_record && i < count; ++g) {
            const bool here = group_width * g < length;
            if (!here && i < required) return Fail_Short_Block(r, what, i, count), -1;
            if (!parse(std::string_view(line), g, i + 1))
                return Fail_Short_Block(r, what, i, count), -1;
            if (here) ++present;
            ++i;
        }
        if (i == count && g < per_record && group_width * g < length)
            return Fail_Values_Left_Over(r, what, count), -1;
    }
    return present;
}

}  // namespace quarnel::patterns_detail
