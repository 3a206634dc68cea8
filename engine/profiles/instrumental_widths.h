#pragma once
// Instrumental widths of reflections: the instrumental Gaussian and Lorentzian terms of a
// reflection (and its asymmetry, or its time-of-flight alpha, beta and shift) from the pattern's
// resolution file, stored in the reflection arrays.

namespace engine {

// Constant wavelength and energy-dispersive data: reflection ir of pattern n for wavelength k.
// Constant wavelength passes s = 2theta (degrees), p2 = tan^2 theta, p3 = tan theta,
// p4 = cos theta; energy-dispersive data s = E (keV), p2 = E^2, p3 = E, p4 = 1. The caller has
// set GGI, CCI, ALFI and BETI of the reflection to zero and calls only when Res is not 0.
void Set_Instrumental_Widths(int n, int k, int ir, float s, float p2, float p3, float p4);

// Time of flight: the lookup lists the file gave, at the reflection's d-spacing (angstrom).
void Interpolate_Instrumental_Widths(int n, int ir, float d);

}  // namespace engine
