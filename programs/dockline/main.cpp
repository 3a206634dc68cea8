// dockline [job file]: see dockline_window.h.
#include "dockline_window.h"
#include "frontend/program_options.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "dockline", "",
    "Usage: dockline [JOB_FILE]\n"
    "       dockline --help | --version\n"
    "\n"
    "The suite's launcher, in a window: starts the programs of the suite on the current job file\n"
    "(JOB_FILE when given) and their viewers.\n"
    "\n"
    "Reads and writes: its settings file tmld.set and the engine's dimension file\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    return dockline::Main_Launcher(argc, argv);
}
