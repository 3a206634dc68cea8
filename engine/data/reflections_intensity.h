#pragma once
// Intensity factor of a reflection: the factor LP by which the squared structure factor of a
// reflection is multiplied in one pattern. Lorentz factor of the kind of data; for constant
// wavelength also the polarisation, the sample absorption of the pattern's geometry, the
// illuminated length at low angles and the pattern's intensity correction.

namespace engine {

// LP of a reflection of `phase` in pattern n for wavelength j (1 or 2). x4 is d for time of
// flight and energy-dispersive data; position is the peak's base position (2theta in degrees,
// or the time of flight), sin_theta and cos_theta those of its Bragg angle.
void Calc_Reflection_Intensity_Factor(int phase, int n, float x4, float sin_theta, float cos_theta,
                                      float position, float& LP, int j);

}  // namespace engine
