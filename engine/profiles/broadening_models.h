#pragma once
// The sample's anisotropic broadening and shift of a reflection: the strain term of its
// Gaussian width (STRAIN), the size term of its Lorentzian width (Calc_Size_Broadening) and an
// hkl-dependent shift of its position (Calc_Aniso_Shift), each by the model the phase chooses,
// with the derivatives by the model's coefficients.
//
// All three take the pattern n, the reflection number ir, the real indices h (satellites
// included), the phase, s2 = 1/d^2 and the phase's reciprocal metric in its quadratic-form
// layout (1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk with A, B, C on the diagonal and F,
// E, D at (1,2), (1,3), (2,3); only the upper triangle is read). With `derivatives`, its 21
// entries are cleared and entry i receives the derivative by the coefficient that the routine
// names for it. They keep no state between calls.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Calc_Aniso_Broadening` (the profile calculation's name): `Calc_Aniso_Shift`

#include "numerics/array.h"

namespace engine {

// The strain term S of the squared Gaussian width (or variance). Entry i of the derivatives
// belongs to phase slot 18 + i. A reflection number beyond MaxREFLX stops the run.
float STRAIN(int n, int ir, const quarnel::Vec3& h, int phase, float s2,
             const quarnel::Mat3& metric, float* derivatives = nullptr);

// The size term of the Lorentzian width for wavelength j (1 or 2); entry i of the derivatives
// belongs to phase slot 51 + i.
float Calc_Size_Broadening(int n, int ir, int j, const quarnel::Vec3& h, int phase, float s2,
                           const quarnel::Mat3& metric, float* derivatives = nullptr);

// The shift of the position in the pattern's scattering variable for wavelength j; g is tan
// theta for constant wavelength, d for time of flight and 1/d for energy-dispersive data. Entry i
// of the derivatives belongs to phase slot 64 + i, except for the models +-1 and 2, whose entry
// 0 belongs to Shift1 (slot 38); Shift_Derivative_Slot gives the slot of each entry.
float Calc_Aniso_Shift(int n, int ir, int j, const quarnel::Vec3& h, int phase, float g, float s2,
                       const quarnel::Mat3& metric, float* derivatives = nullptr);

// The phase slot of entry e (from 0) of the shift derivatives under the phase's model.
int Shift_Derivative_Slot(int phase, int e);

}  // namespace engine
