#pragma once
// What the anisotropic strain, size and shift models share: the model parameters of a phase in
// a pattern, its cell in the pattern, its model axes and the scalar products in the reciprocal
// metric that the axial models take.

#include "numerics/array.h"

namespace engine::broadening {

// Entries of the derivative vectors of STRAIN, Calc_Size_Broadening and Calc_Aniso_Shift.
constexpr int Derivative_Count = 21;

// The value of slot `slot` of the phase in pattern n.
float Slot_Value(int phase, int slot, int n);

// a, b, c (angstrom) and alpha, beta, gamma (degrees) of the phase in pattern n.
struct Cell_Parameters {
    float a = 0.0f, b = 0.0f, c = 0.0f, alpha = 0.0f, beta = 0.0f, gamma = 0.0f;
};
Cell_Parameters Phase_Cell_In_Pattern(int phase, int n);

// A model axis of a phase and its squared length in the reciprocal metric, as the run set-up
// leaves them.
struct Model_Axis {
    quarnel::Vec3 v{};
    float length2 = 0.0f;
};
Model_Axis Strain_Axis(int phase);
Model_Axis Size_Axis(int phase);
Model_Axis Shift_Axis(int phase);

// h . G* . v from the reciprocal metric in its quadratic-form layout (A, B, C on the diagonal,
// F, E, D at (1,2), (1,3), (2,3); only the upper triangle is read).
float Metric_Product(const quarnel::Mat3& metric, const quarnel::Vec3& h, const quarnel::Vec3& v);

// |cos| of the angle between the reflection (s2 = 1/d^2) and the axis; 0 for a zero axis.
float Axial_Cosine(const quarnel::Mat3& metric, const quarnel::Vec3& h, float s2,
                   const Model_Axis& axis);

// Nearest integer, halves away from zero.
int Nearest_Integer(float x);

// t - m5 is a multiple of m4 (never for m4 = 0, where no multiple is defined).
bool Is_Multiple(int t, int m5, int m4);

// Clears the derivative vector when one is given.
void Clear_Derivatives(float* derivatives);

}  // namespace engine::broadening
