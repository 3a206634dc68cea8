/*
 * Holds the start-up configuration as one plain record with usable defaults, which start-up code
 * then overwrites. Setup hands out the same instance by reference to each caller, so a change made
 * through it is seen by all later readers and a copy would miss it.
 */
#pragma once
// The workbench's configuration: the start-up texts, the outside programs it starts, the
// directories and the window's size, filled at start-up (tvsk_main) and read by every room.

#include <array>
#include <string>

namespace tervisk {

struct Workbench_Setup {
    std::string Program_Name = "Tervisk-2006";
    std::string Program_Version = "Version: 0.50";
    std::string Program_Date = "June 2013";
    std::string Title_Line1 = "a Powder Diffraction graphic tool";
    std::string Title_Line2 = "for Windows, Linux and MacOS";
    std::string Web_Site = "https://marlinde.example.org";
    std::string Download_Page = "https://marlinde.example.org/download";
    std::string Contact = "marlinde@example.org";
    int Default_Width = 800, Default_Height = 500;
    std::string OS_Tag = "LINU";
    char Separator = '/';
    std::string Start_Directory;
    // CIF_Viewer and PS_Viewer have no default here and stay empty until they are filled.
    std::string File_Manager = "gnome-open", Web_Browser = "firefox", PDF_Viewer = "acroread",
                CIF_Viewer, PS_Viewer, Terminal = "xterm", Text_Editor = "gedit",
                Archiver = "gzip -d", Command_Prefix = "xterm -e";
    // The size is part of the type: a thirteenth name needs the 12 raised as well. Indexes run
    // from 0, so "paircurve" is entry 11.
    std::array<std::string, 12> Program_Table{"wmarl",   "ondrel",   "vistrel",  "wvaloria",
                                              "wirrevo", "densmap",  "ganterix06", "modusel",
                                              "treor90", "Numbrex",  "ito15",    "paircurve"};
    std::string Preferences_File = "tvsp050.set";
    std::string Install_Directory;
    std::string Settings_Directory;
    std::string Last_Directory;
    std::string Engine_Last_File;
    std::string Run_Scratch_Path;
    int Window_Width = 800, Window_Height = 500;
    bool Preferences_Found = false;
};
Workbench_Setup& Setup();

}  // namespace tervisk
