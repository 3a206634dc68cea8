// The console side of every console program: lines and prompts, the banner,
// the wait at the program's end, and the one rule for the exit status.
//
// The exit status of every program of the suite: 0 after a complete run, 1 when the run stopped
// (bad input, a failed stage) or an output file could not be written completely; the program
// has then named the file on the console or the error output.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel::frontend {

// One line on the console (the run time's unit 6).
void Console_Line(std::string_view line);
// A prompt that the answer follows on the same line.
void Console_Prompt(std::string_view prompt);
// The next line typed on the console, nothing once the console input has ended.
std::optional<std::string> Console_Answer();

// The lines of a banner on a unit, with empty lines before and after them.
void Write_Banner(int unit, std::initializer_list<std::string_view> lines, int empty_before = 0,
                  int empty_after = 0);

// The wait for Enter that ends an interactive run: the prompt, then one line read. Only when a
// user can answer: the console input is a terminal and MARLINDE_NO_PAUSE is not set, so a
// program started by a window, a script or a pipe never hangs there.
void Pause_At_End(std::string_view prompt);

// The start of a run by the rule of every program: a run writes no output until its inputs are
// read and checked, and a run that fails leaves every file it found as it was. Removes the
// temporaries that killed runs of the job left beside it (runtime::Remove_Left_Temporaries;
// `job` is the job's path without extension) and holds every output of the run from here on
// (runtime::Hold_Outputs). The program then calls runtime::Commit_Outputs once its inputs are
// checked (outputs it writes after that are written as usual), or leaves the commit to
// End_Program(true); a failed run's listing that is to end with the reason is brought into
// place alone with runtime::Commit_Output before End_Program(false).
void Hold_Run_Outputs(std::string_view job);

// The end of every console program: closes every unit (so that outputs written through a
// temporary take their place), commits the outputs the program held (runtime::Hold_Outputs)
// when the run was complete and drops them when it was not, so that a failed run leaves every
// file as it found it; names on the error output each output file that could not be written
// completely (" => Error writing file: <name>"), and returns the exit status: 0 when the run was
// complete and every output written, else 1.
int End_Program(bool run_complete);

}  // namespace quarnel::frontend
