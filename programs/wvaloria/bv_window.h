// wvaloria's window: dialog 101 as the main window's form, its menu and tool bar, every
// command, the viewing of valoria's result files, the start of valoria and of VESTA.
#pragma once

#include <string>
#include <vector>

namespace wvaloria {

// Field identifiers of the form.
enum Field_Id : int {
    Help_Button = 9,
    Code_Field = 1002,
    Title_Field = 1004,
    Group_Field = 1006,
    Distances_Check = 1009,
    Restraints_Check = 1011,
    Cell_Field = 1012,
    Atom_Grid = 1013,
    Dmax_Field = 1014,
    Param_Grid = 1015,
    Tolerance_Field = 1016,
    Atom_Count_Field = 1020,
    Directory_Field = 1022,
    Browse_Button = 1023,
    Param_Count_Field = 1025,
    Bvel_Radio = 1028,
    Map_Text_Field = 1029,
    Bvs_Radio = 1031,
    No_Map_Radio = 1032,
    Command_Grid = 1033,
    Command_Count_Field = 1035,
    Soft_Check = 1036,
    No_Ascii_Radio = 1037,
    Xyz_Ascii_Radio = 1038,
    Dens_Ascii_Radio = 1039,
};

// Menu and tool-bar commands.
enum Command_Id : int {
    Run_Command = 40002,
    Help_Command = 40003,
    Quit_Command = 40004,
    New_Command = 40005,
    Open_Command = 40006,
    Bvs_Files_Command = 40007,
    Save_Command = 40008,
    Save_As_Command = 40009,
    Tpcr_Command = 40010,
    Exit_Command = 40011,
    Results_Tool = 40012,
    Import_Command = 40013,
    Summary_Command = 40014,
    Vesta_Command = 40015,
    Edit_Input_Tool = 40102,
};

struct BV_Program_Settings {
    std::string OS_Tag = "LINU";
    char Path_Separator = '/';
    std::string Install_Directory;
    std::string Settings_Path;
    std::string VESTA_Path;
    std::string Argument_Name;
};

inline BV_Program_Settings BV_Settings;

// Start-up without the message loop: the command line, the window, the settings file and the
// job named on the command line. The window is open afterwards.
void Start_BV_Window(const std::vector<std::string>& args);
// The whole program: start-up and the message loop; the exit status.
int Main_Bond_Valence_Window(int argc, char** argv);

void Get_Command_Line_Code(const std::vector<std::string>& args);
// The VESTA line of the launcher's settings file.
void Read_VESTA_Path();

void Show_BV_Job_Dialog();
void Collect_BV_Job_Dialog();
void Resize_BV_Job_Grid(int field);
// Reads the job's file and shows it, with the message of a failure in a box; false, the form
// and the job as they were, when there is no file name or the file is missing or refused.
bool Read_BV_Job_File();
void Save_BV_Job_File_As();
void Import_BV_CIF();
// Shows <code>.<extension>, or the file `name`, in the viewer; says which file is missing, or
// that there is no job yet to name one.
void View_BV_Text_File(const std::string& extension, const std::string& name = "");
void Run_BV_Console_Program(const std::string& program);
void Start_BV_VESTA();
// One command of the menu or the tool bar.
void BV_Command(int id);

}  // namespace wvaloria
