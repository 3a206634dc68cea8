#pragma once
// The reader of calculated-pattern files (".prf"): the block layout the engine writes for
// simulated patterns ("3111" on line 2), its column layouts (Prf 3 and -3), the integrated-
// intensity list (" Sin") and the pair-distribution program's pair list ("# R ").

#include <string>

#include "profiles/tvsk_store.h"

namespace tervisk {

// Reads the file into the pattern and its companion record. Returns true on success; on
// failure `message` holds the reason and the two records what was read up to it.
bool Read_PRF_File(const std::string& file_name, Diffraction_Pattern& pattern,
                   Profile_Extras& extras, std::string& message);

// The zero shift of abscissa t: glb1 + glb8 cos(t/2) + glb9 sin(t/2) at constant wavelength,
// glb1 alone for time of flight and energy.
float Zero_Shift(float t, float glb1, float glb8, float glb9, bool tof);

}  // namespace tervisk
