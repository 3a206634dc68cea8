#pragma once
// The inner loop of the nuclear structure factors: for one atom, the sums over the operators of
// T cos(phi) and T sin(phi), phi = 2 pi (h'.r + h.t), T the anisotropic factor, and the sums
// that their derivatives by the position and the six betas need.

#include "engine/structure/structure_common.h"

namespace engine::sf {

// The operator sums of one atom; h'_m the rotated indices, k the six index products of the
// betas, (1,1), (2,2), (3,3), (1,2), (1,3), (2,3).
struct Operator_Sums {
    float C = 0.0f;                    // sum T cos(phi)
    float S = 0.0f;                    // sum T sin(phi)
    float Sh[3] = {0.0f, 0.0f, 0.0f};  // sum T sin(phi) h'_m
    float Ch[3] = {0.0f, 0.0f, 0.0f};  // sum T cos(phi) h'_m
    float Chh[6] = {};                 // sum T cos(phi) h'_u h'_v
    float Shh[6] = {};                 // sum T sin(phi) h'_u h'_v
};

// What the sums are formed for: sine sums (acentric phases), the anisotropic factor (some beta
// is not zero), the position and beta derivative sums.
struct Sum_Kinds {
    bool acentric = true;
    bool aniso = false;
    bool derivs = false;
    bool beta_derivs = false;
};

// The sums of an atom at r with betas beta[0..5] over the operators of `lanes`.
void Atom_Operator_Sums(const Operator_Lanes& lanes, const float r[3], const float beta[6],
                        const Sum_Kinds& kinds, Operator_Sums& out);

}  // namespace engine::sf
