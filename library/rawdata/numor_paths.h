// Where numors are found: the data root, the temporary folder, the instrument folders and the
// search of a numor through the data tree.
//
// The tree holds one folder per reactor cycle (three characters: the last two digits of the
// year and the cycle digit, "082" for cycle 2 of 2008) besides "data" and "data-1" for the
// current data, one folder per instrument (lower case) inside, and for some instruments a group
// folder by the second digit of the six-digit numor name ("x52_1" for numor 012345). Old numors
// may be compressed (".Z"); those are extracted into a folder of the user's own inside the
// temporary folder by a command started without a shell, its standard output going to the file.
//
// Folder texts end in the path separator. The data root comes from `ZRNDATA` or the caller;
// there is no built-in network share.
#pragma once

#include <optional>
#include <string>

namespace quarnel {

inline std::string Data_Root_Dir;
inline std::string Temp_Dir;
inline std::string Instrm_Work_Dir;
inline std::string Instrm_Geom_Dir;
// Words of the command that writes the extracted content of the file named by one further
// argument to its standard output; blank means "7z e -y -so".
inline std::string Uncompress_Command;
inline bool Data_Root_Exists = false;
inline bool Temp_Dir_Exists = false;
inline bool Work_Dir_Exists = false;
inline bool Geom_Dir_Exists = false;
// Seconds an extraction may take before it is stopped.
inline double Uncompress_Time_Limit = 60.0;
// The year that the backward search of cycle folders starts from; 0 takes the calendar year.
inline int Numor_Search_Year = 0;

void Set_Data_Root_From_Env();
// From `TEMP`, else `TMP`, else the system's temporary folder.
void Set_Temp_Dir();
void Set_Numor_Data_Paths();
void Set_Data_Root_Dir(const std::string& directory);
void Set_Instrument_Work_Dir(std::optional<std::string> work_dir = {},
                             std::optional<std::string> instrument = {},
                             std::optional<int> year = {}, std::optional<int> cycle = {});
void Set_Instrument_Geometry_Dir(std::optional<std::string> directory = {});
void Set_Uncompress_Command(const std::string& command);

// The three-character cycle folder name of a year (two or four digits) and cycle.
std::string Cycle_Folder_Name(int year, int cycle);
// Restart true: the current year's cycle 7; absent: one cycle back. Blank once year 72 is reached.
void Next_Cycle_Folder(std::string& folder, std::optional<bool> restart = {});

// The file to read for the numor, blank when none was found; `source` the file found in the
// tree (the ".Z" file when one was extracted). A numor above 999999, an instrument name that
// holds anything but letters and digits, and a failed extraction give a blank path and set the
// module's error.
void Locate_Numor_File(int numor, const std::string& instrument, std::string& path,
                       std::optional<int> year = {}, std::optional<int> cycle = {},
                       std::string* source = nullptr);

}  // namespace quarnel
