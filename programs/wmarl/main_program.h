#pragma once
// The windowed engine's main program: its directories, the last working directory, the main
// window with its menu, the command line (a control file with an optional data file, or a
// sequential-mode request) and the window's commands and mouse events.

#include <string>
#include <vector>

#include "winkit/winkit.h"

namespace wmarl {

// Menu 30001.
enum Menu_Command {
    Menu_Load = 40001,
    Menu_Run = 40003,
    Menu_Exit = 40004,
    Menu_Sequential = 40005,
    Menu_Normal = 40006,
    Menu_Edit_ZID = 40007,
    // Ends a run at the end of the cycle in progress (run_stop.h).
    Menu_Stop = 40008,
};

inline constexpr const char* Window_Title = "Marlinde Program";
// The window's size as a fraction of the screen, from the dimension file's "shorten" line.
inline float Shorten = 0.7f;
// A control file has been taken and run at least once.
inline bool Loaded = false;
// The last-directory file could be opened: it is rewritten at "Run" and at exit.
inline bool Directory_File_Open = false;

std::string Last_Directory_File_Name();
std::string Dimension_File_Name();
// The "shorten" value of a dimension file; 0.7 when the file, the line or its value is missing.
float Read_Shorten(const std::string& dimension_file);

// Start-up with the command-line arguments (argument 1 first): directories, the window, and
// the run the command line asks for.
void Start_Up(const std::vector<std::string>& arguments);
void Handle_Command(int id);
// "Edit ZID": the editor ondrel on the job's control file; without a job, a box says that none
// is open.
void Edit_Control_File();
// A mouse press, release or move in the drawing pane (drawing units), or its resizing.
void Handle_Pane_Event(winkit::Pane_Event event, double x, double y);
// Rewrites the last-directory file, closes the window and ends the event loop.
void Exit_Program();

// The whole program: start-up, then the event loop until the window is closed.
int Run_Windowed_Main(int argc, char** argv);

}  // namespace wmarl
