#pragma once
// The point-by-point files that the end of a run writes itself: the background or difference
// pattern of the pattern's Ppl flag (.bac), the simulated pattern with counting noise of Dum
// (.sim), and the raw counts of instrument code -11 restored before the profile file.

#include <vector>

namespace engine {

// The seed of the counting noise of .sim: empty (the default) seeds from the clock, so that two
// runs differ; a fixed seed gives the same counts every time.
inline std::vector<int> Simulation_Seed;

// Ppl 2 (background), 3 (difference) or 4 (zero-corrected difference plus background, XYDATA)
// of pattern p on unit 12, opened through Open_Run_File option -12 and closed here. YC holds the
// Bragg part alone when it is called. Other Ppl values write nothing.
void Write_Background_File(int p);

// Y of pattern p becomes Poisson counts about itself, written to .sim (unit 14, option 14).
void Write_Simulated_Pattern(int p);

// Instrument code -11: Y and the per-point factors (into VAR) are read again from the data file
// <data>.dat, and YC is weighted by each point's factor over their mean. A data file that
// cannot be read gives a message and leaves the pattern as it was.
void Restore_Raw_Counts(int p);

}  // namespace engine
