/*
 * Shared helpers that read a phase's cell and model axes from the global arrays and do the small
 * vector and index arithmetic on them; an axis read here carries its squared length along, which
 * the cosine then uses without recomputing it.
 */
#include "engine/profiles/broadening_common.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/data_model.h"

namespace engine::broadening {

float Slot_Value(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Values(phase, slot, n);
}

Cell_Parameters Phase_Cell_In_Pattern(int phase, int n) {
    const auto& s = Pattern_Block.Saved_Cell;
    return {s(phase, 1, n), s(phase, 2, n), s(phase, 3, n),
            s(phase, 4, n), s(phase, 5, n), s(phase, 6, n)};
}

namespace {

// Columns 1 to 3 hold the components, column 4 the squared length.
Model_Axis axis_of(const quarnel::Array<float, 2>& table, int phase) {
    return {{{table(phase, 1), table(phase, 2), table(phase, 3)}}, table(phase, 4)};
}

}  // namespace

Model_Axis Strain_Axis(int phase) {
    return axis_of(Phase_Flags.Strain_Axial_Vector, phase);
}
Model_Axis Size_Axis(int phase) {
    return axis_of(Phase_Flags.Platelet_Vector, phase);
}
Model_Axis Shift_Axis(int phase) {
    return axis_of(Phase_Flags.Shift_Axis, phase);
}

// Reads only the upper triangle, whose off-diagonal entries must hold the doubled cross terms:
// with v = h, G(1,2) counts once, as G(1,2)*h(1)*h(2).
float Metric_Product(const quarnel::Mat3& G, const quarnel::Vec3& h, const quarnel::Vec3& v) {
    return G(1, 1) * h(1) * v(1) + G(2, 2) * h(2) * v(2) + G(3, 3) * h(3) * v(3) +
           0.5f * (G(2, 3) * (h(2) * v(3) + h(3) * v(2)) + G(1, 3) * (h(1) * v(3) + h(3) * v(1)) +
                   G(1, 2) * (h(1) * v(2) + h(2) * v(1)));
}

float Axial_Cosine(const quarnel::Mat3& metric, const quarnel::Vec3& h, float s2,
                   const Model_Axis& axis) {
    const float norm = s2 * axis.length2;
    // A zero axis or reflection, or a NaN, gives 0 instead of a division by zero.
    if (!(norm > 0.0f)) return 0.0f;
    return std::fabs(Metric_Product(metric, h, axis.v)) / std::sqrt(norm);
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
int Nearest_Integer(float x) {
    return static_cast<int>(std::lround(x));
}

// True for t = m5 + k*m4 with k of either sign: m5 = 1, m4 = 3 accepts 7 and -2. Testing m4 first
// avoids a remainder by zero.
bool Is_Multiple(int t, int m5, int m4) {
    return m4 != 0 && (t - m5) % m4 == 0;
}

void Clear_Derivatives(float* derivatives) {
    if (derivatives) std::fill(derivatives, derivatives + Derivative_Count, 0.0f);
}

}  // namespace engine::broadening
