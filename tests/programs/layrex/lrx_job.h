// Test helper: small stacking-fault input files, section by section, that a test changes where
// it needs to; by default one close-packed copper layer type stacked fcc, a powder simulation.
#pragma once

#include <string>

#include "layrex_test_support.h"
#include "stacking_input.h"
#include "stacking_model.h"

namespace layrex_test {

struct Lrx_Job {
    std::string title = "TITLE\n Test job\n";
    std::string instrumental =
        "INSTRUMENTAL  AND  SIZE  BROADENING\n"
        "RADIATION X-RAY\n"
        "WAVELENGTH 1.5406\n"
        "PSEUDO-VOIGT 0.01 -0.005 0.005 0.0 5000 5000\n"
        "  0 0 0 0 0 0\n";
    std::string structural =
        "STRUCTURAL\n"
        "CELL 2.556191 2.556191 2.087121 120\n"
        "  0 0 0 0\n"
        "SYMM -3M\n"
        "NLAYERS 1\n"
        "LWIDTH INFINITE\n";
    std::string layer =
        "LAYER 1\n"
        "LSYM NONE\n"
        "ATOM CU 1 0 0 0 0.5 1.0\n"
        "  0 0 0 0 0\n";
    std::string stacking = "STACKING\nRECURSIVE\nINFINITE\n";
    std::string transitions = "TRANSITIONS\nLT 1 2/3 1/3 1\n  0 0 0 0\n";
    std::string calculation = "CALCULATION\nSIMULATION\nPOWDER 30 120 0.02\n";
    std::string experimental;

    std::string Text() const {
        return title + instrumental + structural + layer + stacking + transitions + calculation +
               experimental;
    }
};

// The LT lines of n layer types that all follow each other with probability 1/n.
inline std::string Uniform_Transitions(int n) {
    std::string text = "TRANSITIONS\n";
    for (int k = 0; k < n * n; ++k) text += "LT 1/" + std::to_string(n) + " 2/3 1/3 1\n 0 0 0 0\n";
    return text;
}

// n layer types of their own, one copper atom each.
inline std::string Own_Layers(int n) {
    std::string text;
    for (int k = 1; k <= n; ++k)
        text += "LAYER " + std::to_string(k) + "\nLSYM NONE\nATOM CU 1 0 0 0 0.5 1.0\n 0 0 0 0 0\n";
    return text;
}

// Writes the job as job.lrx in the working directory and reads it from a fresh program state.
inline bool Read_Job(const Lrx_Job& job) {
    console_test::Write_File("job.lrx", job.Text());
    Reset_Stacking_Core();
    Reset_Stacking_Program();
    bool ok = false;
    Read_Stacking_Input("job.lrx", ok);
    return ok;
}

}  // namespace layrex_test
