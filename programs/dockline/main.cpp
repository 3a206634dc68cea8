// dockline [job file]: see dockline_window.h.
#include "dockline_window.h"

int main(int argc, char** argv) {
    return dockline::Main_Launcher(argc, argv);
}
