// marl: the refinement engine on the console.

#include "console_main.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"

int main(int argc, char** argv) {
    quarnel::runtime::Set_Command_Line(argc, argv);
    const int status = marl::Run_Console_Main();
    quarnel::runtime::Close_All_Units();
    return status;
}
