#pragma once
// Reflection generation: the reflection list of one phase in one pattern generated from its
// symmetry between the limits that the pattern's range and data type give, with the satellites
// of the phase's propagation vectors, each accepted reflection and wavelength set up as an entry
// of the pattern's reflection arrays after those of the earlier phases, counted, reported in the
// listing and sorted by position.

#include <string>

namespace engine {

// Phase `phase` of pattern n, with the capacity MaxREFLX of the reflection arrays. A list that
// would exceed the capacity stops the run.
void Generate_Reflections(int n, int max_reflections, int phase);

// The number of reflections Generate_Reflections would give phase p of pattern n with the model
// as it stands, writing nothing; -1 where the list follows more than the cell, the widths and the
// range (satellites, layers, operators given in the file, a dmin of the user's).
int Generated_Reflection_Count(int n, int p);

// Where the cycles have moved a cell so far that a generation of the reflections would give a
// phase another count in a pattern (the refined cell brings reflections into or out of its
// range): the line that says so (phase, pattern, the counts), empty where every list stands, and
// in a job of integrated intensities, whose files and sets are read once.
std::string Reflection_Lists_Changed();

}  // namespace engine
