// A stand-in for the engine's run sequence, for the tests of the windowed front end.
//
// It goes through the steps of a run that the window sees, through the engine's layer: the run
// clock, the control file, the listing and summary, the data file, a pattern with reflections
// in the run's arrays, the cycles with their live-plot refreshes and request checks, a profile
// file and the reduced chi-square. Its control file is a title line and key lines of its own:
//   cycles <n>   ls2 <n>   phases <n>   patterns <n>   temperature <T>   fail <text>   unplaced
// A data file holds "chi2 <value>" and may hold "fail <text>" (the run then stops on it) or
// "unplaced" (the run ends with its refined control file not in place, as Run_Job leaves it when
// the file cannot take its place).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

inline int Runs = 0;
// The cycles of the last run, and the data file (name and extension) of every run in order.
inline int Cycles_Run = 0;
inline std::vector<std::string> Data_Files;
// The control file's content as the last run read it.
inline std::vector<std::string> Control_Lines;
// Called before each message the run writes, with its text (a test acts there as the user
// would while the run computes what comes before that message).
inline std::function<void(std::string_view)> Before_Message;

void Reset();

}  // namespace stand_in
