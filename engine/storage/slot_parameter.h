#pragma once
// A refined parameter as one slot of the model reaches it. The cycle's update moves the slot's
// value by the slot's multiplier times the parameter's shift (the codeword's multiplier, kept in
// the code cells while the codes are decoded), so the derivative of a calculated quantity by the
// parameter is that multiplier times its derivative by the slot's value, summed over the slots
// the parameter reaches. A multiplier other than 1 comes from a constraint (2x on a special
// position, a share of an occupancy) or from a reset that halved it.

#include "engine/storage/data_model.h"

namespace engine {

struct Slot_Parameter {
    int number = 0;  // 0: the slot is not refined
    float multiplier = 0.0f;
};

inline Slot_Parameter Phase_Slot_Parameter(int phase, int slot, int pattern) {
    const auto& pp = Phase_Pattern_Params;
    return {pp.Phase_Param_Numbers(phase, slot, pattern),
            pp.Phase_Param_Codes(phase, slot, pattern)};
}
inline Slot_Parameter Kvec_Parameter(int phase, int component, int vector) {
    const auto& pf = Phase_Flags;
    return {pf.Kvec_Numbers(phase, component, vector), pf.Kvec_Codes(phase, component, vector)};
}
inline Slot_Parameter Global_Slot_Parameter(int slot, int pattern) {
    const auto& gp = Global_Params;
    return {gp.Global_Param_Numbers(slot, pattern), gp.Global_Param_Codes(slot, pattern)};
}

}  // namespace engine
