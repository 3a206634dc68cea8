// symora: see symora.h.
#include "frontend/program_options.h"
#include "symora.h"

namespace {

constexpr quarnel::frontend::Program_Description Program{
    "symora", "",
    "Usage: symora\n"
    "       symora --help | --version\n"
    "\n"
    "The symmetry window: space groups from symbols, numbers or generators, settings, operator,\n"
    "Wyckoff and orbit lists. It reads and writes no files.\n"};

}  // namespace

int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    return symora::Main_Symmetry_Window(argc, argv);
}
