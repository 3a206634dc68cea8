// redumo [code]: see redumo.h.
#include <string>
#include <vector>

#include "redumo.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return redumo::Main_Data_Reduction(args);
}
