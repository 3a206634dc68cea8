// Moving data between the input model, the stacking-fault core and the observed pattern: the
// copy of the model into the core, the background patterns with their reflection files and the
// copy of a restart input over its job file.
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"
#include "stacking_model.h"

namespace layrex {

// The observed pattern of a refinement.
inline quarnel::Diffraction_Pattern Observed_Pattern;

// Background patterns: intensity of pattern j at observed point i, and the reflections of their
// hkl files (h, k, l and the 2 theta position in degrees).
inline Array<float, 2> Background_Pattern_Matrix;
inline Array<int, 1> Bkg_Hkl_Count;
inline Array<int, 3> Bkg_Hkl;
inline Array<float, 2> Bkg_Hkl_Position;

void Copy_Model_To_Core(const Stacking_Model_Record& model);

// Fills the background-pattern data; false, after a message naming the file and line, when a
// file is missing or holds too little.
bool Read_Background_Patterns();

// Copies <code>_new.lrx over <code>.lrx, keeping the file it replaces as <code>.lrx.bak; false
// after a message when the restart input cannot be read or the copy cannot be written.
bool Copy_Restart_Input(std::string_view code);

}  // namespace layrex
