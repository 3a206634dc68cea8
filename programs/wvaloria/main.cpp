// wvaloria [job file]: see bv_window.h.
#include "bv_window.h"
#include "frontend/program_options.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "wvaloria", "",
    "Usage: wvaloria [JOB]\n"
    "       wvaloria --help | --version\n"
    "\n"
    "The window of the bond-valence program valoria: the job in a form, valoria and VESTA run on\n"
    "it. JOB is the keyword file (.qkf) by its full name or its stem, or a CIF to import.\n"
    "\n"
    "Reads and writes: CODE.qkf (CODE_qkf.qkf from an imported CIF); shows what valoria writes\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    return wvaloria::Main_Bond_Valence_Window(argc, argv);
}
