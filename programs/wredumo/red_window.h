#pragma once
// wredumo [control file]: the windowed front end of redumo. The control file is shown as a
// form, edited, written back, and redumo is started on it; its output files are viewed.

#include <string>
#include <vector>

#include "red_file.h"

namespace wredumo {

enum Red_Control {
    Code_Field = 1004, Powder_Check = 1024, Title_Field = 1002, Cell_Field = 1006,
    Group_Field = 1008, Wave_Field = 1016, File_Field = 1011, Browse_Button = 1012,
    Format_Choice = 1014, Trans_Field = 1019, Friedel_Check = 1017, Scale_Field = 1045,
    K_Field = 1021, Average_Check = 1022, Twin_Check = 1025, Twin_Name_Field = 1027,
    Machine_Field = 1034, Type_Choice = 1030, Twin_Group_Field = 1032, Domains_Spin = 1037,
    Domain_Grid = 1038, UB_Field = 1042, UB_Trf_Field = 1043,
};
enum Red_Command {
    New_Command = 40002, Open_Command = 40003, Save_Command = 40005, Print_Command = 40006,
    Exit_Command = 40007, Run_Command = 40008, View_Out = 40012, View_Red = 40013,
    View_Int = 40015, View_Rej = 40014, Manual_Command = 40010, About_Command = 40011,
};

Red_Form_State& Form_State();
const std::string& Current_Code();
// The window with the form, the file of the command line read when one is given.
void Start_Red_Window(const std::vector<std::string>& arguments);
int Main_Red_Window(int argc, char** argv);

}  // namespace wredumo
