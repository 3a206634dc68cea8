// valoria [code]: see valoria.h.
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "valoria.h"

int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    // A status returned here ends the program at once, before any code is read from the arguments.
    if (const auto status = fe::Standard_Options(valoria::Program, argc, argv)) return *status;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Run_Valoria gives 0 for success, which the comparison turns into a true flag.
    return fe::End_Program(valoria::Run_Valoria(args) == 0);
}
