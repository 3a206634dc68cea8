// difrago's window: dialog 102 as the main window's form, its menu and tool bar, the commands
// (New, Template, Open, Close, Save, Save as, Pattern Calculation, View Results, Exit), the
// dialog read into the job and the job shown in it, and the start of the plotting workbench.
#pragma once

#include <string>

namespace difrago {

enum Field_Id : int {
    Title_Field = 1002,
    Cell_Grid = 1004,
    Group_Field = 1013,
    Xray_Radio = 1014,
    Neutron_Radio = 1015,
    Lambda_Field = 1017,
    Resolution_Grid = 1018,
    Range_Grid = 1019,
    Background_Field = 1023,
    Tile_Grid = 1028,
    Box_Side_Field = 1031,
    Atom_Count_Field = 1033,
    Atom_Grid = 1034,
    Atom_List_Check = 1036,
    Supercell_Check = 1037,
    Lorentz_Field = 1038,
    Gauss_Field = 1039,
    Directory_Field = 1042,
    Browse_Button = 1044,
    Output_Field = 1045,
    Reflection_List_Check = 1046,
};

enum Command_Id : int {
    Open_Command = 40002,
    Save_Command = 40003,
    New_Command = 40004,
    Close_Command = 40005,
    Save_As_Command = 40006,
    Print_Command = 40007,
    Exit_Command = 40008,
    Calculate_Command = 40009,
    Manual_Command = 40011,
    About_Command = 40012,
    View_Command = 40013,
    Template_Command = 40014,
};

// The program to plot the pattern, found as the suite finds its programs: beside difrago, in the
// build, then on the search path.
inline constexpr const char* Workbench_Program = "tervisk-2006";

// Opens the window with the default job and no job open (what the program shows at start).
void Open_Powder_Window();
// The job named on the command line (a keyword file or a CIF, by its full name or its stem),
// opened as Open opens a chosen one: its folder becomes the current directory.
void Open_Command_Line_Job(const std::string& argument);
// The whole program: the kit, the window and its message loop; the exit status.
int Start_Powder_Calculator(int argc, char** argv);

void Dispatch_Menu_Command(int command);
void Reset_Job();
void Set_Job_Controls_State(int state);
// The dialog into the job; false (with the message shown, Command_State 1) on a failed check.
bool Collect_Job_Dialog();
void Show_Job_Dialog();
void Handle_Field_Change(int field);
// The file dialogs; false when cancelled.
bool Choose_Job_File();
bool Write_Job_File();
bool Write_Template_File();
void View_Listing();
void Browse_Work_Directory();
void Start_Workbench();

}  // namespace difrago
