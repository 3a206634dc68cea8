// calcora: the crystallographic calculator; no arguments, everything is asked on the console.
#include <unistd.h>

#include "calcora.h"

int main() {
    calcora::Terminal_Console = isatty(STDOUT_FILENO) != 0;
    calcora::Main_Cryst_Calculator();
    return 0;
}
