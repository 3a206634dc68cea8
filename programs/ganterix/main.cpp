// ganterix: indexing of a powder pattern by successive dichotomy.

#include <string>
#include <vector>

#include "ganterix.h"

int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    if (const auto status = fe::Standard_Options(ganterix::Program, argc, argv)) return *status;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return fe::End_Program(ganterix::Main_Dichotomy_Indexing(arguments) == 0);
}
