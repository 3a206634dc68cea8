// absentia [keyword file]: the space-group checker (see checker_window.h).
#include "checker_window.h"
#include "frontend/program_options.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "absentia", "",
    "Usage: absentia [KEYWORD_FILE]\n"
    "       absentia --help | --version\n"
    "\n"
    "The space-group checker, in a window: the space groups of a crystal system that the\n"
    "systematic absences of a reflection file allow, ranked by merit. KEYWORD_FILE is the job\n"
    "(its cell, crystal system and reflection file), shown in the dialog when given.\n"
    "\n"
    "Reads:  the keyword file and the powder, SHELX, free-format or CIF reflection file it names\n"
    "Writes: CODE.spg   the groups found\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    return absentia::Main_Space_Group_Check(argc, argv);
}
