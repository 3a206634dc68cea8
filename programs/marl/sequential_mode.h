#pragma once
// Sequential mode of the console engine: one control file refined against a numbered series of
// data files, one run per file, with a log and copies of the results under the data files'
// names. The switches the engine itself reads (Sequential_Mode, Save_Calc_File, ...) are in
// engine/io/run_io.h.

#include <string>
#include <string_view>

namespace marl {

// After each run, copy the profile file(s), the reflection file of each phase, the MIC, STR and
// SIZ files of each phase, the DIS file of each phase under the data file's name.
inline bool Save_PRF_Files = false;
inline bool Save_HKL_Files = false;
inline bool Save_Microstructure_Files = false;
inline bool Save_DIS_Files = false;
// Ask for Enter before returning.
inline bool Wait_At_End = true;
// The numbered data files' name before the number (256 characters).
inline std::string Data_Code_Base;

// Runs a series from the argument text (job code, data code, first and last number, flags,
// starting count, "-temp" file) or, when it is blank, from answers on the console. Returns
// false when the argument text or the console input is unusable (the program then stops);
// a stop inside a run comes as engine::Run_Stop.
bool Run_Sequential_Mode(std::string_view arguments);

}  // namespace marl
