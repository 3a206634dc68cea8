// How the console of a refinement says its cycles ended. A run claims convergence only at a
// point that is one. Where peak widths stand at their floor there (squared widths below 0, where
// the profile holds them and no derivative reaches them) it first looks across the floor; a claim
// there names the floor, and a point it cannot show a minimum ends without the claim, naming the
// floor too. A job whose best point has such widths (the PbSO4 X-ray job, whose refined U, V and W
// give no Gaussian width between 53 and 110 degrees) ends at it by either ending.
#pragma once

#include <string>

namespace cycle_test {

inline bool Converged(const std::string& said) {
    return said.find("Convergence reached at this CYCLE") != std::string::npos;
}

// No step lowers the sum further from the best point, where peak widths stand at their floor.
inline bool Ended_At_Floored_Widths(const std::string& said) {
    return said.find(
               " No convergence: no step lowers the sum further, but peak widths stand at "
               "their floor at the best point") != std::string::npos;
}

// Converged where peak widths stand at their floor, a minimum no step across the floor leaves.
inline bool Converged_At_Floored_Widths(const std::string& said) {
    return Converged(said) &&
           said.find(" Peak widths stand at their floor at the best point in pattern") !=
               std::string::npos;
}

// Converged, or ended where no step lowers the sum with peak widths at their floor.
inline bool Settled(const std::string& said) {
    return Converged(said) || Ended_At_Floored_Widths(said);
}

}  // namespace cycle_test
