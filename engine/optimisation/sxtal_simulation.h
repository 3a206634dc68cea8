#pragma once
// The simulation of single-crystal intensities (Cry = 4): the unscaled calculated intensity and
// the extinction factor of every reflection of the phases of an integrated-intensity pattern,
// left in FF and CORR for the agreement pass, which writes them out.

namespace engine {

void Simulate_Sxtal_Intensities(int pat);

}  // namespace engine
