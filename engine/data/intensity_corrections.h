#pragma once
// The coefficients of the absorption correction of a cylindrical time-of-flight sample, and the
// intensity-correction curve of a pattern (its table or polynomial of the control file).

namespace engine {

// Sets kappa0 .. kappa9 (Run_Controls.Cylinder_Abs_Coeffs(1..10)) for a detector bank at Bragg
// angle theta, given as sin(theta) (half of the pattern's global parameter 9). The coefficients
// are fits in sin^2(theta) of the transmission of a cylinder as a function of y = mu R:
// exp(-(kappa1 y + kappa0) y), and exp(-y (((kappa5 y + kappa4) y + kappa3) y + kappa2)) for
// y < 3 with kappa9 + (kappa6 - kappa9) / (1 + (y - 3) kappa7)^kappa8 from y = 3 on.
void Set_Cylinder_Absorption(float sin_theta);

// The correction C(x) of pattern ipat: for Cor 1 linear interpolation in its table (the end
// intervals carried on beyond the table), otherwise its polynomial y1 + y2 x + ... + yn x^(n-1)
// (y1 alone when n <= 1).
float Intensity_Correction(int ipat, float x);

// q^4 G9 / 2 times C(x), G9 the pattern's global parameter 9; the polynomial enters only when
// the pattern's polynomial flag is set.
float Intensity_Correction_Scaled(int ipat, float q, float x);

}  // namespace engine
