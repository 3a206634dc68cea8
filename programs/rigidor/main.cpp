// rigidor [input file [output file]]: see rigidor.h.
#include <string>
#include <vector>

#include "rigidor.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return rigidor::Main_Mol_To_Rigid_Body(args);
}
