// Platform routines of the library: the directory test and the date-time stamps that programs
// print in their reports and write into text files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numerics/runtime_system.h"

namespace quarnel {

// True when the path names an existing directory (with or without its final separator).
bool Folder_Exists(std::string_view path);

// Writes the current date and time: to the unit as an empty line followed by
// " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss", and into the stamp as the comment line
// "#   Date: dd/mm/yyyy  Time: hh:mm:ss.sss" cut to `stamp_length` characters.
void Write_Timestamp(std::optional<int> unit = std::nullopt, std::string* stamp = nullptr,
                     int stamp_length = 132);
// The same for a given clock reading.
void Write_Timestamp(const runtime::Date_Time& when, std::optional<int> unit, std::string* stamp,
                     int stamp_length);

}  // namespace quarnel
