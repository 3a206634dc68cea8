/*
 * Defines the job's one block of run scalars and restores one group of them per reset step,
 * leaving the block's Member arrays untouched.
 */
#include "engine/storage/run_controls.h"

namespace engine {

Engine_Run_Controls Run_Controls;

void Engine_Run_Controls::reset_scalars(Reset_Step step) {
    switch (step) {
        case Reset_Step::General:
            // The cast limits the assignment to this base, whose member initialisers supply the
            // values: NCY returns to 1, not 0.
            static_cast<Run_Controls_General&>(*this) = {};
            break;
        case Reset_Step::Pattern:
            static_cast<Run_Controls_Pattern&>(*this) = {};
            break;
        case Reset_Step::Phase_Table:
            static_cast<Run_Controls_Phase_Table&>(*this) = {};
            break;
        case Reset_Step::Phase_Pattern:
            static_cast<Run_Controls_Phase_Pattern&>(*this) = {};
            break;
        case Reset_Step::Parameters_Texts:
            // Also empties Control_File_Lines.
            static_cast<Run_Controls_Parameters&>(*this) = {};
            break;
        case Reset_Step::Run_Work:
            static_cast<Run_Controls_Work&>(*this) = {};
            break;
        case Reset_Step::Kept:
            static_cast<Run_Controls_Kept&>(*this) = {};
            break;
    }
}

}  // namespace engine
