// layrex [input file]: see layrex.h.
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "layrex.h"
#include "numerics/runtime_system.h"

int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    if (const auto status = fe::Standard_Options(layrex::Program, argc, argv)) return *status;
    // The command line is handed over before Run_Layrex starts. The list below leaves out argv[0],
    // so its first element is the input name.
    quarnel::runtime::Set_Command_Line(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return fe::End_Program(layrex::Run_Layrex(args) == 0);
}
