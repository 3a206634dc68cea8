#pragma once
// How dockline turns a program, its arguments and a start mode into a process start. Every
// start is a program and a list of arguments: nothing goes through a shell, so a file name
// with blanks, quotes, ";" or "$(...)" arrives as one unchanged argument.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher_settings.h"

namespace dockline {

enum Start_Mode { Start_Detached = 0, Start_Wait = 2, Start_Hidden_Wait = 3 };

struct Launch {
    std::string program;
    std::vector<std::string> arguments;
    Start_Mode mode = Start_Detached;
    // A console program without the terminal of the Prefix setting: its output is shown in the
    // kit's output window instead.
    bool output_window = false;
    // The setting that names the program (or its terminal), for the message of a start that
    // fails: "Prefix in Settings"; empty for the suite's own programs.
    std::string setting;
};

// A setting's words as the library splits them: blanks separate them, a double-quoted group is
// one word without its quotes; nothing else is interpreted.
std::vector<std::string> Split_Words(std::string_view text);

// A program of the suite, found where the suite's programs are: beside dockline (its own
// folder, an installation's bin), in the build's programs/<name>/ folder, then on the search
// path; a console program in the installation directory first, when it is there. A console
// program runs behind the prefix's words when the prefix's terminal is found, else it is
// shown in the kit's output window. A name not found stays as it is (its start then fails
// and says so). A name holding a double quote is the user's own command (program and options)
// and is split into words. Nothing when the name is blank.
std::optional<Launch> Program_Launch(const Launcher_Settings& settings, std::string_view name,
                                     Start_Mode mode, std::vector<std::string> arguments,
                                     bool console);

// The outside editor on a file; nothing when the editor setting is blank (the built-in one).
std::optional<Launch> Editor_Launch(const Launcher_Settings& settings, std::string_view file);
// The browser on an address; nothing when no browser is set.
std::optional<Launch> Browser_Launch(const Launcher_Settings& settings, std::string_view address);

// (dockline_window) Runs a launch through the kit's process start; the exit code when waited for, -1 when the
// program could not be started.
int Start(const Launch& launch);

// The filter of the refinement's data-file dialog: the extensions of the formats the engine
// reads (by Ins), then every file (the engine takes any name).
extern const char* const Refinement_Data_Filter;

// The refinement's data-file rule for a code whose control file code.zid exists.
enum class Data_Rule { Found, Not_Needed, Ask };
// Found: one of the code's data files exists; Not_Needed: the first five lines (cut to 20
// characters) of code.zid hold "NPATT", or a "!Job" line is followed by a line whose first
// number is above 1 in absolute value; Ask otherwise.
Data_Rule Refinement_Data_Rule(const std::string& code);

// The engine's start on the code, with the chosen data file when there is one.
Launch Engine_Launch(const Launcher_Settings& settings, const std::string& code,
                     const std::string& data_file);
bool Engine_Windowed(const Launcher_Settings& settings);

// The documents the Help menu opens (help display or the editor), by command number; blank
// for a number that opens no document.
struct Document {
    std::string path;
    bool in_editor = false;
};
std::optional<Document> Document_Of_Command(const Launcher_Settings& settings, int command);

// The program commands of the Programs menu and the tool bar that start one program on the
// current file: the launch (nothing when the command starts nothing this way) and whether the
// File menu is refreshed afterwards.
struct Program_Command {
    std::optional<Launch> launch;
    bool refresh = false;
};
std::optional<Program_Command> Program_Of_Command(const Launcher_Settings& settings,
                                                  const Current_File& current, int command);

// The viewers that show a refinement's results. In menu mode a viewer without a file of its
// list starts empty (the two plotters after their message); after a refinement it starts
// nothing.
// Whether the program of a command that is not part of the suite (Treor-90, 3vuvoz, Vistrel,
// Obrenta, the newer editor, VESTA) is found on this system: by its path, in the installation
// directory for a console program, or else on the search path; for the documents of such
// programs (Vistrel, Tilecraft, Ito15, Treor90), whether the document is there. Every other
// command: true.
bool Outside_Program_Found(const Launcher_Settings& settings, int command);

enum class Viewer { Plot_Workbench, Older_Plotter, Structure_Viewer, VESTA };
struct Viewer_Start {
    std::optional<Launch> launch;
    std::string error;  // shown before the start, menu mode only
};
Viewer_Start Viewer_Launch(const Launcher_Settings& settings, const std::string& code,
                           Viewer viewer, bool menu_mode);
// The follow-up starts after a refinement, in order, as the run switches choose them.
std::vector<Launch> Follow_Up_Launches(const Launcher_Settings& settings, const std::string& code);

// The script runner: the prefix's words, then the script path as one argument.
std::optional<Launch> Script_Launch(const Launcher_Settings& settings, std::string_view script);

}  // namespace dockline
