#pragma once
// The run summaries of Rpa: the ever-growing .sav file of the observed intensities (Rpa 2:
// a header per refined pattern, the reflection lines that the phase blocks write, the closing
// record -100) and the .seq record of a sequential series (Rpa -3 rewrites it and turns Rpa
// into -2, -2 appends).

#include "engine/output/bragg_intensities.h"

namespace engine {

// The .sav header of pattern p on unit 11 (opened by the driver).
void Write_Sav_Header(int p);
// The closing record of pattern p; unit 11 is closed.
void Close_Sav_Block();

// The .seq block of the run (code + ".seq" on unit 35). `fractions` are the weight fractions of
// the last pattern of the main pass; the R-factors and volumes are those of pattern 1.
void Write_Sequential_Record(const End_Run_Tables& tables, const Weight_Fractions& fractions);

}  // namespace engine
