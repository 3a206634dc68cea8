// stochar [job code]: see stochar.h.
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "stochar.h"

// Lets the standard options end the program first, then passes the arguments after the program
// name to the annealing run, where 0 means success.
int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    if (const auto status = fe::Standard_Options(stochar::Program, argc, argv)) return *status;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return fe::End_Program(stochar::Main_Anneal_Structure(args) == 0);
}
