#pragma once
// Playing the loaded profiles one after the other (dialog 147): each is shown alone, drawn in
// the style of the first curve, stepped by hand or by a repeating timer.

namespace tervisk {

// The profile after k of n: forward or, with reverse, backward; past either end it wraps with
// auto repeat and stays otherwise.
int Play_Next_Profile(int k, int n, bool auto_repeat, bool reverse);
// The timer's period in whole milliseconds for a speed position (2 to 40).
int Play_Period(int position);

// Runs the Playing control; the show flags and curve styles are put back when it ends.
void Play_Profiles();

}  // namespace tervisk
