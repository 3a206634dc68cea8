#pragma once
// The reflections of a job that simulates single-crystal data (Cry = 4) instead of reading
// them: the unique reflections of the phase's Laue class between the pattern's angular limits,
// with the satellites of its propagation vectors, stored like the reflections of an
// integrated-intensity file (from the top of the pattern's arrays down, phase after phase).

namespace engine {

// The reflections of phase `phase` in pattern `pattern`; the block of each phase lies below
// those of the phases before it. `ub` is the phase's UB matrix by columns, or nullptr.
void Generate_Sxtal_Reflections(int pattern, int phase, const float* ub);

}  // namespace engine
