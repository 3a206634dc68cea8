#pragma once
// The workbench as a launcher: the refinement engine on a control file with its calculated
// pattern loaded afterwards, the sequential run, the suite's other programs and the outside
// tools on the current job's files, and the help files.
//
// Every program is started with an argument list, never through a shell: the command prefix
// of console programs is split into its words, then come the program and each file name as
// one argument, whatever characters the name holds.

#include <functional>
#include <string>
#include <vector>

#include "winkit/winkit.h"

namespace tervisk {

// A program and its arguments as the process start takes them.
struct Started_Command {
    std::string program;
    std::vector<std::string> arguments;
};

// The blank-separated words of a setting such as the command prefix ("xterm -e").
std::vector<std::string> Setting_Words(const std::string& setting);
// The command prefix's words, then the program and its arguments.
Started_Command With_Prefix(const std::string& prefix, Started_Command command);
// The installation directory, the separator and the program's entry; the entry alone (found
// on the search path) when no installation directory is set.
std::string Program_Path(int table_index);
// The job file of the engine last-file path with another extension ("" when there is none).
std::string Job_File_With_Extension(const std::string& extension);

// Starts the command, waited for or not. Returns the exit code when waited for, 0 when started
// without waiting, -1 when the program could not be started (the kit then says so, naming
// `setting`, what names the program in the workbench's settings, where one is given).
int Start_Command(const Started_Command& command, bool wait, const std::string& setting = {});
// The last command started (what the tests compare).
const Started_Command& Last_Started_Command();
// With a starter set, commands go to it instead of the kit's process start (the tests' way of
// keeping outside programs from being started); nullptr restores the process start.
using Command_Starter = std::function<int(const Started_Command&, bool wait)>;
void Set_Command_Starter(Command_Starter starter);

// The engine run on a chosen control file, beside the workbench: `done` gets status 0 once the
// engine has ended and its calculated pattern was loaded as profile nperfiles, -1 otherwise (a
// message has then been shown, except for a cancelled selection).
void Run_Engine_On_ZID(std::function<void(int status)> done);
// The sequential-mode dialog: the argument text ("cyc ..."), its words as the engine's
// arguments, status 0 on OK and -1 on cancel with message "Cancelled".
void Sequential_Run_Dialog(std::string& text, std::vector<std::string>& words, int& status,
                           std::string& message);

// Starts the command, watched: the workbench goes on while it runs. Once it has ended, the
// calculated-pattern file it wrote (the first of the names, in the directory it ran in, that
// this run wrote) replaces the profiles shown, and `done` gets status 0; -1 with a message when
// the program could not start, failed, was killed or cancelled, or wrote none of the files.
void Run_And_Load(const Started_Command& command, const std::vector<std::string>& prf_names,
                  std::function<void(int status)> done, const std::string& setting = {});
// The command started and watched, in `directory`; `ended` hears how it ended (with a starter
// set, at once, from the starter's exit code).
void Start_Watched_Command(const Started_Command& command, const std::string& directory,
                           std::function<void(const winkit::Process_Result&)> ended,
                           const std::string& setting = {});
// After a run: "Error loading PRF file ..." on failure, otherwise the single mode with the PRF
// profile 1 checked against the abscissa space; then the plot.
void Show_Run_Result(int status);
// The command prefix and the installation directory in force (the preferences' when set).
std::string Command_Prefix_Setting();

// The commands of this module; false when the command is none of them.
bool Launch_Command(int command);

// After saving peaks for an indexing or propagation-vector program (commands 40098, 40160,
// 40177, 40191): asks whether to run it on the file written, and starts it.
void Offer_Program_Run(int command, const std::string& written_file);

}  // namespace tervisk
