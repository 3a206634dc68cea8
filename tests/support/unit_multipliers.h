// Test helper for the engine: a job whose tests number refined slots by hand, as the decoding of
// codewords would, with every multiplier 1 (codewords 10 n + 1). The derivative by a parameter is
// its slot's multiplier times the derivative by the slot's value, so a slot numbered without a
// multiplier would take no derivative.
#pragma once

#include "engine/storage/data_model.h"

namespace engine_test {

inline void Set_Unit_Multipliers() {
    using namespace engine;
    Phase_Pattern_Params.Phase_Param_Codes.fill(1.0f);
    Global_Params.Global_Param_Codes.fill(1.0f);
    Atom_Arrays.xl_Code.fill(1.0f);
    Phase_Flags.Kvec_Codes.fill(1.0f);
}

}  // namespace engine_test
