// stochar [job code]: see stochar.h.
#include <string>
#include <vector>

#include "stochar.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return stochar::Main_Anneal_Structure(args);
}
