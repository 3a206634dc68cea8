// modusel [code or file]: see modusel.h.
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "modusel.h"

// Runs the search on the command-line words unless a standard option has already settled the exit
// status.
int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    if (const auto status = fe::Standard_Options(modusel::Program, argc, argv)) return *status;
    // Skips the program's name, so the search finds the input file first, or an empty list and
    // asks for it.
    const std::vector<std::string> args(argv + 1, argv + argc);
    return fe::End_Program(modusel::Main_Propagation_Vector_Search(args) == 0);
}
