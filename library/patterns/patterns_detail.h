// Pieces shared by the readers and writers of the diffraction-pattern module.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "patterns/diffraction_patterns.h"

namespace quarnel::patterns_detail {

// ymin and ymax of y(1..npts); the largest finite float and its negative without points.
void Set_Extremes(Diffraction_Pattern& pattern);
void Zero_Header_Numbers(Diffraction_Pattern& pattern);

// One free-format number from the text; false (value unchanged) when it holds none.
bool Read_Number(std::string_view text, float& value);
bool Read_Number(std::string_view text, int& value);

// One number filling the whole text (blanks around it aside), finite; false otherwise.
bool Read_Whole_Number(std::string_view text, float& value);
// A fixed-column real field from column start (from 0) of the given width: blank is 0, beyond
// the end of the line blank too; false when the field is not one number.
bool Read_Fixed_Field(std::string_view line, std::size_t start, std::size_t width, float& value,
                      int implied = 0);
// Fixed-column records: `per_line` groups of fields of the given widths a line, stored in the
// columns (0-based) in order, until `groups` are read or the data end. Returns the groups read;
// a field that does not read steps the unit back one line and sets *bad_field.
int Read_Groups(int unit, int groups, int per_line, std::span<const std::size_t> widths,
                std::span<float*> columns, bool* bad_field = nullptr);
// n free-format values from successive lines of the unit; false when they end early or one
// does not read.
bool Read_Free_Values(int unit, Array<float, 1>& values, int n);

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

}  // namespace quarnel::patterns_detail
