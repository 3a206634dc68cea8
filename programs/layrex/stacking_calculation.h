// Stacking-fault core: the calculation set-up (existing pairs, shortcuts of the intensity
// routines, layer-count digits, lateral-width profile, intensity threshold, integration wedge).
#pragma once

#include <string_view>

namespace layrex {

void OPTIMZ(std::string_view infile, bool& ok);

// Steps of OPTIMZ that the symmetry tests also need: the pair flags and shortcuts (through the
// explicit-sequence check) and the random sampling with its threshold.
void Set_Pair_Flags(bool& ok);
void THRESH(bool& ok);

bool BINPOW(float x);

// Angle of the direction (h, k) from a* in the reciprocal hk plane.
double HK_Direction_Angle(double h, double k);

}  // namespace layrex
