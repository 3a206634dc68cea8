/*
 * Returns zero for the strain, size and shift terms whatever the phase or reflection, so these
 * routines add no sample broadening or shift. The helper they share also zeroes the derivatives.
 */
#include "engine/data/reflections_broadening.h"

#include <algorithm>

namespace engine {

namespace {

constexpr int Derivative_Count = 21;

// A null pointer means no derivatives are wanted; otherwise the array must hold at least 21
// floats.
float none(float* derivatives) {
    if (derivatives) std::fill(derivatives, derivatives + Derivative_Count, 0.0f);
    return 0.0f;
}

}  // namespace

float STRAIN(int, int, const quarnel::Vec3&, int, float, const quarnel::Mat3&, float* derivatives) {
    return none(derivatives);
}

float Calc_Size_Broadening(int, int, int, const quarnel::Vec3&, int, float, const quarnel::Mat3&,
                           float* derivatives) {
    return none(derivatives);
}

float Calc_Aniso_Shift(int, int, int, const quarnel::Vec3&, int, float, float, const quarnel::Mat3&,
                       float* derivatives) {
    return none(derivatives);
}

}  // namespace engine
