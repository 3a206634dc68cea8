#include "engine/storage/job_defaults.h"

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace {

// Every member and scalar of the step, over the full fixed extents; the run-time arrays of the
// step only where they are allocated.
void Reset_Step_Members(Reset_Step step) {
    for (Fixed_Block* block : Fixed_Blocks()) {
        block->reset_scalars(step);
        for (Fixed_Member* m : block->members()) {
            if (m->step() == step) m->reset();
        }
    }
    for (Run_Array_Base* a : Run_Arrays()) {
        if (a->step() == step) a->reset();
    }
}

}  // namespace

void Reset_General_Values() {
    Engine_Error = false;
    Engine_Error_Text.clear();
    Reset_Step_Members(Reset_Step::General);
}

void Reset_Pattern_Defaults() {
    Reset_Step_Members(Reset_Step::Pattern);
    // Only pattern 1 has wavelengths: Cu K-alpha 1 and 2 with their intensity ratio.
    Pattern_Block.Lambda_Weights(1, 1) = 1.0f;
    Pattern_Block.Lambda_Weights(2, 1) = 0.5f;
    Pattern_Block.Lambda(1, 1) = 1.54056f;
    Pattern_Block.Lambda(2, 1) = 1.54439f;
}

void Reset_Phase_Table_Defaults() {
    Reset_Step_Members(Reset_Step::Phase_Table);
}

void Reset_Phase_Pattern_Defaults() {
    Reset_Step_Members(Reset_Step::Phase_Pattern);
    Pattern_Block.Jtyp(1, 1) = 2;
}

void Reset_Parameters_And_Texts() {
    Reset_Step_Members(Reset_Step::Parameters_Texts);
    // Scale, U, V, W and X of phase 1 in pattern 1.
    auto& values = Phase_Pattern_Params.Phase_Param_Values;
    values(1, phase_slot::Scale, 1) = 0.001f;
    values(1, phase_slot::U, 1) = 0.004133f;
    values(1, phase_slot::V, 1) = -0.007618f;
    values(1, phase_slot::W, 1) = 0.006255f;
    values(1, phase_slot::X, 1) = 0.018961f;
}

void Reset_Run_Work_Values() {
    Reset_Step_Members(Reset_Step::Run_Work);
}

void Reset_Job_Defaults() {
    Reset_General_Values();
    Reset_Pattern_Defaults();
    Reset_Phase_Table_Defaults();
    Reset_Phase_Pattern_Defaults();
    Reset_Parameters_And_Texts();
    Reset_Run_Work_Values();
}

void Reset_Whole_Job() {
    Reset_Job_Defaults();
    Reset_Step_Members(Reset_Step::Kept);
}

}  // namespace engine
