// irrevo [code]: see irrevo.h.
#include <string>
#include <vector>

#include "irrevo.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return irrevo::Run_Irrevo(args);
}
