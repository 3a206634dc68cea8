#pragma once
// The derivatives of a pattern's background at one point with respect to its background
// parameters, added to DERIV by the profile sums of the three kinds of data. Each is the
// derivative of the value that the cycle's background step (or Get_Point_Background) gives at
// that point, with the terms of background_terms.h.

namespace engine {

// Point i of pattern n at abscissa x; `refined` is the number of refined parameters. Points of a
// pattern are expected in increasing order within a cycle (the interval of an interpolated
// background is carried from point to point and restarts when the point number goes down).
void Add_Background_Derivatives(int i, int n, float x, int refined);

}  // namespace engine
