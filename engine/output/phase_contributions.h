#pragma once
// The phase contribution file <code><n>[_<pattern>].sub: the share of one phase in the calculated
// profile of a pattern at every point (with the background, unless Ipr is 2), recomputed
// reflection by reflection from the final parameters, for plotting programs that draw each
// phase apart.

#include <vector>

namespace engine {

// The contribution of the phase of the last call at each point (element i - 1 for point i).
// Kept apart from VAR, so that the data variances stay for the outputs after it.
inline std::vector<float> Phase_Contribution_Values;

// Writes the file of phase n in pattern p on unit 23 (Open_Run_File option 19, a failure stops
// the run) and fills Phase_Contribution_Values.
void Write_Phase_Contributions(int p, int n);

// The contribution of phase n at every point of pattern p (element i - 1 for point i), without
// the background.
std::vector<float> Calc_Phase_Contribution(int p, int n);

}  // namespace engine
