#pragma once
// The Fourier-filtered background of a pattern (background model -2): after each cycle the
// smooth part of the residual Y - YC - BK, found by low-pass filtering, is added to BK. Points
// in excluded regions give no residual, so the filter bridges them from their neighbours.

namespace engine {

// Updates BK(1 .. N, pat) of pattern pat, N its number of points; `size` is the length of the
// work vector, 4 (nint(window) + N) as the cycle report passes it.
void Calc_Fourier_Background(int pat, int size);

}  // namespace engine
