#pragma once
// dockline [job file]: the suite's tool bar. A menu bar, a tool bar and a status bar from which
// the user picks a working directory and a current file and starts the suite's programs,
// documents and web pages on them.

#include <functional>
#include <string>
#include <vector>

#include "launcher_settings.h"
#include "launching.h"

namespace dockline {

Launcher_Settings& Settings();
Current_File& Current();

// Start-up without the event loop: settings, command-line file, main window (tests drive it).
void Start_Launcher(const std::vector<std::string>& arguments,
                    const Launcher_Environment& environment);
// Carries out a menu or tool-bar command.
void Dispatch_Launcher_Command(int command);
void Update_File_Menu();
// The end of the run: the settings file written, the window closed.
void End_Launcher();
bool Quit_Requested();

// Every start the launcher makes is shown to the observer before it is made.
void Set_Launch_Observer(std::function<void(const Launch&)> observer);

int Main_Launcher(int argc, char** argv);

// Command numbers used from outside the window code (tests, the tool bar).
enum Launcher_Command {
    Command_Select_Directory = 40043,
    Command_Remove_File = 40055,
    Command_Exit = 40009,
    Command_Search_Input = 40005,
    Command_Editor = 40003,
    Command_Terminal = 40011,
    Command_File_Manager = 40122,
    Command_Refinement = 40104,
    Command_Ondrel_2 = 40119,
    Command_Tervisk = 40108,
    Command_Tervisk_2006 = 40111,
    Command_Vistrel = 40107,
    Command_Vesta = 40116,
    Command_Updates = 40013,
    Command_News = 40016,
    Command_Calculator_Web = 40106,
    Command_External_Tools = 40044,
    Command_Settings = 40010,
    Command_Dimensions = 40071,
    Command_Script = 40070,
    Command_About = 40014,
    Command_Visualiser = 40123,
    Command_Powder_Calculator = 40124,
};

}  // namespace dockline
