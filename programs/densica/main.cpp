// densica [input file [output file]]: see densica.h.
#include <string>
#include <vector>

#include "densica.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return densica::Run_Densica(args);
}
