// Pieces shared by the readers and writers of the diffraction-pattern module.
#pragma once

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
bool Read_Fixed_Field(std::string_view line, std::size_t start, std::size_t width, float& value);
// n free-format values from successive lines of the unit; false when they end early or one
// does not read.
bool Read_Free_Values(int unit, Array<float, 1>& values, int n);

// Columns first..last (from 1) of a line, as far as the line reaches.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last);

// The nearest integer, halves away from zero.
int Nint(float x);

}  // namespace quarnel::patterns_detail
