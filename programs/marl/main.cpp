// marl: the refinement engine on the console.

#include <cstdio>

#include "console_main.h"
#include "engine/io/run_io.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) must fail a write, the console's or the lock's too, rather
    // than end the program by its signal before it can say which file it could not write.
    quarnel::runtime::Take_File_Size_Limit_As_Write_Error();
    quarnel::runtime::Set_Command_Line(argc, argv);
    engine::Catch_Interrupt_Signals();
    int status = marl::Run_Console_Main();
    quarnel::runtime::Close_All_Units();
    // The log and the console are closed last: a run whose messages were lost has failed too.
    for (const auto& name : quarnel::runtime::Failed_Output_Files()) {
        std::fprintf(stderr, " => Error writing file: %s\n", name.c_str());
        if (status == 0) status = 1;
    }
    if (std::fflush(stdout) != 0 && status == 0) {
        std::fprintf(stderr, " => Error writing the console output\n");
        status = 1;
    }
    return status;
}
