#pragma once
// Sorting of reflection lists: the entries of one phase's block of a pattern, or of the whole
// list of the pattern across its phases, put in ascending order of peak position (REFS column
// 2) with every per-reflection array of the pattern moved along.

namespace engine {

// The phase code that sorts the whole list of a pattern.
inline constexpr int All_Phases_Code = 1000;

// Sorts the block of phase `phase` (1 to 16) of pattern n, or the whole list for
// All_Phases_Code. Equal positions keep their order. `max_passes` is the capacity every caller
// passes (MaxREFLX); the sort runs when it is positive. Other phase codes leave the list as it
// is.
void Sort_Reflections(int n, int max_passes, int phase);
// The refinement cycle's entry: the same three arguments, passed on.
void Sort_Reflections_Entry(int n, int max_passes, int phase);

}  // namespace engine
