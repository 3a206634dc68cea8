// A stand-in for the engine's run sequence, for the tests of the console front end.
//
// It runs the steps of a run that the front end sees, through the engine's input/output layer:
// the run clock, the control file, the listing and summary, the data file of every pattern
// (asking for it when none is given), the per-pattern file names of a multi-pattern job, the
// result files a sequential series copies, the rewritten control file and the reduced
// chi-square of each pattern. Its control file is a list of key lines of its own:
//   patterns <n>        phases <n>        data<i> <name> <extension>   (multi-pattern jobs)
// and a data file holds "chi2 <value>". After a run the control file gains the line
// "refined <data file of pattern 1>", and in a multi-pattern series the number after the last
// "_" of each data name is advanced, as the engine's control-file writer does.
#pragma once

#include <string>
#include <vector>

namespace stand_in {

inline int Runs = 0;
// The data file (name and extension) of pattern 1 of every run, in order.
inline std::vector<std::string> Data_Files;

void Reset();

}  // namespace stand_in
