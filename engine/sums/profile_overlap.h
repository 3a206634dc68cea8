#pragma once
// The reflections that contribute to each point of a pattern: for every point the first and the
// last reflection (of the pattern's list sorted by position) whose peak window holds it, packed
// into KR as last * MaxREFLX + first; MaxREFLX alone marks a point in an excluded region. The
// same windows serve constant-wavelength, time-of-flight and energy-dispersive data.

#include "engine/storage/run_arrays.h"

namespace engine {

// Fills KR(1 .. npoints, pat) and the window of every reflection (Window_First_Point,
// Window_Last_Point of Reflection_Arrays), writes the optional reflection and point listings, and
// stops the run when a point needs more reflections than the overlap arrays hold, when no point has
// a reflection, or when the asymmetry or preferred-orientation parameters cannot act.
void Set_Contributing_Reflections(int pat, int npoints);

// The window Set_Contributing_Reflections makes for reflection j of pattern `pat` from its peak
// as the last calculation left it (position, widths, decay terms, asymmetry).
Reflection_Window Fresh_Window(int j, int pat);

// Whether the windows of pattern `pat` in place are those Set_Contributing_Reflections would make
// from the peaks of the last calculation: the same asymmetry and quadrature order, the reflections
// in the order it would keep, and with `change` 0 the same edges; otherwise a width within
// `change` of the fresh one wherever the window stands (windows held while the peaks move).
bool Windows_Fit_Peaks(int pat, float change);

// Whether the asymmetry corrections apply to reflection j of pattern `pat` at position P (2theta):
// as they did when its window was made (P within AsyLim then), else by P now.
bool Asymmetry_Applies(int j, int pat, float P);

// The window of reflection j of pattern `pat` (Reflection_Arrays.Windows) as
// Set_Contributing_Reflections made it; where it made none, the window of the reflection as it is
// now: from its position T, `left` below it to `right` above it (Wdt times the widths of its two
// sides). A reflection adds to a point x only where Low <= x <= High.
Reflection_Window Window_Of_Reflection(int j, int pat, float T, float left, float right);

}  // namespace engine
