#pragma once
// The pattern-table operations: growing and shrinking the allocatable per-pattern arrays by one
// pattern column, copying a pattern to a new last one and deleting a pattern. None of them
// changes Number_of_Patterns: the caller raises it after a copy and lowers it after a delete.
// Every table member with a pattern dimension, the run-file tables of the pattern, its WGHT
// record and its Code_ph column move with the pattern.

namespace engine {

// Gives every per-pattern run-time array one more pattern column, keeping columns 1 to n; the
// new column holds start values. False (with its message) when nothing was changed.
bool Grow_Pattern_Arrays();
// Takes pattern column p out of every per-pattern run-time array, the later columns moving down
// (Y and VAR keep at least two columns). False (with its message) when nothing was changed.
bool Shrink_Pattern_Arrays(int p);
// Duplicates pattern `source` as pattern Number_of_Patterns + 1.
void Copy_Pattern(int source);
// Removes pattern p: the later patterns move down by one in every per-pattern item.
void Delete_Pattern(int p);

}  // namespace engine
