#pragma once
// Control-file selection and run start of the windowed engine: the Load command's choice of a
// control file (a ".new" file replaces the ".zid" of its name, after asking), the scan of its
// head, the discovery of the first pattern's data file, and the start of a normal run or a
// sequential series.

#include <optional>
#include <string>

namespace wmarl {

// The Job value of the control file's first data line, when it could be read.
inline std::optional<int> Job_Value;

// Scans the head of the control file: the multi-pattern form and the Job value. False, with
// the file and the line shown, when the file was opened but its head cannot be read; a file
// that cannot be opened is said in a box and gives true, since the data-file search and the
// run's own report follow as for a missing file.
bool Scan_Control_File(const std::string& name);
// Returns true when the user cancelled the control-file or the data-file dialog, or when the
// head of the chosen control file cannot be read (said with its line).
bool Select_ZID_File();
// Tries the usual data files of the job code, else asks; true when the dialog was cancelled or
// its choice refused.
bool Discover_Data_File();
// Whether the run's records hold the data file's name `name` (its path without the extension)
// and its `extension`, the file being `file` as the user gave it: where they do not, a box names
// the file and the answer is false, so that no run reads a file whose name was cut short.
bool Data_File_Name_Held(const std::string& name, const std::string& extension,
                         const std::string& file);
// Runs the current mode's work; returns when the run or the series has ended. A run that
// stops (engine::Run_Stop) ends there: its files are closed and the window stays usable.
void Start_Run();
// One run of the engine on the current job, as normal runs and every step of a series do:
// false when the run stopped, with the stop's message in `message`.
bool Run_One_Job(std::optional<int> reader_flag, std::string* message = nullptr);

}  // namespace wmarl
