// Stacking-fault core: the powder spectrum broadened by the instrumental and size profile (a
// pseudo-Voigt with Thompson-Cox-Hastings widths), ready to be written or compared.
#pragma once

namespace layrex {

// Recomputes the raw spectrum when the refinement needs it, then broadens it.
void GOSPEC(bool& ok);
// Convolves Powder_Spectrum into Broadened_Spectrum; cutoff is the low-angle cut (radians of
// theta times two, as GOSPEC passes it). A spread that is complex at some angle sets ok false.
void PV(double& cutoff, bool& ok);

// The widths of the profile at theta (radians) from the core's terms: the Lorentzian width
// HL, the total width H, and whether the spread is real there.
struct Voigt_Widths {
    float HL = 0, H = 0;
    bool Real = true;
};
Voigt_Widths Widths_At(float theta);
// Whether the spread is real at every point of the core's range; else the first 2theta
// (degrees) where it is not.
bool Spread_Is_Real(double& two_theta);

}  // namespace layrex
