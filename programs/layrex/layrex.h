// layrex [input file]: the stacking-fault program. It reads one `.lrx` input file, hands the
// model to the stacking-fault core and simulates a powder pattern (`.dat`, with counting
// noise) or a selected-area diffraction image (`.sadp`), or refines the model against an
// observed pattern (CALCULATION LMA); the listing is `.out`. Output names
// come from the input name: with REPLACE_FILES, code + extension; otherwise the first free
// numbered code (code1, code2, ...) for every output of the run.
#pragma once

#include <string>
#include <vector>

#include "frontend/program_options.h"

namespace layrex {

inline constexpr quarnel::frontend::Program_Description Program{
    "layrex", "",
    "Usage: layrex [INPUT]\n"
    "       layrex --help | --version\n"
    "\n"
    "Diffraction of crystals built from stacked layers with stacking faults: a powder pattern,\n"
    "a selected-area pattern, or a refinement of the model against an observed pattern. INPUT\n"
    "is the stacking-fault file by its full name or its stem (INPUT.lrx); without it the name\n"
    "is asked for. Outputs are named CODE1.out, CODE2.out, ... (the first free number), or\n"
    "CODE.out with REPLACE_FILES, CODE being INPUT without its extension.\n"
    "\n"
    "Reads:  INPUT.lrx, the pattern and background files it names, and the scattering-factor\n"
    "        table data.sfc (beside the program, in the installation's share/marlinde, or in\n"
    "        the folder MARLINDE names)\n"
    "Writes: CODE1.out    the listing\n"
    "        CODE1.dat    the simulated powder pattern; CODE1.sadp a selected-area pattern\n"
    "        CODE1.prf, CODE_new.lrx, CODE1.qvs, CODE_lrx.cif, CODE_lrx.vesta   a refinement\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped (an input that\n"
    "cannot be read, a failed calculation or refinement) or an output could not be written.\n"};

// The whole run, as from the command line (the arguments after the program name). Returns 0
// after a normal end and 1 after an abnormal one (an input that cannot be read leaves no
// output); the console input is read only for the input name and the final Enter, which is
// waited for only at a terminal.
int Run_Layrex(const std::vector<std::string>& args);

}  // namespace layrex
