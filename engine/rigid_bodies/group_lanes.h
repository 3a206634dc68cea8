#pragma once
// The operator terms of one atom in lanes of eight: exp(-E) cos(2 pi t) and exp(-E) sin(2 pi t)
// of the exponents E and phases t (in cycles) of its operators. The scalar loop runs the same
// elementary functions one operator at a time, which is most of the time of the rigid-group
// structure factors.

#include "numerics/vector_lanes.h"

namespace engine {

// E, t, C and S hold room for n rounded up to a multiple of 8; the lanes after n get E = t = 0
// and their C, S are not to be read.
inline void Operator_Lane_Terms(float* E, float* t, float* C, float* S, int n) {
    using quarnel::lanes::Float8;
    for (int k = n; k % 8 != 0; ++k) E[k] = t[k] = 0.0f;
    for (int k = 0; k < n; k += 8) {
        const Float8 dw = quarnel::lanes::exp_minus(quarnel::lanes::load_lanes<Float8>(E + k));
        Float8 sn, cs;
        quarnel::lanes::sin_cos_cycles(quarnel::lanes::load_lanes<Float8>(t + k), sn, cs);
        quarnel::lanes::store_lanes(C + k, dw * cs);
        quarnel::lanes::store_lanes(S + k, dw * sn);
    }
}

}  // namespace engine
