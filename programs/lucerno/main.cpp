// lucerno [file]: the reciprocal-space visualiser.
#include "frontend/program_options.h"
#include "lucerno.h"
#include "winkit/winkit.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "lucerno", "",
    "Usage: lucerno [FILE]\n"
    "       lucerno --help | --version\n"
    "\n"
    "The reciprocal-space visualiser, in a window: reciprocal planes and spots of a structure or\n"
    "of measured intensities, and the search of a cell from spot vectors. A FILE given only sets\n"
    "the working folder.\n"
    "\n"
    "Reads:  the keyword file chosen in the window and the files it names\n"
    "Writes: CODE.ps and CODE.svg exports, and its settings ~/.mlds/lucr.set\n"};

}  // namespace

// Standard_Options gives back a status when it has answered the arguments itself, and main returns
// that status without touching winkit; an empty result lets the visualiser start.
int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    // The status is held in a variable because Shut_Down has to run after the visualiser returns
    // and before main hands the status back.
    const int status = lucerno::Main_Visualiser(argc, argv);
    winkit::Shut_Down();
    return status;
}
