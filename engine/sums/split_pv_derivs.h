#pragma once
// The relative derivatives of a peak's own shape at a point, as the constant-wavelength and the
// energy-dispersive profile sums keep them, and the split pseudo-Voigt's (profile code 11), which
// both sums take alike.

#include "engine/profiles/profile_kernels.h"
#include "engine/sums/profile_common.h"

namespace engine::profile {

struct Peak_Shape_Derivs {
    float eT = 0.0f;                       // d ln / dT
    float eH = 0.0f, eH_right = 0.0f;      // d ln / dH of the low and of the high side
    float eEta = 0.0f, eEta_right = 0.0f;  // d ln / d eta of the low and of the high side
};

// The split pseudo-Voigt's derivatives at Delta, u = (Delta / H_side)^2, with widths H, H_right and
// mixings eta, eta_right, after the profile function left omega and DLog in L. omega = F / N: the
// side's own shape F and the area N of both halves. Where N is not positive e is left as it is.
inline void Split_PV_Shape_Derivs(float eta, float eta_right, float H, float H_right, float delta,
                                  float u, float L, float omega, Peak_Shape_Derivs& e) {
    const bool right = delta > 0.0f;
    const float Hs = right ? H_right : H;
    const float aL = Split_Area_A * eta + Split_Area_B;
    const float aR = Split_Area_A * eta_right + Split_Area_B;
    const float N = (aL * H + aR * H_right) / 4.0f;
    if (!(N > 0.0f)) return;
    const float F = omega * N;
    e.eT = 2.0f * delta * L / (Hs * Hs);
    const float own_H = 2.0f * u * L / Hs;
    const float own_eta = Calc_PV_Eta_Deriv_Raw(u) / F;
    e.eH = (right ? 0.0f : own_H) - aL / (4.0f * N);
    e.eH_right = (right ? own_H : 0.0f) - aR / (4.0f * N);
    e.eEta = (right ? 0.0f : own_eta) - Split_Area_Eta * H / N;
    e.eEta_right = (right ? own_eta : 0.0f) - Split_Area_Eta * H_right / N;
}

}  // namespace engine::profile
