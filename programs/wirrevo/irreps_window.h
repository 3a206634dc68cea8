#pragma once
// wirrevo [file.smb]: the windowed front end of irrevo. One job is edited in a form, written as
// <code>.smb (with the full irreducible representations of the database when asked), irrevo
// is started on it and its results are shown.

#include <string>
#include <vector>

#include "smb_file.h"

namespace wirrevo {

enum Irreps_Control {
    Directory_Field = 1022, Browse_Button = 1023, Code_Field = 1002, Title_Field = 1004,
    Group_Field = 1006, K_Grid = 1007, Zone_Field = 1012, Polar_Radio = 1015, Axial_Radio = 1016,
    Database_Check = 1025, Atom_Count_Spin = 1020, Sublattice_Check = 1026, In_Cell_Check = 1017,
    Atom_Grid = 1013,
};
enum Irreps_Command {
    Run_Command = 40002, Help_Command = 40003, Exit_Command = 40004, New_Command = 40005,
    Open_Command = 40006, View_Zbk = 40007, Save_Command = 40008, Save_As_Command = 40009,
    View_Mld = 40010, Exit_Menu_Command = 40011, View_Results = 40012, Edit_Input = 40102,
};

Irreps_Job_Data& Job();
// The code of the command line (the .smb file by its full name or its stem): the name without
// the extension of the file, and its last part.
void Get_Command_Code(const std::vector<std::string>& arguments);
void Start_Irreps_Window(const std::vector<std::string>& arguments);
void Validate_Irreps_Form();
void Show_Irreps_Data();
// Reads <Code_Path>.smb into the job and shows it; false, with the reason shown and the job as
// it was, when there is no code, the file is missing or it is refused.
bool Read_Smb_File();
int Main_Irreps_Window(int argc, char** argv);

}  // namespace wirrevo
