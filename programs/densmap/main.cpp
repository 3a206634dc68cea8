// densmap [file]: the Fourier-map front end.
#include "densmap.h"
#include "frontend/program_options.h"
#include "winkit/winkit.h"

namespace {

// Answers the standard options from the description below and ends with their status, or else runs
// the map front end and shuts the window kit down after it. This Program is a constant of its own,
// apart from the state record densmap::Program.
constexpr quarnel::frontend::Program_Description Program{
    "densmap", "",
    "Usage: densmap [FILE]\n"
    "       densmap --help | --version\n"
    "\n"
    "The Fourier-map front end, in a window: writes the map job for densica, runs it, and shows,\n"
    "cuts and exports its maps. FILE is a job (.inp, by its full name or its stem), a binary map\n"
    "(.bin) or a text map (.asc, .map).\n"
    "\n"
    "Reads:  FILE, and the listing CODE.fout and the map CODE.bin that densica writes\n"
    "Writes: CODE.inp (the job), CODE.bin (a converted text map), the PostScript, SVG and text\n"
    "        exports chosen in the window, and its settings\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    // Kept in a variable so that the kit is shut down before the front end's result becomes the
    // exit status.
    const int status = densmap::Main_Map_Front_End(argc, argv);
    winkit::Shut_Down();
    return status;
}
