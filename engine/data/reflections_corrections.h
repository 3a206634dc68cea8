#pragma once
// Preferred-orientation and intensity corrections of a reflection: the factor CORR of one
// reflection of a phase in a pattern, the overall temperature factor times the texture factor
// of the pattern's model (NORI) times the corrections of its kind of data (wavelength weight and
// surface microabsorption for constant wavelength, absorption and extinction for time of
// flight). The caller's running intensity `value` is multiplied by it; with derivatives asked
// for, DERIV (derivatives of that value) is scaled and completed by the correction's own
// parameters. A model the routine does not provide stops the run.

#include "numerics/array.h"

namespace engine {

// q2 = 1/d^2 = 4 s^2, s2 = s^2 with s = sin(theta)/lambda; h the real indices; GR the reciprocal
// metric in quadratic-form layout (GR_ii on the diagonal, 2 GR_il above it); sin_theta that of
// wavelength j.
void Calc_PO_Correction_CW(int n, int ir, int j, int phase, float q2, float s2,
                           const quarnel::Vec3& h, const quarnel::Mat3& GR, float sin_theta,
                           float& value, int want_derivatives);
void Calc_PO_Correction_TOF(int n, int phase, int ir, float q2, float s2, const quarnel::Vec3& h,
                            const quarnel::Mat3& GR, float& value, int want_derivatives);
void Calc_PO_Correction_Energy(int n, int ir, int phase, float q2, float s2, const quarnel::Vec3& h,
                               const quarnel::Mat3& GR, float& value, int want_derivatives);

}  // namespace engine
