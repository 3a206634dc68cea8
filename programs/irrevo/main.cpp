// irrevo [code]: see irrevo.h.
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "irrevo.h"

int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    // A returned status ends the program here, before any argument reaches Run_Irrevo; without one
    // the run goes ahead.
    if (const auto status = fe::Standard_Options(irrevo::Program, argc, argv)) return *status;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return fe::End_Program(irrevo::Run_Irrevo(args) == 0);
}
