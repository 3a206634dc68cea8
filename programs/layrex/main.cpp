// layrex [input file]: see layrex.h.
#include <string>
#include <vector>

#include "layrex.h"
#include "numerics/runtime_system.h"

int main(int argc, char** argv) {
    quarnel::runtime::Set_Command_Line(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return layrex::Run_Layrex(args);
}
