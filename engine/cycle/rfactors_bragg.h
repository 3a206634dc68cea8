#pragma once
// Bragg, RF and magnetic R-factors of every phase in every refined powder pattern after a cycle:
// the observed integrated intensity of each reflection is the observed net profile shared among
// the reflections in proportion to their calculated contributions. Phases refined by profile
// matching with free intensities (|Jbt| 2) take these intensities for the next cycle.

namespace engine {

// Bit 0 of `listing` also writes the factors to the listing; `option` is handed to the
// integrated-intensity factors.
void Calc_Bragg_R_Factors(int listing, int option);

}  // namespace engine
