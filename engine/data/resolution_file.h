#pragma once
// The reader of the instrumental resolution file (.irf): per pattern the instrumental widths,
// optionally the wavelengths, range, geometry and other instrument values, and lookup tables,
// into the job's Instrument_Resolution (storage/instrument_resolution.h). The control-file
// reader calls Read_Resolution_File for each pattern whose Res is not 0; the flags tell it which
// of its own values the file replaced. Several consecutive patterns may share one file, which
// then holds one section per pattern and stays open between the calls.

#include <functional>
#include <optional>
#include <span>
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

// The job a JOBT word gives, from the job held before: XR 0, XRC 2, NEUT 1, NEUC 3, or in a
// time-of-flight section TOF -1 and TOFC -3, each known by its first letters in capitals or in
// small letters (a word in capitals leaves the calculation of the same radiation, XRC 2 or NEUC
// 3, as it is); nothing for a word of none of them.
std::optional<int> Resolution_Job_Word(std::string_view word, int job, bool time_of_flight);

// The geometry (Ilo) a GEOM word gives: BRAG 0, DEBY -2, SYNC 3, PSD 1, TRMB 2, TRMF 4, known by
// their first letters in capitals or in small letters; nothing for a word of none of them.
std::optional<int> Resolution_Geometry_Word(std::string_view word);

// Reads the `out.size()` reals of a table or list in free format from the lines that `next`
// gives (the line and its number; false at the end of the file), over as many lines as they
// take: blank lines and notes passed over, values parted by blanks or commas, r*v giving v r
// times, each
// word read whole. Returns an empty text, or the refusal of a word that is no number, of the
// end of the file before the last value, or of a number after the last value on its line, which
// the read would leave (`what` names the table in it); `line_number`, the number of the line
// before the values, then holds the line the refusal names: the last one read, or the line of
// a number written with a decimal comma (1,5) that made the values run past their count. The
// engine's reader and the editor's template read a file's tables alike through it.
std::string Read_Free_Resolution_Values(const std::function<bool(std::string&, int&)>& next,
                                        std::span<float> out, std::string_view what,
                                        int& line_number);

// The number of items of the text, separated by `separator`.
int Count_Separated_Items(std::string_view text, char separator = ' ');

}  // namespace engine
