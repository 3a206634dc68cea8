#pragma once
// The console engine's main program: the job code and data file from the command line (or
// asked for), the banner, one run per job or a sequential series, the list of the job's files.

#include <cstddef>
#include <string>
#include <string_view>

namespace marl {

constexpr std::size_t Command_Line_Length = 256;

// The command-line arguments joined by single blanks (an argument holding a blank is quoted).
inline std::string Command_Line;
// Ask for Enter before the program ends ("lprompt").
inline bool End_Prompt = false;
// The log that takes the messages when a third word names it: that word + ".log".
inline std::string Log_File_Name;

// Runs the program on the arguments kept by the run time; returns the program's exit status
// (0 after " END ", 1 when a run or the input stopped it).
int Run_Console_Main();

// The eight banner lines, through Write_Message.
void Write_Banner();

// The part of a file name before its extension and the extension with its dot: the last "."
// of the last path component counts, so directories with dots in their names stay whole.
std::size_t Extension_Position(std::string_view name, bool first_dot = false);

}  // namespace marl
