#pragma once
// The reader of the instrumental resolution file (.irf): per pattern the instrumental widths,
// optionally the wavelengths, range, geometry and other instrument values, and lookup tables,
// into the job's Instrument_Resolution (storage/instrument_resolution.h). The control-file
// reader calls Read_Resolution_File for each pattern whose Res is not 0; the flags tell it which
// of its own values the file replaced. Several consecutive patterns may share one file, which
// then holds one section per pattern and stays open between the calls.

#include <string>
#include <string_view>

#include "engine/storage/instrument_resolution.h"

namespace engine {

// The resolution file's unit.
constexpr int Resolution_Unit = 13;

// The first line of the resolution file opened last (132 characters): one text for the job.
inline std::string Irf_Title;
// The resolution unit is open and positioned after the previous pattern's section.
inline bool Irf_Unit_Open = false;

// Reads pattern n's section of its resolution file. Failures set Engine_Error and
// Engine_Error_Text (the caller returns), or stop the run.
void Read_Resolution_File(int n);

// The number of items of the text, separated by `separator`.
int Count_Separated_Items(std::string_view text, char separator = ' ');

}  // namespace engine
