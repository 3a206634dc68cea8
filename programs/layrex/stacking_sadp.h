// Stacking-fault core: selected-area diffraction pattern of a reciprocal plane that holds c*,
// written as a 256 x 256 image of big-endian unsigned 16-bit pixels, and the output names built
// from the input name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "stacking_spectrum.h"

namespace layrex {

constexpr int Sadp_Max_Value = 32767;
inline int Sadp_Row_Length = 256;
inline double Sadp_Scale = 0.0;

void Make_SADP(std::string_view input_name, std::string& output_name, bool& ok);
void GETSAD(Streak_Integrator integrate, int i_plane, double& l_upper, int& last_row,
            std::string_view input_name, bool& ok);
void WRTSAD(std::string_view output_name, int i_plane, double l_upper, int last_row, bool& ok);

// Output name from the input name: base (up to the last "." of the file name) + extension
// with `replace`, else the first free numbered name base + n + extension.
void Make_Output_Filename(std::string_view input_name, std::string& output_name,
                          std::string_view extension, bool& ok,
                          std::optional<bool> replace = std::nullopt);

}  // namespace layrex
