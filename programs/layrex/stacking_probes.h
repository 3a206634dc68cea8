// Stacking-fault core: console dialogues that probe a model at places of the user's choosing
// (the intensity at a point, a streak written to a file, an integral over an interval of l).
// Answers come from the model's input unit; at the end of the input a dialogue ends with ok
// false instead of asking again.
#pragma once

#include <string>
#include <string_view>

#include "stacking_spectrum.h"

namespace layrex {

void POINT(bool& ok);
void Streak_Probe(std::string_view input_name, std::string& file_name, bool& ok);
void Write_Streak_File(Streak_Integrator integrate, const std::string& file_name, bool& ok);
void Interval_Probe(bool& ok);
void Integrate_L_Interval(Streak_Integrator integrate, bool& ok);

}  // namespace layrex
