#pragma once
// Reflection generation: the reflection list of one phase in one pattern generated from its
// symmetry between the limits that the pattern's range and data type give, with the satellites
// of the phase's propagation vectors, each accepted reflection and wavelength set up as an entry
// of the pattern's reflection arrays after those of the earlier phases, counted, reported in the
// listing and sorted by position.

namespace engine {

// Phase `phase` of pattern n, with the capacity MaxREFLX of the reflection arrays. A list that
// would exceed the capacity stops the run.
void Generate_Reflections(int n, int max_reflections, int phase);

}  // namespace engine
