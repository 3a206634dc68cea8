// redumo [code]: see redumo.h.
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "redumo.h"

int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    // A status returned here ends the process before the reduction starts.
    if (const auto status = fe::Standard_Options(redumo::Program, argc, argv)) return *status;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Any nonzero result of the run counts as failure.
    return fe::End_Program(redumo::Main_Data_Reduction(args) == 0);
}
