// calcora: the crystallographic calculator; everything is asked on the console.
#include <unistd.h>

#include "calcora.h"
#include "frontend/console_io.h"

int main(int argc, char** argv) {
    namespace fe = quarnel::frontend;
    if (const auto status = fe::Standard_Options(calcora::Program, argc, argv)) return *status;
    calcora::Terminal_Console = isatty(STDOUT_FILENO) != 0;
    calcora::Main_Cryst_Calculator();
    return fe::End_Program(true);
}
