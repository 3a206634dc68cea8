#pragma once
// The sample broadening and shift terms of a reflection that the peak set-up asks the
// refinement cycle for: the Gaussian strain term, the Lorentzian size term and the
// hkl-dependent peak shift.
//
// The models behind them (the strain, size and shift models of a phase) belong to the
// refinement cycle. Until they are built, the definitions in reflections_broadening.cpp give
// what a phase without such models has: every term and every derivative 0.

#include "numerics/array.h"

namespace engine {

// Gaussian strain term S_G of reflection ir of pattern n with real indices h; s2 = 1/d^2;
// metric the phase's reciprocal metric. With `derivatives`, its 21 entries receive the
// derivatives by the strain slots 18 on.
float STRAIN(int n, int ir, const quarnel::Vec3& h, int phase, float s2,
             const quarnel::Mat3& metric, float* derivatives = nullptr);
// Lorentzian size term S_L for wavelength j; derivatives by the size slots 51 on.
float Calc_Size_Broadening(int n, int ir, int j, const quarnel::Vec3& h, int phase, float s2,
                           const quarnel::Mat3& metric, float* derivatives = nullptr);
// Peak shift; g is tan(theta) for constant wavelength, d for time of flight, 1/d for energy;
// derivatives by the shift slots 64 on.
float Calc_Aniso_Shift(int n, int ir, int j, const quarnel::Vec3& h, int phase, float g, float s2,
                       const quarnel::Mat3& metric, float* derivatives = nullptr);

}  // namespace engine
