/*
 * Decides which figures of a phase's slots its profile leaves unused, moves them out of the run's
 * tables into side tables, and finds them again for writing. The clearing step and both lookups
 * ask the same function, so what is set aside and what is given back follow one rule. The answer
 * depends on the codes held at the moment of the call.
 */
#include "engine/storage/phase_pattern_params.h"

#include <cstdlib>

#include "engine/storage/phase_flags.h"
#include "engine/storage/run_controls.h"

namespace engine {

Engine_Phase_Pattern_Params Phase_Pattern_Params;

Unused_Figures Unused_Slot_Figures(int n, int slot, int p) {
    Unused_Figures u;
    if (n < 1 || n > NPHT || p < 1 || p > NPATT || slot < 1 || slot > Unused_Slot_Range) return u;
    const auto& pb = Pattern_Block;
    const int npr = pb.Phase_Npr(n, p);
    const bool tof = pb.Uni(p) == 1;
    const bool scale_form = std::abs(pb.Irf(n, p)) == 4 || Run_Controls.Cry == 4;
    namespace ps = phase_slot;
    if (scale_form) {
        u.code = slot >= ps::Cell_A && slot <= ps::Cell_F;
    } else {
        // Slot 17 is both Shape1 and ExtTOF. Outside time of flight, npr 7 makes its value unused
        // but leaves its code, while npr 2 drops both.
        if (slot == ps::Shape1) u.value = npr < 4 || npr == 7;
        if (slot >= ps::Shape1 && slot <= ps::Str3) u.code = npr < 4;
        const bool rise_and_decay = slot == ps::Alpha0 || slot == ps::Beta0 ||
                                    slot == ps::Alpha1 || slot == ps::Beta1 ||
                                    slot == ps::TOF_Abs1 || slot == ps::TOF_Abs2;
        if (tof && npr == 7 && rise_and_decay) u.value = u.code = true;
        if (slot == ps::ExtTOF && tof && std::abs(Phase_Flags.Jbt(n)) == 2)
            u.value = u.code = true;
    }
    return u;
}

void Set_Aside_Unused_Figures(int n, int slot, int p) {
    const Unused_Figures u = Unused_Slot_Figures(n, slot, p);
    auto& pp = Phase_Pattern_Params;
    // The figure is copied before it is zeroed; a second call without a fresh reading would copy
    // the 0 over it.
    if (u.value) {
        pp.Unused_Slot_Values(n, slot, p) = pp.Phase_Param_Values(n, slot, p);
        pp.Phase_Param_Values(n, slot, p) = 0.0f;
    }
    if (u.code) {
        pp.Unused_Slot_Codes(n, slot, p) = pp.Phase_Param_Codes(n, slot, p);
        pp.Phase_Param_Codes(n, slot, p) = 0.0f;
    }
}

float Written_Slot_Value(int n, int slot, int p) {
    const auto& pp = Phase_Pattern_Params;
    const float v = pp.Phase_Param_Values(n, slot, p);
    // The range test inside the call also guards the side table, which has no slots beyond 42.
    return v == 0.0f && Unused_Slot_Figures(n, slot, p).value ? pp.Unused_Slot_Values(n, slot, p)
                                                              : v;
}

float Written_Slot_Code(int n, int slot, int p) {
    const auto& pp = Phase_Pattern_Params;
    const float c = pp.Phase_Param_Codes(n, slot, p);
    return c == 0.0f && Unused_Slot_Figures(n, slot, p).code ? pp.Unused_Slot_Codes(n, slot, p)
                                                             : c;
}

}  // namespace engine
