#pragma once
// The file work of a sequential series that both front ends share: the numbered names of the
// data files (natural or zero-padded numbers) and the copies of each run's results under the
// data file's name.

#include <string>

namespace engine {

// The results a series keeps after each run, beside those the engine writes itself.
struct Sequential_Saves {
    bool prf = false;             // the profile file(s)
    bool hkl = false;             // the reflection file of each phase
    bool microstructure = false;  // the MIC, STR and SIZ files of each phase
    bool dis = false;             // the DIS file of each phase
};

// The number as a file name carries it: in its own digits (width 0), or zero-padded to
// `width`; a number too long for the width keeps its own digits.
std::string Sequential_Number_Text(int n, int width);
// The width of zero-padded numbers, from 8 down to one more than n's own digits, for which
// base + number + extension exists; -1 when none does.
int Padded_Number_Width(const std::string& base, int n, const std::string& extension);
// Copies a result file to its name in the series when it exists; a file it replaces is kept
// as <name>.bak. The names go to the file system as they are: no shell ever sees them.
void Copy_Result_File(const std::string& source, const std::string& target);
// The copies after a run of `job` on the data file `data` (pattern 1; the other patterns of a
// multi-pattern series by their own names), for the job's patterns and phases as the run left
// them.
void Copy_Sequential_Results(const std::string& job, const std::string& data,
                             const Sequential_Saves& saves);

}  // namespace engine
