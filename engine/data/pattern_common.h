#pragma once
// The engine's side of reading observed patterns: the data unit with its line count, the
// listing, the point-count guard and the stops, which name the data file and the line. The
// formats themselves are read by the pattern module's readers (patterns/pattern_reading.h)
// under the engine's rules, through Read_By_Library.

#include <string_view>

#include "engine/data/pattern_messages.h"
#include "patterns/pattern_numbers.h"
#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

// The numbers and words of a line, parsed in place as the library's pattern readers parse them.
using quarnel::pattern_numbers::Field_Int;
using quarnel::pattern_numbers::Field_Real;
using quarnel::pattern_numbers::Item_Int;
using quarnel::pattern_numbers::Item_Real;
using quarnel::pattern_numbers::Next_Item;

// Reads pattern n from the data unit with the library's reader of its format, by the engine's
// rules: the pattern's header values and columns, the reader's state kept from the pattern
// before and the line count go in and come back; the reading is listed, its warnings shown,
// and what it refuses stops the run with the engine's messages, naming the file and the line.
void Read_By_Library(int n, bool (*reader)(quarnel::Pattern_Reading&));

constexpr int Data_Unit = 4;
constexpr int Listing_Unit = 7;
constexpr int Summary_Unit = 8;
constexpr int Rpa_Unit = 2;

// Lines taken from the data unit since it was opened (stepping back counts down), for the
// messages that name the line of a bad record.
inline int Data_Line_Number = 0;
// The first line the pattern being read may take (set as its reading begins), for the messages
// about the pattern as a whole.
inline int Pattern_First_Line = 1;

// One line on the listing (unit 7) and on the summary (unit 8).
void List(std::string_view text);
void Summary(std::string_view text);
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
// The generic stop of a record that cannot be read.
[[noreturn]] void Stop_Bad_Intensity_File();

}  // namespace engine::pattern_io
