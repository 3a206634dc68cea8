// tervisk [file [width height]]: the plotting workbench.
#include "frontend/program_options.h"
#include "tvsk_main.h"
#include "winkit/winkit.h"

namespace {

// The text shown for the standard options. The nested brackets mean that a size can be given only
// after a file.
constexpr quarnel::frontend::Program_Description Program{
    "tervisk", "",
    "Usage: tervisk [FILE [WIDTH HEIGHT]]\n"
    "       tervisk --help | --version\n"
    "\n"
    "The plotting workbench, in a window: diffraction patterns, the engine's profile files and\n"
    "what is made of them (peak search and fits, backgrounds, exports). FILE is opened at the\n"
    "start; WIDTH and HEIGHT size the window.\n"
    "\n"
    "Reads:  pattern files of many formats, profile files (.prf) and the engine's outputs\n"
    "Writes: the files of its commands (peak lists, backgrounds, exports, buffers), its\n"
    "        preferences ~/.mlds/tvsp050.set and its list of recent files\n"};

}  // namespace

// Returns the status of a standard option if one was handled, otherwise that of the workbench.
int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    // Held in a variable so that the window kit is shut down after the workbench ends and before
    // the status is returned.
    const int status = tervisk::Run_Workbench_Main(argc, argv);
    winkit::Shut_Down();
    return status;
}
