// Stacking-fault core: the powder spectrum broadened by the instrumental and size profile (a
// pseudo-Voigt with Thompson-Cox-Hastings widths), ready to be written or compared.
#pragma once

namespace layrex {

// Recomputes the raw spectrum when the refinement needs it, then broadens it.
void GOSPEC(bool& ok);
// Convolves Powder_Spectrum into Broadened_Spectrum; cutoff is the low-angle cut (radians of
// theta times two, as GOSPEC passes it).
void PV(double& cutoff);

}  // namespace layrex
