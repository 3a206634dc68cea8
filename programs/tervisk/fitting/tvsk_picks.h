#pragma once
// What a left click on the plot does in the calculation modes: the fitting range by two
// background points and then fitting peaks inside it, detected peaks and background points
// added or removed. The tables stay in order of abscissa.

namespace tervisk {

// no_width: time-of-flight data, whose peaks get no width estimate.
void Pick_Fitting_Point(float x, float y, bool no_width);
void Pick_Detected_Peak(float x, float y, bool insert, bool remove);
void Pick_Background_Point(float x, float y, bool insert, bool remove);

// The background at x: the polyline of the background points, else the profile's own
// background curve, else 0.
float Background_At(float x);

}  // namespace tervisk
