#pragma once
// What the steps of the run set-up share: the run's side units and the lines they write there.
// The listing (.out, unit 7) and the summary (.sum, unit 8) are open when the set-up starts; the
// symmetry file (.sym, unit 3) and the run-summary file (.rpa, unit 2) are opened by it.

#include <string>
#include <string_view>

#include "engine/io/listing_fields.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine::setup_io {

constexpr int Listing = 7;
constexpr int Summary = 8;
constexpr int Symmetry_File = 3;
constexpr int Run_Summary_File = 2;
// The engine's message line: lines that also go to the message layer are built in it.
constexpr std::size_t Message_Line_Length = 132;

// One line on a unit; a text holding line ends gives one line per record.
inline void Line(int unit, std::string_view text) {
    quarnel::runtime::Write_Line(unit, text);
}
inline void List(std::string_view text) {
    Line(Listing, text);
}
inline void Sum(std::string_view text) {
    Line(Summary, text);
}
// The listing first, then the summary.
inline void List_And_Sum(std::string_view text) {
    List(text);
    Sum(text);
}

// The records of a format on a unit, column for column where every number fits its field; a
// number its field cannot hold (a value the job gives as it likes, a count of any size) is
// written whole instead of as asterisks (engine/io/listing_fields.h).
template <class... Args>
void Line_F(int unit, std::string_view format, const Args&... items) {
    Write_Listing(unit, format, items...);
}
template <class... Args>
void List_F(std::string_view format, const Args&... items) {
    Line_F(Listing, format, items...);
}
// The records of a format on the listing, a number too wide for its field written whole: for the
// values a search reads and lists as given, which no reader bounds (a temperature, a limit).
template <class... Args>
void List_Whole_F(std::string_view format, const Args&... items) {
    quarnel::runtime::Write_Formatted_Whole(Listing, format, items...);
}
template <class... Args>
void Sum_F(std::string_view format, const Args&... items) {
    Line_F(Summary, format, items...);
}
template <class... Args>
void List_And_Sum_F(std::string_view format, const Args&... items) {
    const std::string text = Listing_Text(format, items...);
    List(text);
    Sum(text);
}

// The same, each number too wide for its field written whole: for the conditions of a pattern
// read from a resolution file, which the control-file reader does not hold to these fields.
template <class... Args>
void List_And_Sum_Whole_F(std::string_view format, const Args&... items) {
    const std::string text = quarnel::runtime::Format_Text_Whole(format, items...);
    List(text);
    Sum(text);
}

// A text written through a format and cut to the message line's length.
template <class... Args>
std::string Message_Line(std::string_view format, const Args&... items) {
    std::string text = quarnel::runtime::Format_Text(format, items...);
    if (text.size() > Message_Line_Length) text.resize(Message_Line_Length);
    return text;
}

}  // namespace engine::setup_io
