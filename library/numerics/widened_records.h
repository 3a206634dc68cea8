#pragma once
// The records of a fixed-column layout as a writer that widens a value past its field leaves
// them. Such a writer (runtime::Format_Text_Whole, runtime::Write_Formatted_Whole, the engine's
// Write_Listing) writes a value that its field cannot hold in the width it needs, parted from the
// value before it by a blank, and every later field of the line moves along; a value that fills
// its field exactly keeps its columns and may run into the one before it. A reader that takes
// such a record by its columns takes a moved value in part. A negative value that fills its
// field keeps its columns too, its sign in the only blank before it (12.3456-100.00000): the
// sign parts it from the digits before, and a reader of such a record by its words parts it
// there (Number_Words).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// Where a layout places a value, right-adjusted: its first column (from 0) and its width.
struct Record_Column {
    std::size_t at = 0;
    std::size_t width = 0;
};

// The words of a line, parted by the characters of `parting`.
std::vector<std::string_view> Parted_Words(std::string_view line, std::string_view parting = " \t");

// The words of a line of numbers, parted by the characters of `parting`, and before a sign that
// follows a digit or a point: there a negative number that filled its field begins
// (12.3456-100.00000 holds two numbers, 1.5E-05 one, its sign after the exponent's letter).
std::vector<std::string_view> Number_Words(std::string_view line, std::string_view parting = " \t");

// The line with a blank before each sign that follows a digit or a point, as Number_Words parts
// it: for a reader of free-format values (list-directed) of a line of numbers.
std::string Signs_Parted(std::string_view line);

// The texts of the values of a record whose layout places them at `columns`: its words (its
// Number_Words, a sign that follows a digit beginning a word of its own), when
// the line holds as many as the values (a widened value moves those after it, but its blank
// parts it from them); its fields, when it holds fewer and each of its words ends where a field
// ends (values that fill their fields run together there; a field of blanks gives an empty
// text). False for any other line: one of more words than values, or one whose words stand
// away from the columns.
bool Record_Texts(std::string_view line, std::span<const Record_Column> columns,
                  std::vector<std::string_view>& texts, std::string_view parting = " \t");

}  // namespace quarnel

namespace quarnel {

// A record of a layout that a format of I, F, E, D, G and X items gives (each with an optional
// count, no groups: "(3i4,2f13.4,i3,4f8.4)"), as a writer that widens a value leaves it. When the
// numbers of its fields stand away from the fields' ends (a value written past its field moved
// those after it), `record` is the line laid out anew and `wide_format` a format of the same
// items whose every field holds its number right-adjusted (each as wide as its number and a
// blank, the format's width at least), `width` the new format's width; the text after the values
// follows them. False, and nothing set, for a record whose numbers end where fields end, which
// the format reads as it stands (values that fill their fields run together there, a negative
// one parted by its sign), for a format of other items, and for a line whose words in the
// fields are not all numbers (a line of text that ends a list).
bool Realigned_Record(std::string_view line, std::string_view format, std::string& record,
                      std::string& wide_format, std::size_t& width);

}  // namespace quarnel
