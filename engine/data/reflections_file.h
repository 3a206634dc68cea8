#pragma once
// Reflection-file reader: the reflections of one phase for one pattern read from a text file
// instead of generated, each one inside the pattern's range turned into an entry of the
// reflection arrays after those of the earlier phases, with its peak parameters and the values
// its record carries (intensities or structure factors by the phase's Irf), counted and sorted.

namespace engine {

// Phase `phase` of pattern n, with the capacity MaxREFLX of the reflection arrays. Files that
// cannot be opened or read, bad records and lists beyond the capacity stop the run.
void Read_Reflection_File(int n, int max_reflections, int phase);

}  // namespace engine
