#pragma once
// ondrel, the control-file editor: the job lives in the engine's data model (the editor's build
// of the engine, 7 patterns), filled by the engine's control-file reader and saved by its
// writer. This header holds the editor's settings, its job state and the routines the main
// dialog's loop calls.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Job_Code`: `engine::Run_File_Names(0)` (through `ondrel::Job_Code()`)
// - `Data_File_Code`: `engine::Run_File_Names(1)`
// - `Single_Pattern_Layout`: `engine::Run_Controls.Single_Pattern_Form`
// - `Nba_Sign`: `engine::Pattern_Block.Nba_Sign`; `Minus_K_Flag`: `engine::Phase_Flags.Nvk_Sign`
// - the number of propagation vectors of a phase: `engine::Phase_Flags.Nvk`
// - `NPATT`: `engine::Dimensions.Number_of_Patterns`; `Nph`: `engine::Phase_Flags.Nph`
// - the job's title: `engine::Run_Controls.Job_Title`; `Opt`: `engine::Run_Controls.Opt_Flag`

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

// ---------------------------------------------------------------------------------------------
// Settings (ondrel.set)

struct Editor_Tool {
    int id = 0;
    std::string menu_text;     // 20 characters
    std::string command_line;  // 80 characters
};

constexpr int Max_Editor_Tools = 10;
constexpr std::size_t Setting_Length = 80;

struct Editor_Settings_Record {
    std::string os_tag;  // "WIND" or "UNIX"
    char separator = '/';
    std::string installation_directory;
    std::string help_directory;
    std::string external_editor;
    std::string engine_program;
    std::string browser;
    std::string last_directory;
    int tool_count = 0;
    std::array<Editor_Tool, Max_Editor_Tools> tools{};
};

inline Editor_Settings_Record Editor_Settings;

// The menu command of user tool k (1 to 10).
int Tool_Command_Id(int k);
// The settings file's path by the rule of the operating-system tag.
std::string Settings_File_Path();
void Read_Editor_Settings();
// Writes the file; false (with the reason in `message`) when it cannot be written.
bool Write_Editor_Settings(std::string* message = nullptr);
// Job_Code from the first argument: the name after the last separator, cut at its first dot.
void Get_Job_From_Command_Line(const std::vector<std::string>& arguments);

// ---------------------------------------------------------------------------------------------
// The job

std::string& Job_Code();

// The files the editor reads are text: the first line of `text` that holds a byte no text holds
// (a NUL, a control code other than a tab, a vertical tab, a form feed or a line end), 0 when none
// does.
int First_Binary_Line(std::string_view text);
// The path without the extension of its last component (the whole path when it has none).
std::string Without_Extension(const std::string& path);
// The engine's run-time arrays are allocated (a job was read or built in the editor).
bool Engine_Arrays_Allocated();
// A fresh job of one pattern and one phase, the pattern taking the phase: the engine's defaults,
// with its arrays allocated first when they are not, and nothing of the job before but its title.
void Reset_To_One_Phase_Job();
// The files of the patterns of the job before (data files, their extensions, resolution files),
// which a job made anew does not read.
void Forget_Pattern_Files();

struct Job_File_Stamp_Record {
    long long size = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

inline bool Job_Saved = false;
inline bool Job_Is_New = false;
// The job in the editor differs from what was last read or saved: a dialog stored values.
inline bool Job_Modified = false;
inline Job_File_Stamp_Record Job_File_Stamp;

// The private directory of the editor's own scratch files (made at first use, 0700).
std::string Scratch_Directory();
void Remove_Scratch_Directory();

void Set_File_Commands_State(bool enabled);
void Set_Main_Buttons_State(bool enabled);
// The status bar: the job (marked while it has changes not saved), the numbers of patterns and
// phases, the date and the time; the clock alone, as its timer ticks.
void Update_Status_Line();
void Update_Status_Clock();
void Show_Job_Picture();
void Check_Job_File_Changed();
// Stamp of a file: size below 1 when it does not exist.
Job_File_Stamp_Record Take_File_Stamp(const std::string& path);
// True when the watcher must ask about a file whose stamp is `now`, kept stamp `kept`.
bool Stamp_Is_Later(const Job_File_Stamp_Record& now, const Job_File_Stamp_Record& kept);

// True after a successful read.
bool Load_Job();
void Open_Job();
void New_Job();
void Close_Job();
// True when the job was written.
bool Save_Job();
void Save_Job_As();
void Reload_Job();
// Asks before edits not yet saved are dropped: true when the caller may go on (the job was
// saved, the user let the edits go, or there were none).
bool Ask_Before_Dropping_Edits();

// The write sequence of every save up to the writer, which then writes the job and leaves it
// as the dialogs see it (signed Nba, doubled counts of propagation vectors).
void Prepare_Job_For_Writing();
// Names (NAMPAR) every parameter the job refines or limits, as the engine names it.
void Name_Job_Parameters();
// The text a save writes: the control file as read or last saved with the changes of the job
// since then put in (ondrel_file_text.h), or the writer's text of a job built in the editor.
// The merged text is read back before it is taken, so the job may be read again in passing.
std::string Saved_Job_Text();
// A job built in the editor (New, an import, the template) has no file to keep lines of, and
// no file a save may replace without asking; `source` names the file an import read.
void Forget_Job_File(const std::string& source = {});
// The file an imported job was read from (empty for any other job).
std::string Job_Source();
// Writes the job to `path` through the write sequence; false with a message on failure.
bool Write_Job_To(const std::string& path, std::string& message);

// ---------------------------------------------------------------------------------------------
// Runs, viewers, printing

void Update_Editor_Menu();
void Run_Engine_On_Job();
void View_Job_File(std::string_view extension);
void View_Unsaved_Job();
void Print_Job_File();
// The argument list the engine is started with (the run name and, when given, the data name).
std::vector<std::string> Engine_Arguments(const std::string& run_name,
                                          const std::string& data_name);

// ---------------------------------------------------------------------------------------------
// Dialogs

void Edit_General();
void Edit_SA_Options();
void Edit_Output_Options();
void Edit_Patterns();
void Edit_Phases();
// The phase's kind as the Phases dialog shows it (a Jbt code, not yet stored).
void Edit_Phase_Symmetry(int phase, int kind);
void Edit_Refinement();
void Edit_Constraints();
void Edit_Restraints();

// Importers: the chosen file, or nothing when the user cancelled or the file was refused.
std::optional<std::string> Select_CIF_Import_File();
std::optional<std::string> Select_SHELX_Import_File();
// Builds a one-pattern, one-phase job from a structure file ("cif", "shelx" or "ascii"); false
// with the reason in `message` when the file gives no structure (the job is then unchanged).
bool Import_Structure(const std::string& path, std::string_view kind, std::string& message);
// The cell a, b, c, alpha, beta, gamma of a phase in a pattern, as its figures and as the
// coefficients of 1/d^2 in the cell slots.
void Store_Phase_Cell(int phase, int pattern, const std::array<float, 6>& cell);

// The simple-calculation template; a mode ("cif", "shelx") when a structure was just imported.
void Edit_Calculation_Template(std::optional<std::string_view> mode = std::nullopt);

// The resolution-file template (command 40045), and the resolution type of a file: the number
// after the word "ireso" of its first line, 0 when there is none.
void Edit_IRF_Template();
int Read_IRF_Resolution_Type(const std::string& path);
// Why the template's Load would refuse the resolution file (read by the type of its first line,
// as the engine's reader reads it), or an empty text.
std::string IRF_File_Refusal(const std::string& path);

// ---------------------------------------------------------------------------------------------
// The program

// Dialog numbers and the main dialog's controls.
constexpr int Main_Dialog = 181;
int Run_Editor_Main(int argc, char** argv);
// Start-up up to the loop: settings, the main window and the job of the command line.
void Start_Editor(const std::vector<std::string>& arguments);
// The main dialog loop's actions, for the tests.
void Editor_Command(int command);
void Editor_Button(int button);
// True when the editor has ended (Exit or the close request).
bool Editor_Exited();

// The help page of a dialog, from the help directory.
void Show_Help_Page(std::string_view page);

}  // namespace ondrel
