#pragma once
// Socabim UXD data files: keyword header lines ("_KEY=value") and, after a data keyword, lines
// of intensities, optionally preceded by an angle.

#include <string_view>

namespace engine {

// Reads the open data file of pattern n (instrument code 9) from its current line to its end.
void Read_UXD_Data(int n);

// The number of blank-separated items of a line (an empty line counts 1).
int Count_Line_Items(std::string_view line);

}  // namespace engine
