#pragma once
// The engine's messages about observed-data files: what the pattern module's reader of a
// format found, said in the engine's words with the data file and the line.

#include <string_view>

#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

// A record that cannot be read, and a number beyond the range of reals.
constexpr std::string_view Intensity_File_Error =
    " Error on Intensity file, check your instr parameter! ";
constexpr std::string_view Beyond_Range_Text =
    " => A number of the data line is beyond the range of real numbers";

// Stops the run on what ended the reading of pattern n.
[[noreturn]] void Stop_On_Failure(int n, const quarnel::Pattern_Read_Failure& failure);
// A warning of the reading, on the listing and the screen.
void Warn_Of_Reading(const quarnel::Pattern_Warning& warning);

}  // namespace engine::pattern_io
