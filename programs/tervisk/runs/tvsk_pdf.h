#pragma once
// The pair-distribution program's input: a QKF file prepared in a dialog (cell, space group,
// atoms typed or imported, the range and damping parameters, the radiation), and the run of
// the program on it with the pair list it writes loaded as profile 1.

#include <functional>
#include <string>

namespace tervisk {

// Dialog 184. `name` the file written (blank on Cancel); `run` true when it ended with
// "Run paircurve".
void Prepare_PDF_QKF(std::string& name, bool& run);
// Runs the program on the file beside the workbench and, once it has ended, loads the
// calculated-pattern file it leaves; `done` gets status 0 on success, -1 otherwise (a message
// has been shown).
void Run_PDF_Program(std::string name, std::function<void(int status)> done);
// Commands 40213 (prepare and maybe run) and 40207 (run on a chosen file); false for others.
bool Pair_Distribution_Command(int command);

}  // namespace tervisk
