#pragma once
// The run-request file: a one-line text file, "marlinde.tmp" in the directory MARLINDE names
// (or the current one), through which a running refinement is held ("MARLINDE STOP REQUIRED")
// or finished after the current cycle ("MARLINDE FINISH REQUIRED"). The engine reads it after
// each cycle through Check_Run_Request (engine/io/run_io.h).

#include <string>

namespace wmarl {

inline constexpr const char* Stop_Request = "MARLINDE STOP REQUIRED";
inline constexpr const char* Finish_Request = "MARLINDE FINISH REQUIRED";

std::string Run_Request_File_Name();
// Called at the start of every run: a request text that is not understood is reported once
// per run, not after every cycle.
void Reset_Run_Request_Report();

}  // namespace wmarl
