// wmarl [CODE [DATA]]: the windowed refinement engine.
#include "frontend/program_options.h"
#include "main_program.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "wmarl", "(Version 5.60 - Jan2015-ZRN QMT)",
    "Usage: wmarl [CODE [DATA]]\n"
    "       wmarl --help | --version\n"
    "\n"
    "The refinement engine in a window: refines the job CODE.zid against its observed\n"
    "patterns, as marl does, with the listing and a live plot in the window; a sequential\n"
    "series is set up in its dialog. Without arguments the control file is chosen in the\n"
    "window.\n"
    "\n"
    "Reads and writes: the files of a run, as marl --help lists them\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    return wmarl::Run_Windowed_Main(argc, argv);
}
