// Interim definition of the parameter limits, which the cycle report's limits module owns: it
// is weak, so that module's definition replaces it as soon as both are in the build (this file
// then goes). Until then a job with limited parameters cannot be reported.

#include <cstdlib>

#include "engine/io/run_io.h"
#include "engine/reports/report_common.h"

namespace engine {

__attribute__((weak)) void Apply_Limited_Shift(float&, float, float, int, int&) {
    Show_Stop_Warning(" Parameter limits are not available in this build of the engine", 1);
    std::abort();  // Show_Stop_Warning with a stop flag does not return
}

}  // namespace engine
