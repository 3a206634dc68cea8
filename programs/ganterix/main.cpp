// ganterix: indexing of a powder pattern by successive dichotomy.

#include <string>
#include <vector>

#include "ganterix.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return ganterix::Main_Dichotomy_Indexing(arguments);
}
