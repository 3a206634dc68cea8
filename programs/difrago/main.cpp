// difrago: the powder-pattern calculator (see difrago_window.h).
#include "difrago_window.h"
#include "frontend/program_options.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "difrago", "",
    "Usage: difrago [KEYWORD_FILE]\n"
    "       difrago --help | --version\n"
    "\n"
    "The powder-pattern calculator, in a window: the pattern of a structure (a keyword file or a\n"
    "CIF), optionally of a supercell of randomly shifted atoms.\n"
    "\n"
    "Reads:  the job's keyword file or CIF\n"
    "Writes: CODE_powcalc.dat   the calculated pattern        CODE.powder   the listing\n"
    "        and the job's keyword file when it is saved\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    return difrago::Start_Powder_Calculator(argc, argv);
}
