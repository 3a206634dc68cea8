/*
 * Passes the three calls on reflection sets to Stop_Not_Available with one shared message; none of
 * them reads its arguments.
 */
#include "engine/intensities/integrated_sets.h"

#include "engine/io/run_io.h"

namespace engine {

void Calc_Integrated_Sets(int, int) {
    Stop_Not_Available("The refinement of integrated intensities");
}
void Calc_Integrated_Sets_Twin(int, int) {
    Stop_Not_Available("The refinement of integrated intensities");
}
float RFactors_Integrated_Sets(int, int, int, int) {
    Stop_Not_Available("The refinement of integrated intensities");
}

}  // namespace engine
