#pragma once
// Fast profile path of the pseudo-Voigt calculation modes (10 and above): Thompson-Cox-Hastings
// peaks with axial-divergence asymmetry for constant-wavelength phases of any kind.

namespace engine {

// The peak parameters of reflection refl of pattern pat, when the walk over the points reaches
// it. The flags are set to -1 by a negative squared width.
void Calc_Peaks_PV_Mode(int refl, int pat, int& gauss_flag, int& lorentz_flag);

// The profile at point `point` of pattern pat at abscissa x (the point may be advanced).
void Calc_Profile_PV_Mode(int& point, int pat, float x);

}  // namespace engine
