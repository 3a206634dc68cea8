// Services of the operating system that the programs lean on: CPU time, the local date and
// time, environment variables, command-line arguments and the start of other programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarnel::runtime {

// Tag of the operating system the program was built for: path separators, the home directory
// and the settings paths follow it.
#if defined(_WIN32)
inline constexpr std::string_view Operating_System = "WIND";
inline constexpr char Path_Separator = '\\';
#elif defined(__APPLE__)
inline constexpr std::string_view Operating_System = "MACO";
inline constexpr char Path_Separator = '/';
#else
inline constexpr std::string_view Operating_System = "LINU";
inline constexpr char Path_Separator = '/';
#endif

// Processor time used by the program, in seconds.
double Cpu_Time();
// Seconds on a monotonic clock since its first reading in the program: the difference of two
// readings is the time that passed between them, which neither midnight nor a change of the
// system's time bends and which is never negative. Every elapsed (wall-clock) time of the suite
// is such a difference.
double Elapsed_Seconds();

struct Date_Time {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
Date_Time Local_Date_Time();

// Value of an environment variable; empty when it is not set.
std::string Get_Environment(std::string_view name);

// Command-line arguments, kept by the program's main at start-up. Argument 0 is the program.
void Set_Command_Line(int argc, const char* const* argv);
int Command_Argument_Count();  // not counting the program itself
std::string Get_Command_Argument(int n);

// The folder of the running program's executable; empty when the system does not tell.
std::string Executable_Directory();

// A program that can be run: a name with a folder is taken as it is, a bare name is looked for
// in the folders of the search path (PATH). Empty when there is none.
std::string Find_Program_On_Path(std::string_view name);
// One of the suite's programs ("wredumo"), as another program of the suite finds it: in the
// folder `own_folder` of the program that looks (the bin folder of an installation), in the
// build's folder of that program (programs/<name>/<name> beside the folder of programs/<own>/,
// or for a program the build names apart from its folder, such as tervisk-2006 in
// programs/tervisk/, whichever folder of programs/ holds it), then on the search path. Empty
// when none holds it.
std::string Find_Suite_Program(std::string_view name, const std::string& own_folder);

// Starting another program directly, without a shell: the arguments reach it as they are.
enum class Start_Mode { Shown_No_Wait, Shown_Wait, Hidden_Wait };
// Returns the program's exit code when waited for, 0 when started without waiting, and -1
// when it could not be started (the reason is then in `Process_Message`).
int Start_Process(const std::vector<std::string>& argv, Start_Mode mode);
inline std::string Process_Message;

// Starts a program without a shell and waits for it, its standard output written into the file
// (created or emptied, readable by the user only; a symbolic link there is refused), its
// standard error discarded. A program still running after `timeout_seconds` is killed. Returns
// the program's exit code, or -1 when it could not be started, ended abnormally or ran out of
// time (the reason is then in `Process_Message`).
int Run_Process_To_File(const std::vector<std::string>& argv, const std::string& output_file,
                        double timeout_seconds);

}  // namespace quarnel::runtime
