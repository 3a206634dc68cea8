#pragma once
// The windowing kit of the suite's windowed programs: the few window, dialog, drawing and
// process services they use, mapped onto Qt 6 Widgets. Programs call this layer, never Qt.
//
// Modal boxes and file dialogs can be answered by a responder instead of the user, so that a
// program runs unattended (the tests install one; with none, the kit shows the real dialog).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `IOsCommand`: `winkit::Start_Process`
// - `WMessageBox`: `winkit::WMessageBox`
// - `WEditPutTextPart` (message pane, "Info Window"): `winkit::Append_Pane_Text`,
//   `winkit::Append_Text_Window`

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winkit {

// ---------------------------------------------------------------------------------------------
// Start and event loop

// Creates the application once, before any window; later calls do nothing. Without a display
// (no DISPLAY or WAYLAND_DISPLAY, no platform chosen by QT_QPA_PLATFORM or -platform) the
// program ends there with status 1 and one line that names the offscreen platform.
void Initialise(int argc, char** argv);
bool Initialised();
// Closes every window and ends the application, before the program's end.
void Shut_Down();
// Runs the event loop until the main window is closed; returns the loop's exit code.
int Run_Event_Loop();
// Ends the event loop, whatever windows are still open: the program closes them after it.
void Quit_Event_Loop();
// Lets pending paint and timer events through while a long computation runs; user input
// waits, so that no command starts inside a running one.
void Process_Paint_Events();
// Lets every pending event through, user input too, while a long computation runs in a window
// that offers meanwhile only the commands that are safe then (a Stop).
void Process_Events();
// Deletes the dialogs and windows closed since the event loop last ran: code that runs dialogs
// one after the other with no event loop between them (a walk of a program's forms through
// responders) keeps none of them alive.
void Release_Closed_Windows();

struct Screen_Size {
    int width = 0, height = 0;
};
Screen_Size Primary_Screen_Size();

// ---------------------------------------------------------------------------------------------
// Message boxes

// With OK/Cancel, Cancel answers Result_No.
enum Button_Set { Buttons_OK = 0, Buttons_OK_Cancel = 1, Buttons_Yes_No = 3 };
enum Box_Icon { Icon_Stop = 1, Icon_Question = 2, Icon_Exclamation = 3, Icon_Information = 4 };
enum Box_Result { Result_Yes_Or_OK = 1, Result_No = 2 };

struct Message_Box {
    int buttons = Buttons_OK;
    int icon = Icon_Information;
    int default_button = 1;
    std::string text;
    std::string title;
};

// A modal box with the text without trailing blanks, each carriage return (or CR LF) in it a
// line break of the box shown, as the programs part a box's lines; returns the button pressed.
int WMessageBox(int buttons, int icon, int default_button, std::string_view text,
                std::string_view title);
// The button pressed in the last box.
int Last_Box_Result();

using Message_Box_Responder = std::function<int(const Message_Box&)>;
// With a responder, boxes are not shown: the responder sees each and returns the button.
void Set_Message_Box_Responder(Message_Box_Responder responder);

// ---------------------------------------------------------------------------------------------
// File dialogs

struct File_Dialog {
    std::string filter;   // "Name|*.a;*.b|", as the kit's callers write it
    std::string initial;  // initial file name or directory
    std::string title;
};

// The file chosen, or nothing when the dialog was cancelled.
std::optional<std::string> Open_File_Dialog(const File_Dialog& dialog);

using File_Dialog_Responder = std::function<std::optional<std::string>(const File_Dialog&)>;
void Set_File_Dialog_Responder(File_Dialog_Responder responder);

// The files chosen (full names, in the order the dialog gives them), or nothing on Cancel.
std::optional<std::vector<std::string>> Open_Files_Dialog(const File_Dialog& dialog);
using Files_Dialog_Responder =
    std::function<std::optional<std::vector<std::string>>(const File_Dialog&)>;
void Set_Files_Dialog_Responder(Files_Dialog_Responder responder);

// ---------------------------------------------------------------------------------------------
// The main window: a menu bar, and a window split into a text pane and a drawing pane

struct Menu_Item {
    int id = 0;  // command identifier; 0 for a popup that holds items
    std::string text;
    std::string status;  // status-line text, may be blank
    bool checkable = false;
    std::vector<Menu_Item> items;  // the items of a popup
};

// Events of the drawing pane, in drawing units: 0 to 1 from left to right and bottom to top.
// The pane repaints itself from its picture when it is exposed.
enum class Pane_Event { Left_Press, Right_Press, Left_Release, Mouse_Move, Resized };

struct Main_Window_Handlers {
    std::function<void(int)> command;                      // a menu command
    std::function<void(Pane_Event, double, double)> pane;  // an event of the drawing pane
    std::function<void()> close_request;                   // the user closes the window
};

void Open_Main_Window(int width, int height, std::string_view title,
                      const std::vector<Menu_Item>& menu, Main_Window_Handlers handlers);
// A tool bar of the main window; a button whose command is also in the menu shares its
// enabled and checked state, and an identifier 0 is a gap.
void Add_Main_Tool_Bar(std::string_view title, const std::vector<Menu_Item>& buttons);
// The tool bars added after this call start a row of their own, below those added before.
void Break_Main_Tool_Bars();
// The main window without its work area: as high as its menu, tool bars and status bar, as
// wide as it was or as its tool bars need, whichever is wider.
void Fit_Main_Window_To_Bars();
// Where the main window's tool bars lie, in pixels from the top left of the window, in the order
// they were added, with the commands of the buttons each shows: a button that does not fit
// hides behind the bar's overflow mark and is not among them.
struct Tool_Bar_Place {
    std::string title;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<int> shown;
};
std::vector<Tool_Bar_Place> Main_Tool_Bar_Places();
// The size of the whole main window in pixels (0 by 0 when none is open).
struct Window_Size {
    int width = 0, height = 0;
};
Window_Size Main_Window_Size();
// The main window made width by height pixels, as a user drags its frame.
void Resize_Main_Window(int width, int height);
// A tool bar of the main window, by its title, shown or hidden.
void Show_Main_Tool_Bar(std::string_view title, bool shown);
bool Main_Tool_Bar_Shown(std::string_view title);
// The text pane beside the drawing pane shown or hidden (a window that only draws).
void Show_Main_Text_Pane(bool shown);
bool Main_Window_Open();
// The title of the open main window, changed and read.
void Set_Main_Window_Title(std::string_view title);
std::string Main_Window_Title();
// The main window kept above all other windows, or stacked as usual.
void Keep_Main_Window_On_Top(bool on);
bool Main_Window_On_Top();
void Close_Main_Window();
void Set_Menu_Check(int id, bool checked);
bool Menu_Checked(int id);
void Set_Menu_Text(int id, std::string_view text);
std::string Menu_Text(int id);
// Commands and popups (a popup with an identifier) enabled or disabled; a disabled command
// does not run when triggered.
void Set_Menu_Enabled(int id, bool enabled);
bool Menu_Enabled(int id);
// The status bar in parts of the given widths (a negative width takes the rest), numbered
// from 1, each holding a text.
void Set_Status_Parts(const std::vector<int>& widths);
void Set_Status_Text(int part, std::string_view text);
std::string Status_Text(int part);
// Runs a menu command as if the user had chosen it.
void Trigger_Menu_Command(int id);

// The text pane: text is only ever appended.
void Append_Pane_Text(std::string_view text);
std::size_t Pane_Text_Length();
std::string Pane_Text();

// A painted picture: width by height pixels, row by row from the top, each pixel a colour.
struct Pixel_Buffer {
    int width = 0, height = 0;
    std::vector<int> colours;
    int At(int x, int y) const {
        return colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
    }
};

// The drawing pane: its size in pixels, the picture it shows (a Graphics_Surface shows itself
// there, winkit_graphics.h), and an outline rectangle drawn over that picture (the rubber band
// of a zoom), in drawing units.
struct Pane_Size {
    int width = 0, height = 0;
};
Pane_Size Drawing_Pane_Size();
void Clear_Drawing_Pane();
Pixel_Buffer Drawing_Pane_Pixels();
void Set_Outline_Rectangle(std::optional<std::array<double, 4>> corners);
// Switches delivery of mouse-release and mouse-move events of the drawing pane on or off.
void Enable_Pane_Tracking(bool on);
// The whole main window as a picture (the screenshot a user would take).
bool Save_Main_Window_Picture(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Child text windows: a window of its own holding a text view, or empty

// Opens a child window of the main window (a window of its own when there is none) and returns
// its handle; with `editor` it holds a text view, read-only when `read_only` is set.
int Open_Text_Window(std::string_view title, int width, int height, bool editor, bool read_only);
// Whether the window is still open (the user may close it by its own close box).
bool Text_Window_Open(int handle);
// Inserts the text after the last character of the window's text view.
void Append_Text_Window(int handle, std::string_view text);
std::string Text_Window_Text(int handle);
// Replaces the whole text of the window's text view (a viewer showing a file anew).
void Set_Text_Window_Text(int handle, std::string_view text);
void Close_Text_Window(int handle);
// The line of a text window that has an input line (an output window's), entered as the user
// types it and presses Return; false when the window has none or it takes no input any more.
bool Enter_Text_Window_Line(int handle, std::string_view line);

// ---------------------------------------------------------------------------------------------
// Colours are red + 256 green + 65536 blue.

constexpr int Colour_Black = 0;
constexpr int Colour_Red = 255;
constexpr int Colour_Green = 32768;
constexpr int Colour_Blue = 16711680;
constexpr int Colour_White = 16777215;

// ---------------------------------------------------------------------------------------------
// Processes, without a shell: the program and its arguments reach the system as they are.
//
// A program named without a folder ("densica") is one of the suite's when it is found beside
// the running program (an installation's bin folder) or in the build's folder of it
// (programs/<name>/<name>, or programs/tervisk/tervisk-2006 for a name the build gives apart
// from the folder), else it is looked for on the search path: every start below finds
// its program through Suite_Program, so a program run from its build folder or its
// installation starts the others without a PATH that names them.
//
// Every child the kit starts reads an empty standard input, so that a program that asks
// something at its end cannot wait for an answer nobody gives; only a child shown in an output
// window reads what the user types there. The children the kit waits for or
// watches also get MARLINDE_NO_PAUSE=1 (the suite's console programs then end without their
// closing prompt), and their output is read as it comes, so a child never stops on a full pipe.

//
// A program that cannot be started is said to the user at once, by every start below: a box
// titled "Program not started" names the program and the system's reason and, where the caller
// passes `setting` (what the user finds in the program's settings, "Prefix in Settings"), the
// setting that named the program. Callers need not say it again.

// The program a start runs for `program`: as the comment above finds it, or the name as given
// when it is nowhere (its start then fails with the system's reason).
std::string Suite_Program(const std::string& program);

enum class Process_Mode { Shown_No_Wait = 0, Shown_Wait = 1, Hidden_Wait = 2 };
// The waited modes wait as Run_Process does; returns the exit status of a program that ended by
// itself, 0 when started without waiting, -1 when the program could not be started, was
// cancelled or killed (Run_Process tells these apart).
int Start_Process(const std::string& program, const std::vector<std::string>& arguments,
                  Process_Mode mode, const std::string& setting = {});

// How a child ended: Finished with status 0, Failed with another status, Killed by a signal
// (not the user's Cancel), Cancelled by the user, or never started.
enum class Process_End { Not_Started, Finished, Failed, Killed, Cancelled };

struct Process_Result {
    Process_End end = Process_End::Not_Started;
    int status = -1;           // Finished, Failed: the exit status; Killed: the signal's number
    std::string last_message;  // the last line, not blank, of its output (standard output and
                               // error together), without leading and trailing blanks
    std::string output;        // all it wrote there, in order
    std::string reason;        // Not_Started: the system's reason
};

// One line for the user: "redumo finished", "redumo ended with status 2: <last message>",
// "redumo was killed by signal 9 ...", "redumo was cancelled", "redumo could not be started: ...".
std::string Process_Report(std::string_view program, const Process_Result& result);

// Starts the program in `directory` (the current one when empty) and waits for it while the
// windows stay live: a note in front of them names the program, shows its last line and offers
// Cancel (Escape too), which ends the program (asked first, then forced after a few seconds).
Process_Result Run_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory = {}, const std::string& setting = {});

// Starts the program and returns at once: the window that started it goes on, a note shows
// that the program runs and offers Cancel, and `ended` runs from the event loop once the program
// has ended. A program that cannot be started is reported to `ended` at once; false then.
using Process_Ended = std::function<void(const Process_Result&)>;
bool Start_Watched_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory, Process_Ended ended,
                           const std::string& setting = {});
// A console program started beside the windows as Start_Watched_Process does, its output shown
// as it comes in a window of its own (titled with the program's name and "(output)") that says
// at the end how the program ended and stays until the user closes it; closing it while the
// program runs ends the program. The window's input line below the output is the program's
// standard input: a line entered there (Return) is shown in the output and sent to the program,
// so its prompts can be answered as in a terminal. Returns the window's handle (a text window:
// Text_Window_Text reads it), 0 when the program could not be started.
int Start_Output_Window_Process(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& directory, Process_Ended ended = {},
                                const std::string& setting = {});
// The box of a program that could not be started, as the starts above show it; for a program
// that finds by itself that it cannot start one (nowhere to be found, say).
void Report_Not_Started(std::string_view program, const std::string& reason,
                        const std::string& setting = {});
// Every start asked of the kit so far (whether the program could be started or not), and the
// starts that did start a program.
int Process_Starts();
int Processes_Started();
// Programs started by Run_Process or Start_Watched_Process that have not ended yet.
int Running_Process_Count();
// Runs the event loop until every watched program has ended and its `ended` has run.
void Wait_For_Processes();
// The Cancel of the newest note, as the user presses it; false when no program runs.
bool Cancel_Process();
// Where a program runs unattended (the tests), the responder is called about every 50 ms while
// a program the kit waits for or watches runs, with the seconds since the newest one started:
// it may work the windows and cancel.
using Process_Responder = std::function<void(double seconds)>;
void Set_Process_Responder(Process_Responder responder);

}  // namespace winkit
