// rigidor [input file [output file]]: see rigidor.h.
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "rigidor.h"

int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    // A status returned here ends the program before any conversion; an empty one lets the run go
    // on to the file names.
    if (const auto status = fe::Standard_Options(rigidor::Program, argc, argv)) return *status;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return fe::End_Program(rigidor::Main_Mol_To_Rigid_Body(args) == 0);
}
