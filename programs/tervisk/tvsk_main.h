#pragma once
// The workbench's start-up, configuration and main window: the command line, the settings
// and directory files, the preferences, the window with its menu, tool bars and status bar,
// and the handler of its commands.

#include <string>
#include <vector>

namespace tervisk {

// The start-up fills the configuration (base/tvsk_setup.h).
void init_configure();
void Init_Workbench_Environment();

// Start-up up to the message loop: arguments without the program name. Returns normally with
// the main window open.
void Start_Workbench(const std::vector<std::string>& arguments);
// The whole program: start-up, then the message loop until the window closes.
int Run_Workbench_Main(int argc, char** argv);

// The main window's commands and its close sequence.
void ihand_winroot(int command);
void Close_Workbench();
// Every command number of the main window's menu and tool bars.
std::vector<int> Main_Window_Commands();

}  // namespace tervisk
