// The ranges the steps keep a refined slot in are those of the cycle step's resets: for each slot
// the update would reset, a value just outside its range is reset (its multiplier halved) and one
// just inside is left alone, and a slot with no range is left alone wherever it stands.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/cycle/cycle_step.h"
#include "engine/reports/cycle_report.h"
#include "engine/storage/data_model.h"
#include "engine/support/cycle_test_job.h"

namespace {

using namespace engine;

struct Case {
    const char* what;
    int slot;
    int npr = 7, uni = 0, irf = 0, nor = 0;
};

class Slot_Ranges : public cycle_test::Cycle_Job {
  protected:
    // Whether the update resets the slot refined at `value` (no shift): its multiplier halved.
    bool Reset_At(const Case& c, float value) {
        auto& pp = Phase_Pattern_Params;
        auto& pb = Pattern_Block;
        pb.Phase_Npr(1, 1) = c.npr;
        pb.Uni(1) = c.uni;
        pb.Irf(1, 1) = c.irf;
        pb.Nor(1) = c.nor;
        for (int s = 1; s <= MPAR; ++s) pp.Phase_Param_Numbers(1, s, 1) = 0;
        // The preferred-orientation terms at values that need no reset of their own.
        pp.Phase_Param_Values(1, phase_slot::Pref1, 1) = 1.0f;
        pp.Phase_Param_Values(1, phase_slot::Pref2, 1) = 0.5f;
        pp.Phase_Param_Values(1, phase_slot::Scale, 1) = 1.0f;
        pp.Phase_Param_Numbers(1, c.slot, 1) = 1;
        pp.Phase_Param_Codes(1, c.slot, 1) = 1.0f;
        pp.Phase_Param_Values(1, c.slot, 1) = value;
        Run_Controls.Num_Refined_Params = 1;
        Run_Controls.R_pr = 1.0f;
        Parameter_Arrays.VX(1) = 0.0f;
        Cycle_Report.Stored_Param_Flags.assign(2, 0);
        Update_Profile_Slots(1, 1);
        Finish_Profile_Update(1, 1);
        return pp.Phase_Param_Codes(1, c.slot, 1) != 1.0f;
    }
};

TEST_F(Slot_Ranges, EveryRangeIsWhereTheUpdateResets) {
    namespace ps = phase_slot;
    const Case cases[] = {
        {"X of a Thompson-Cox-Hastings peak", ps::X},
        {"Y of a Thompson-Cox-Hastings peak", ps::Y},
        {"Y of a pseudo-Voigt peak of code 4", ps::Y, 4},
        {"the Lorentzian strain", 33},
        {"the scale", ps::Scale},
        {"the extinction of a time-of-flight pattern", ps::ExtTOF, 9, 1},
        {"the second preferred-orientation term", ps::Pref2},
        {"the first one of the March-Dollase model", ps::Pref1, 7, 0, 0, 1},
        {"X of a pseudo-Voigt peak of code 5", ps::X, 5},
        {"U", ps::U},
        {"a scale of integrated sets", ps::Scale, 7, 0, 4},
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pattern_Block.Phase_Npr(1, 1) = c.npr;
        Pattern_Block.Uni(1) = c.uni;
        Pattern_Block.Irf(1, 1) = c.irf;
        Pattern_Block.Nor(1) = c.nor;
        const Kept_Range r = Profile_Slot_Range(1, 1, c.slot);
        const float margin = 1.0e-3f;
        // A slot without a range is left alone far out on either side.
        const float below = r.Low == -inf ? -100.0f : r.Low - margin;
        const float above = r.High == inf ? 100.0f : r.High + margin;
        EXPECT_EQ(Reset_At(c, below), r.Low != -inf) << "below";
        EXPECT_EQ(Reset_At(c, above), r.High != inf) << "above";
        const float inside_low = r.Low == -inf ? 0.25f : r.Low + margin;
        const float inside_high = r.High == inf ? 0.75f : r.High - margin;
        EXPECT_FALSE(Reset_At(c, inside_low)) << "inside, low";
        EXPECT_FALSE(Reset_At(c, inside_high)) << "inside, high";
    }
}

}  // namespace
