#include "engine/intensities/integrated_sets.h"

#include "engine/io/run_io.h"

namespace engine {

void Simulate_Sxtal_Intensities(int) {
    Stop_Not_Available("The simulation of single-crystal intensities");
}

}  // namespace engine
