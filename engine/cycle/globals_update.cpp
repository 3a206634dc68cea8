// The global parameters of a pattern after the cycle's solution: the shifts, the resets of the
// microabsorption parameters, and what follows from the refined values (the wavelengths, the
// time-of-flight and energy constants with the instrument's).

#include <array>

#include "engine/cycle/cycle_step.h"
#include "engine/reports/cycle_report.h"
#include "engine/reports/update_results.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"

namespace engine {

// The ranges of the microabsorption resets below.
Kept_Range Global_Slot_Range(int p, int s) {
    // These conditions repeat those under which Update_Pattern_Global_Slots resets values; the two
    // have to change together.
    const int more = Pattern_Block.MORE(p);
    if (Pattern_Block.Uni(p) == 10 || !(more == 1 || more == 3)) return {};
    if (s == global_slot::P0_mabs) return {0.0f, 1.0f};
    if (s > global_slot::P0_mabs && s <= global_slot::Tau_mabs) return {0.0f};
    return {};
}

// Every slot takes its shift first; the wavelengths, resets and totals below then read the new
// values. A pattern with Uni 10 stops after the slots.
void Update_Pattern_Global_Slots(int p) {
    auto& st = Cycle_Report;
    auto& gp = Global_Params;
    auto& pb = Pattern_Block;
    const auto& rc = Run_Controls;
    auto value = [&](int s) { return gp.Global_Param_Values(s, p); };
    auto refined = [&](int s) { return gp.Global_Param_Numbers(s, p) != 0; };
    // Static storage is shared by all calls, so the marks of the previous pattern are cleared at
    // entry and two calls must not overlap.
    static std::array<char, NGL + 1> stored;
    stored.fill(0);
    for (int s = 1; s <= NGL; ++s) {
        const Slot_Update up =
            Update_Refined_Slot(gp.Global_Param_Values(s, p), gp.Global_Param_Codes(s, p),
                                gp.Global_Param_Numbers(s, p), rc.R_gl);
        st.Slot_Shift[s] = up.shift;
        st.Slot_Sigma[s] = up.sigma;
        stored[s] = up.stored;
    }
    // Cleared ahead of the return for Uni 10, so the flags never describe an earlier pattern.
    Globals_Update = {};
    const int uni = pb.Uni(p);
    if (uni == 10) return;

    if (refined(global_slot::Lambda) && value(global_slot::Lambda) > 0.0f)
        pb.Lambda(1, p) = pb.Lambda(2, p) = value(global_slot::Lambda);
    if (refined(global_slot::Lambda_rat) && value(global_slot::Lambda_rat) > 0.0f)
        pb.Lambda_Weights(2, p) = value(global_slot::Lambda_rat);
    const int more = pb.MORE(p);
    if (more == 1 || more == 3) {
        auto reset = [&](int s) {
            // Takes the shift back and halves the code: a P0 of 0.9 shifted by 0.3 to 1.2 returns
            // to 0.9, and a code of 0.8 becomes 0.4. The value has to be restored first, since
            // Follow_Reset receives it.
            gp.Global_Param_Values(s, p) -= st.Slot_Shift[s];
            gp.Global_Param_Codes(s, p) *= 0.5f;
            Follow_Reset(gp.Global_Param_Numbers(s, p), stored[s], value(s));
        };
        if (value(global_slot::P0_mabs) > 1.0f) {
            reset(global_slot::P0_mabs);
            Globals_Update.p0_reset = true;
        }
        for (int s = global_slot::P0_mabs; s <= global_slot::Tau_mabs; ++s) {
            if (value(s) >= 0.0f) continue;
            reset(s);
            Globals_Update.negative_reset = true;
            break;
        }
    }
    if (uni == 1 || uni == 2) {
        const auto& ir = Instrument_Resolution;
        // Rebuilt from the refined part and the instrument's constant, not added to the last
        // total, so repeated cycles do not accumulate: 2.5 with 7000 gives 7002.5 each time.
        pb.Dtt1_Total(p) = value(global_slot::Dtt1) + ir.Dtt1_i(p);
        pb.Dtt2_Total(p) = value(global_slot::Dtt2) + ir.Dtt2_i(p);
        if (uni == 1 && pb.Phase_Npr(1, p) == 10) {
            pb.Dtt1t_Total(p) = value(global_slot::Dtt1t) + ir.Dtt1t_i(p);
            pb.Dtt2t_Total(p) = value(global_slot::Dtt2t) + ir.Dtt2t_i(p);
        }
    }
}

}  // namespace engine
