// ondrel [control-file]: the control-file editor.
#include "frontend/program_options.h"
#include "ondrel.h"
#include "winkit/winkit.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "ondrel", "",
    "Usage: ondrel [CONTROL_FILE]\n"
    "       ondrel --help | --version\n"
    "\n"
    "The editor of the refinement engine's control files, in a window. CONTROL_FILE (.zid) is\n"
    "opened at the start.\n"
    "\n"
    "Reads and writes: the control file and its settings ~/.mlds/ondrel.set; starts the engine\n"
    "        and the viewers it is asked for\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    const int status = ondrel::Run_Editor_Main(argc, argv);
    winkit::Shut_Down();
    return status;
}
