#pragma once
// Restraints in the normal equations: general linear restraints on refined parameters and, per
// phase, interatomic distance, bond-angle and magnetic-moment restraints. Each adds w (o - c) dc/dp
// to VX and w dc/dp dc/dq to the upper triangle of RJAC, with w = chi2 / sigma^2 (the restraints
// follow the fit's current level of agreement).

#include <array>

#include "engine/storage/engine_limits.h"
#include "engine/storage/restraint_results.h"
#include "numerics/array.h"

namespace engine {

// Adds the linear restraints of the job; sets Linear_Restraint_Sum and each restraint's
// calculated value.
void Apply_Linear_Restraints(float chi2);

// Adds the distance, angle and moment restraints of every phase.
void Apply_Distance_Angle_Restraints(float chi2);

// A restraint's value and its derivatives by the coordinates of its atoms (atom-major: x, y, z
// of the first atom, then of the second, then of the third).
struct Restraint_Value {
    float value = 0.0f;
    std::array<float, 9> d{};
};

// The distance of restraint k of phase ph and the angle (degrees) of its angle restraint k,
// from the atoms' current coordinates.
Restraint_Value Calc_Restraint_Distance(int ph, int k);
Restraint_Value Calc_Restraint_Angle(int ph, int k);

// The moment magnitude of atom iat of phase ph and its derivatives by slots 6, 7, 8 (in d[0..2]):
// for Jbt 1, 10 and 15 the length of the real moment (components along the cell axes) in the
// phase's metric; for the other kinds slot 6 itself, the modulus.
Restraint_Value Calc_Restraint_Moment(int ph, int iat);

}  // namespace engine
