#pragma once
// The reflections that contribute to each point of a pattern: for every point the first and the
// last reflection (of the pattern's list sorted by position) whose peak window holds it, packed
// into KR as last * MaxREFLX + first; MaxREFLX alone marks a point in an excluded region. The
// same windows serve constant-wavelength, time-of-flight and energy-dispersive data.

namespace engine {

// Fills KR(1 .. npoints, pat), writes the optional reflection and point listings, and stops
// the run when a point needs more reflections than the overlap arrays hold, when no point has a
// reflection, or when the asymmetry or preferred-orientation parameters cannot act.
void Set_Contributing_Reflections(int pat, int npoints);

}  // namespace engine
