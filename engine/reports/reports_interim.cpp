// Interim definitions of routines that other modules own: each is weak, so that the owner's
// definition replaces it as soon as both are in the build (its entry here then goes). Until
// then a job with limited parameters cannot be reported, and the eigen-analysis of the
// displacement tensors is left out of the listing.

#include <cstdlib>

#include "engine/io/run_io.h"
#include "engine/reports/atom_blocks_report.h"
#include "engine/reports/report_common.h"

namespace engine {

__attribute__((weak)) void Apply_Limited_Shift(float&, float, float, int, int&) {
    Show_Stop_Warning(" Parameter limits are not available in this build of the engine", 1);
    std::abort();  // Show_Stop_Warning with a stop flag does not return
}

__attribute__((weak)) void Analyse_U_Tensor(int, const std::array<float, 6>&) {}

}  // namespace engine
