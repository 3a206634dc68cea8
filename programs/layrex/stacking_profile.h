// The profile file of a refinement: observed, calculated, difference and background curves and
// tick marks of the Bragg positions of an average cell (given, or built from a list of
// stacking vectors) and of the background patterns' reflections.
#pragma once

#include <vector>

#include "patterns/diffraction_patterns.h"
#include "stacking_model.h"

namespace layrex {

struct Average_Bragg_Position {
    float Two_Theta = 0;
    int h = 0, k = 0, l = 0;
};
inline std::vector<Average_Bragg_Position> Average_Bragg_List;

// The average cell of the transitions list(1) -> list(2) -> ... -> list(n + 1), into the
// model's average-cell lengths and angles; false when the summed vector is zero.
bool Compute_Average_Cell(int n, const std::vector<int>& list);

// Writes the profile file on the open unit; `two_theta_max` is the upper limit of the ticks.
void Write_Average_Cell_PRF(const quarnel::Diffraction_Pattern& pattern, int unit,
                            float two_theta_max);

}  // namespace layrex
