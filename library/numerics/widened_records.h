#pragma once
// The records of a fixed-column layout as a writer that widens a value past its field leaves
// them. Such a writer (runtime::Format_Text_Whole, runtime::Write_Formatted_Whole, the engine's
// Write_Listing) writes a value that its field cannot hold in the width it needs, parted from the
// value before it by a blank, and every later field of the line moves along; a value that fills
// its field exactly keeps its columns and may run into the one before it. A reader that takes
// such a record by its columns takes a moved value in part.

#include <cstddef>
#include <span>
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

// The texts of the values of a record whose layout places them at `columns`: its words, when
// the line holds as many as the values (a widened value moves those after it, but its blank
// parts it from them); its fields, when it holds fewer and each of its words ends where a field
// ends (values that fill their fields run together there; a field of blanks gives an empty
// text). False for any other line: one of more words than values, or one whose words stand
// away from the columns.
bool Record_Texts(std::string_view line, std::span<const Record_Column> columns,
                  std::vector<std::string_view>& texts, std::string_view parting = " \t");

}  // namespace quarnel
