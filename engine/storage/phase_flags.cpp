/*
 * Defines the one per-phase block and its scalar reset.
 */
#include "engine/storage/phase_flags.h"

namespace engine {

Engine_Phase_Flags Phase_Flags;

void Engine_Phase_Flags::reset_scalars(Reset_Step step) {
    // Assigning only the base part returns Nph to 1; table members stay untouched.
    if (step == Reset_Step::General) static_cast<Phase_Flags_General&>(*this) = {};
}

}  // namespace engine
