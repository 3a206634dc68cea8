// wredumo [control file]: see red_window.h.
#include "frontend/program_options.h"
#include "red_window.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "wredumo", "",
    "Usage: wredumo [CONTROL_FILE]\n"
    "       wredumo --help | --version\n"
    "\n"
    "The window of the data-reduction program redumo: the control file in a form, redumo run on\n"
    "it. CONTROL_FILE is the .red file by its full name or its stem.\n"
    "\n"
    "Reads and writes: CODE.red; shows the listing, the integrated intensities and the rejected\n"
    "        reflections that redumo writes\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    return wredumo::Main_Red_Window(argc, argv);
}
