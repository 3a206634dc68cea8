// Interim definitions of routines that other modules own: each is weak, so that the owner's
// definition replaces it as soon as both are in the build (its entry here then goes). Until
// then the eigen-analysis of the displacement tensors is left out of the listing.

#include "engine/reports/atom_blocks_report.h"

namespace engine {

__attribute__((weak)) void Analyse_U_Tensor(int, const std::array<float, 6>&) {}

}  // namespace engine
