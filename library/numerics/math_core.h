// General mathematics: the module's error state and tolerance.
#pragma once

#include <string>

namespace quarnel {

// Error state of the general mathematics, set by the routines that can fail.
inline bool Math_Error = false;
inline std::string Math_Error_Text;  // up to 150 characters
// Absolute tolerance of the module's real comparisons.
inline float Math_Tolerance = 1.0e-5f;

void Clear_Math_Error();
void Set_Math_Tolerance(float tolerance);
void Reset_Math_Tolerance();

}  // namespace quarnel
