// layrex [input file]: the stacking-fault program. It reads one `.lrx` input file, hands the
// model to the stacking-fault core and simulates a powder pattern (`.dat`, with counting
// noise) or a selected-area diffraction image (`.sadp`), or refines the model against an
// observed pattern (CALCULATION LMA); the listing is `.out`. Output names
// come from the input name: with REPLACE_FILES, code + extension; otherwise the first free
// numbered code (code1, code2, ...) for every output of the run.
#pragma once

#include <string>
#include <vector>

namespace layrex {

// The whole run, as from the command line (the arguments after the program name). Returns 0
// after a normal end and 1 after an abnormal one; the console input is read only for the
// input name and the final Enter, and its end counts as Enter.
int Run_Layrex(const std::vector<std::string>& args);

}  // namespace layrex
