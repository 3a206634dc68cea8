#pragma once
// The engine's input/output layer: the only way the engine reaches its user. Declared once
// here and defined twice with the same names: by the console front end
// (marlinde_run_io_console, engine/io/console/) and by the windowed front end (programs/wmarl/).
// A program links exactly one of them. The state below and the routines marked "shared" are
// the same in both programs; they are compiled into the engine library (engine/io/*.cpp).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Job_Code`: `Run_File_Names(0)`
// - `Data_File_Name` (entries 1 to 80): `Run_File_Names(1..80)`
// - `Data_File_Ext`: `Data_File_Extensions`
// - `Resolution_File_Name`: `Resolution_File_Names`
// - `Integrated_Data_Flag`: `Reflection_File_Is_Data_File` (run files) and
//   `Pattern_Block.Int_Flag` (the reader's flag): both come from the field Int of the job record
// - `Engine_Error_Flag`: `Engine_Error`
// - `Run_File_Name`, `Run_File_Unit`: `Current_File_Name`, `Current_File_Unit`
// - `Pattern_Suffix_Mode`, `Pattern_Suffix`: `File_Suffix_Mode`, `File_Suffix`
// - `Reflection_File_Fallback`: `Alternate_Reflection_File`
// - `Clock_Start`: `Run_Clock_Start`
// - `Sequential_Flag`: `Sequential_Mode`
// - `Data_File_Name`, `Data_File_Ext` (windowed front end): `Run_File_Names(1..80)`,
//   `Data_File_Extensions`
// - `OS_Short_Tag`: `engine::Operating_System_Tag`
// - `Multi_Pattern_Flag`: `Multi_Pattern_Sequence`
// - `Save_Calc_Flag`: `Save_Calc_File`
// - `Temperature_File` and its flag: `Temperature_File_Name`, `Temperature_File_Switch`
// - `Symmetry_Debug_Listing`: the file `Run_File_Names(0)` + "_debug.inf", opened by
//   `Set_Symmetry_Constraints(true)`
// - the CALC switch of the sequential-mode options (keep calculated patterns): `Save_Calc_File`
// - `Data_File_Name`, `Data_File_Ext` of the control-file reader: `Run_File_Names(1..80)`,
//   `Data_File_Extensions`
// - `Resolution_File_Name` of the control-file reader: `Resolution_File_Names`
// - `Multi_Pattern_Option`: `Multi_Pattern_Sequence`

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "numerics/runtime_system.h"

namespace engine {

// The one exception of the code base: a run that cannot go on. Show_Stop_Warning with a
// non-zero stop flag closes the run's units and throws it; the front end catches it where it
// called Run_Job (or the reader, for tools that only read) and ends the run there.
class Run_Stop : public std::runtime_error {
  public:
    enum class Kind { Error, Stop };
    Run_Stop(const std::string& message, Kind kind = Kind::Error)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// ---------------------------------------------------------------------------------------------
// Messages, answers and the run clock

// Unit of the engine's messages: 6 (the screen, at start) or 34 (a log file).
inline int Message_Unit = 6;
constexpr int Log_File_Unit = 34;

// "WIN", "LIN", "MAC" or "SOL": the system the program runs on, as its banners name it.
constexpr std::string_view Build_Operating_System_Tag() {
    using quarnel::runtime::Operating_System;
    return Operating_System == "WIND" ? "WIN" : Operating_System == "MACO" ? "MAC" : "LIN";
}
inline std::string Operating_System_Tag{Build_Operating_System_Tag()};

// One line on Message_Unit: two blanks for a blank text; a text whose first or second
// character is "=" as it stands; any other text with " => " in front.
void Write_Message(std::string_view text);
// One line: " =>" (three blanks when the text's first or second character is "="), the text,
// then by mode 1 the integer (i8), 2 the real (f16.4), 3 both with "and " between.
void Write_Message_Num(std::string_view text, int ival, float rval, int mode);
// Writes the text as Write_Message does; a non-zero stop flag then closes every unit but the
// message unit and throws Run_Stop.
void Show_Stop_Warning(std::string_view text, int stop);
// Stops the run where it needs a part that this build of the engine does not have yet: " " +
// what + " is not available in this build of the engine" (shared). Every routine still missing
// calls it, so the message has one form.
[[noreturn]] void Stop_Not_Available(std::string_view what);
// One line from the console, cut to `length` characters; blank when the input has ended.
void Read_Answer(std::string& answer, std::size_t length);
// 1: start the run clock; 2: report the time since then on Message_Unit and units 7 and 8.
void Write_Cpu_Time(int mode);
void Refresh_Live_Plot(int mode);
// The windowed build may set the cycle counter to finish a refinement early.
void Check_Run_Request(int& request);
// Seeds the run time's uniform generator (shared): when seed[0] is 0 (or no seed is given)
// from the clock, a new sequence at every call; otherwise from seed[0] and seed[1] (0 when
// absent), so that equal seeds give equal sequences.
void Set_Random_Seed(std::span<const int> seed);

// Start of the run, set by Write_Cpu_Time mode 1: a reading of the run time's monotonic clock
// (runtime::Elapsed_Seconds), so that neither midnight, a month's end nor a change of the
// system time bends the reported time.
inline double Run_Clock_Start = quarnel::runtime::Elapsed_Seconds();

// The line Write_Message writes on a file unit for the text (shared): two blanks for a blank
// text, a text whose first or second character is "=" as it stands, any other after " => ".
std::string Message_Line(std::string_view text);
// The reason of a stop at the end of the listing and the summary, when they are open (shared):
// an empty line, then the reason as the console shows it. Show_Stop_Warning writes it, in both
// variants, before it closes the run's units.
void Write_Stop_Reason(std::string_view text);

// A text from a user's file as a listing may show it (shared): control characters, DEL and
// bytes that are not UTF-8 become "?", so that listings stay text; tabs, the line ends of
// a text of several lines and valid UTF-8 stay.
std::string Printable_Text(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Date and time of the run (shared)

// The clock's last reading: year, month, day of the month, offset from universal time in
// minutes, hour, minute, second, millisecond.
inline std::array<int, 8> Date_Time_Values{};
// "    Date: dd/mm/yyyy  Time: hh:mm:ss.sss" (a text of 70 characters).
inline std::string Date_Time_Text;
constexpr std::size_t Date_Time_Text_Length = 70;

// Reads the clock into Date_Time_Values.
void Read_Date_Time_Values();
// Reads the clock: `date` "yyyymmdd", `time` "hhmmss.sss"; fills Date_Time_Values and
// Date_Time_Text.
void Get_Date_Time(std::string& date, std::string& time);

// The format "(a,iK)", K the number of decimal digits of n for 1 <= n <= 99999999 and 9 for
// any other n; K also goes to `digits` when given.
void Get_Int_Format(int n, std::string& format, int* digits = nullptr);

// ---------------------------------------------------------------------------------------------
// The run's files (shared: Open_Run_File, its tables and Report_Open_Error)

constexpr int Max_File_Patterns = 80;
constexpr std::size_t Run_File_Name_Length = 512;
constexpr std::size_t Data_File_Extension_Length = 6;
constexpr std::size_t Engine_Error_Text_Length = 512;

// Why a run cannot take a job's code, its data file's name or that file's extension: the run
// keeps each in a record of a fixed width (Run_File_Name_Length, Data_File_Extension_Length), and a
// name cut to it would read or write another file. Empty when the run can take them.
std::string Run_Names_Fault(std::string_view code, std::string_view data,
                            std::string_view extension);

// Entry 0: the job code (the control file's name without extension); entry i: the data file
// of pattern i without its extension.
inline quarnel::Array<std::string, 1> Run_File_Names{
    std::array<quarnel::Bounds, 1>{quarnel::Bounds{0, Max_File_Patterns}}};

// The control file of the job, as a message names it: the name unit 1 was opened with, or, once
// the unit is closed, the job code with ".zid".
std::string Control_File_Name();
// " => job.zid, line 27: " and `what`, the message line that names where in the control file a
// record stands; empty for line 0 (a record not read from a file).
std::string Control_File_Place(int line, std::string_view what);
// Extension of pattern i's data file with its dot, or blank.
inline quarnel::Array<std::string, 1> Data_File_Extensions(Max_File_Patterns);
// Instrumental resolution file of pattern i, whole name.
inline quarnel::Array<std::string, 1> Resolution_File_Names(Max_File_Patterns);
// Pattern i's reflections are in its data file (name and extension).
inline quarnel::Array<bool, 1> Reflection_File_Is_Data_File(Max_File_Patterns);
// 1 once option 6 went past its first name; option 10 then writes "hkl_out" files.
inline int Alternate_Reflection_File = 0;
// Name and unit of the last file tried.
inline std::string Current_File_Name;
inline int Current_File_Unit = 0;
// Per-pattern suffixes "_n" in file names; switched on by option 1000, never off.
inline bool File_Suffix_Mode = false;
inline std::string File_Suffix;
// The phase (or other small) number put into file names.
inline constexpr std::array<std::string_view, 16> Phase_Number_Texts = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};

// The engine's error flag and message, set by a failed open (and by the readers), tested by
// the callers; cleared by the job reset only.
inline bool Engine_Error = false;
inline std::string Engine_Error_Text;

// Opens one file of the current job by its option code (-12 to 26, 1000) on the option's unit.
// Never stops: a failure sets Engine_Error and Engine_Error_Text.
void Open_Run_File(int nopf, int pattern, int phase);
// " => Error opening file: " + Current_File_Name + " Unit:" + the unit in 2 columns, into
// Engine_Error_Text; sets Engine_Error.
void Report_Open_Error(int unit);

// A run holds its job for as long as it lasts: the lock file <code>.lock (shared). True when
// taken; false, with the message in `refusal`, when another run has the job or the lock file
// cannot be made. `lock_file` receives the lock file's name.
bool Lock_Job(const std::string& code, std::string& lock_file, std::string& refusal);
// Gives the job free again and removes the lock file; first it settles the run's refined
// control file, when the run left one waiting (Control_File_At_Run_End).
void Unlock_Job();
// Whether a run holds its job's lock now.
bool Job_Is_Locked();
// The refined control file of a run waits, written whole beside its place, until the run gives
// its lock back: it takes its place (and the backups move) only when no output of the run was
// lost since the lock was taken, so that a run whose listing, summary or any other file could
// not be written completely leaves its control file and backups as they were. The control-file
// writer sets this while a run holds the lock; Unlock_Job calls it once, with whether every
// output was complete, and clears it.
inline void (*Control_File_At_Run_End)(bool Outputs_Complete) = nullptr;

// ---------------------------------------------------------------------------------------------
// Interruption: SIGINT (Ctrl-C) and SIGTERM end a console run cleanly (shared)

// The signal that asked the run to end, set by the handler Catch_Interrupt_Signals installs; 0
// while none came. Setting such a flag is all a handler may safely do: the run looks at it
// where it can end without leaving a file half written.
inline volatile std::sig_atomic_t Interrupt_Signal = 0;
// Installs that handler for SIGINT and SIGTERM, unless the signal is ignored (a job started in
// the background keeps ignoring it). A second signal ends the program at once.
void Catch_Interrupt_Signals();
// One line typed on the console after a prompt, with the run time's status of the read. A
// signal while the console waits ends the wait (the console input reads as ended from then on)
// and, like one that came before it, stops the run here as Check_Interrupt does: its lock goes
// and its held outputs are dropped.
int Read_Console_Line(std::string& line);
// The stop of an interrupted run: " => The run was interrupted by SIGINT: " + `outcome` on the
// listing and the summary when they are open, then through Show_Stop_Warning.
[[noreturn]] void Stop_Interrupted(std::string_view outcome);
constexpr std::string_view Nothing_Written =
    "no results were written and the control file is unchanged";
// Stops the run when a signal asked for it. Called between the stages of a run, at the top of
// each cycle and of each step of a search, and for each line of a data file.
inline void Check_Interrupt(std::string_view outcome = Nothing_Written) {
    if (Interrupt_Signal != 0) Stop_Interrupted(outcome);
}
// The exit status of a program that a signal ended: 128 + its number (130 for SIGINT, 143 for
// SIGTERM); `status` when none came.
int Interrupted_Status(int status);

// ---------------------------------------------------------------------------------------------
// Sequential mode: the switches of a series that the engine reads (set by the front end)

// 1 for a sequential run, 0 for normal runs.
inline int Sequential_Mode = 0;
// The multi-pattern variant: every pattern's data file comes from the control file.
inline bool Multi_Pattern_Sequence = false;
// Files processed so far (or the starting value given); the results file records it.
inline int Sequential_File_Number = 0;
// Each run also writes its calculated pattern as an XYDATA file.
inline bool Save_Calc_File = false;
// Each run reads its sample temperature from Temperature_File_Name.
inline bool Temperature_File_Switch = false;
inline std::string Temperature_File_Name;

}  // namespace engine
