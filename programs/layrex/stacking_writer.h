// The writer of the stacking-fault input file: the model with its refined values and codes,
// read back by the reader as the next input.
#pragma once

#include "stacking_model.h"

namespace layrex {

// Writes the whole input file on the open unit; false, after a console message, when the
// profile kind or the calculation mode has no written form (the file then ends there).
bool Write_Stacking_Input(const Stacking_Model_Record& model, int unit);

}  // namespace layrex
