// valoria [code]: see valoria.h.
#include <string>
#include <vector>

#include "valoria.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return valoria::Run_Valoria(args);
}
