// absentia's window: dialog 102 as the main window's form, the keyword file named on the
// command line, the choice of a reflection file with what its header pre-fills, Run and Exit.
#pragma once

#include <string>
#include <vector>

namespace absentia {

enum Field_Id : int {
    Help_Button = 9,
    Reflection_Group = 1001,
    Reflection_File_Field = 1002,
    Browse_Button = 1003,
    System_List = 1005,
    Centred_Check = 1006,
    General_Group = 1007,
    Code_Field = 1008,
    Max_Angle_Field = 1010,
    Threshold_Field = 1012,
    Setting_Group = 1014,
    FWHM_Factor_Field = 1015,
    Title_Field = 1018,
    Cell_Field = 1020,
    Wavelength_Field = 1022,
    Layout_List = 1024,
    N_Sigma_Field = 1027,
    Run_Button = 1028,
    Exit_Button = 1029,
};

struct Checker_Program_Settings {
    std::string OS_Tag = "UNIX";
    char Separator = '/';
    std::string Install_Directory;
    std::string Keyword_File;
};

inline Checker_Program_Settings Checker_Settings;

// Start-up without the message loop: the settings, the command line and the dialog with the
// keyword file's job in it. The window is open afterwards.
void Start_Checker_Window(const std::vector<std::string>& args);
// The whole program: the kit, the window and its message loop; the exit status.
int Main_Space_Group_Check(int argc, char** argv);

void Init_Checker_Settings();
void Take_Command_Line_File(const std::vector<std::string>& args);
void Put_Checker_Dialog();
// The dialog into Checker_Job; false, with the message shown, when a field cannot be read.
bool Get_Checker_Dialog();
void Choose_Reflection_File();
void Run_Checker();
// The help file under the installation directory; nothing when MARLINDE is not set.
void Show_Checker_Help();
void Exit_Checker();

}  // namespace absentia
