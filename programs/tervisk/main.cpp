// tervisk [file [width height]]: the plotting workbench.
#include "tvsk_main.h"
#include "winkit/winkit.h"

int main(int argc, char** argv) {
    const int status = tervisk::Run_Workbench_Main(argc, argv);
    winkit::Shut_Down();
    return status;
}
