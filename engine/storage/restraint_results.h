#pragma once
// The restraints' values of the last evaluation, as the cycle forms them and the cycle report
// lists them.

#include <array>

#include "engine/storage/engine_limits.h"
#include "numerics/array.h"

namespace engine {

// What the cycle report lists: per phase and restraint the calculated value, and per phase and
// kind (1 distances, 2 angles, 3 moments) the count used, the mean weighted square and the rms
// deviation.
struct Restraint_Statistics {
    int count = 0;
    float mean_weighted_square = 0.0f, rms = 0.0f;
};
inline quarnel::Array<float, 2> Restraint_Distances{NPHT, NCONST};
inline quarnel::Array<float, 2> Restraint_Angles{NPHT, NCONST};
inline std::array<std::array<Restraint_Statistics, 4>, NPHT + 1> Restraint_Stats{};

}  // namespace engine
