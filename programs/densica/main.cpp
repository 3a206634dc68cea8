// densica [input file [output file]]: see densica.h.
#include <string>
#include <vector>

#include "densica.h"
#include "frontend/console_io.h"

// Answers the standard options first and returns their status when there is one; otherwise the
// remaining arguments go to Run_Densica, whose zero result means success.
int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    if (const auto status = fe::Standard_Options(densica::Program, argc, argv)) return *status;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return fe::End_Program(densica::Run_Densica(args) == 0);
}
