#pragma once
// Instrumental widths of reflections: the instrumental Gaussian and Lorentzian terms of a
// reflection (and its asymmetry, or its time-of-flight alpha, beta and shift) from the pattern's
// resolution file, stored in the reflection arrays.

namespace engine {

// The instrumental terms of one reflection as the reflection arrays keep them (GGI, CCI, ALFI,
// BETI, SL_I, DL_I), 0 where the file gives none.
struct Instrumental_Terms {
    float GGI = 0.0f, CCI = 0.0f, ALFI = 0.0f, BETI = 0.0f, SL = 0.0f, DL = 0.0f;
};

// Constant wavelength and energy-dispersive data, wavelength k of pattern n. Constant wavelength
// passes s = 2theta (degrees), p2 = tan^2 theta, p3 = tan theta, p4 = cos theta;
// energy-dispersive data s = E (keV), p2 = E^2, p3 = E, p4 = 1. For patterns whose Res is not 0.
Instrumental_Terms Instrumental_Widths_At(int n, int k, float s, float p2, float p3, float p4);

// Time of flight: the lookup lists the file gave, at the d-spacing d (angstrom).
Instrumental_Terms Interpolated_Instrumental_Widths(int n, float d);

// The terms of reflection ir of pattern n, stored.
void Store_Instrumental_Widths(int n, int ir, const Instrumental_Terms& t);

// Instrumental_Widths_At and Interpolated_Instrumental_Widths for reflection ir, stored.
void Set_Instrumental_Widths(int n, int k, int ir, float s, float p2, float p3, float p4);
void Interpolate_Instrumental_Widths(int n, int ir, float d);

}  // namespace engine
