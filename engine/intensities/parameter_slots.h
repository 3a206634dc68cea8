#pragma once
// Short forms of the run-time arrays that the intensity routines read and write at every
// reflection: the derivative row DERIV and the values and refinement numbers of a phase's
// parameter slots in a pattern.

#include "engine/storage/data_model.h"

namespace engine::parameter_slots {

// Where the derivatives of the reflection being computed gather, by refinement number.
inline float& deriv(int n) {
    return Parameter_Arrays.DERIV(n);
}
// Whether n numbers a refined parameter that DERIV holds (0 is a fixed one).
inline bool valid_number(int n) {
    return n >= 1 && n <= Parameter_Arrays.DERIV.extent(1);
}
inline float slot_value(int ph, int slot, int pat) {
    return Phase_Pattern_Params.Phase_Param_Values(ph, slot, pat);
}
inline int slot_number(int ph, int slot, int pat) {
    return Phase_Pattern_Params.Phase_Param_Numbers(ph, slot, pat);
}

}  // namespace engine::parameter_slots
