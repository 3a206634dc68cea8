// modusel [code or file]: see modusel.h.
#include <string>
#include <vector>

#include "modusel.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return modusel::Main_Propagation_Vector_Search(args);
}
