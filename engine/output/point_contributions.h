#pragma once
// The share of one reflection in the calculated profile at one point, recomputed from the final
// parameters for the end-of-run files that split the profile by phase or by reflection (the
// phase contribution file, the profile contribution file, the non-resonant profile of the
// anomalous differences). A reflection's position, widths and shape values are set up once
// (`Set_Up_Reflection_Peak`) and then evaluated at each point of its window
// (`Reflection_Peak_Value`), as the cycle's profile sums do.

#include <array>

#include "engine/profiles/profile_kernels.h"

namespace engine {

struct Reflection_Peak {
    int pattern = 0, phase = 0, code = 0;
    float T = 0.0f;      // the peak position with every shift
    float T_Low = 0.0f;  // its digits below T's last place, as the sums took them (T + T_Low)
    float H = 0.0f, H_Right = 0.0f;
    float eta = 0.0f, eta_right = 0.0f;
    float SL = 0.0f, DL = 0.0f;
    float W1 = 0.0f, W2 = 0.0f, Sep = 0.0f;  // triple pseudo-Voigt (code 4)
    std::array<float, 6> tof{};              // alpha, beta, H, eta, kappa, d
    std::array<float, 7> pvii{};             // the Pearson VII coefficients (code 6)
    // tan theta, tan 2theta (1e37 at 90 degrees), with the asymmetry or code 4 alone
    float tan1 = 1.0f, tan2 = 1.0e37f;
    // the asymmetry factor is 1 - asym_a Fa - asym_b Fb: Asym1 / tan theta + Asym3 / tan 2theta
    // and Asym2 / tan theta + Asym4 / tan 2theta
    float asym_a = 0.0f, asym_b = 0.0f;
    float wdt2 = 0.0f;  // the pattern's Wdt, squared
    // The reflection's window, as the profile sums were calculated in it (Window_Of_Reflection).
    float low = 0.0f, high = 0.0f;
    int asym_order = 0;  // the quadrature order of its asymmetry held with the window
    bool asym = false;
    bool time_of_flight = false;
    bool lorentz = false;  // time of flight: the shape has a Lorentzian part (HALFL above 0.001)
};

// Reflection k of pattern p, of phase n with its profile code in p. `asym_limit`: the
// Berar-Baldinozzi correction applies where the stored position (REFS Position) is not above it
// (the pattern's AsyLim: where it applied when the sums' windows were made, Asymmetry_Applies).
// `own_code_10`: the time-of-flight position is REFS Position alone (the code whose positions
// carry every shift); the callers pass the phase's code or the pattern's.
Reflection_Peak Set_Up_Reflection_Peak(int p, int n, int k, float asym_limit, bool own_code_10);

// The Berar-Baldinozzi factor A of the reflection at Delta from its peak (1e-4 where it is not
// positive).
float Reflection_Asymmetry(const Reflection_Peak& r, float delta);
// The normalised shape of the reflection at x, Delta and u = (Delta/W)^2 through the profile
// functions, whose current-reflection state it leaves as it set it.
float Reflection_Shape_Value(const Reflection_Peak& r, float x, float delta, float u);

// Omega x A of the reflection at abscissa x: the normalised shape and the asymmetry factor.
// With `cut` the reflection gives 0 outside its window (low to high: Wdt widths of the side x lies
// on, as the windows of the calculation were made), as the profile sums of constant-wavelength
// and energy-dispersive patterns cut it; a time-of-flight peak keeps its exponential tails over the
// whole range of reflections of the point, as the time-of-flight sum does. The pseudo-Voigt (code
// 5) needs nothing of the profile state: its value is that of Calc_Profile_Function without the
// derivative it also forms.
inline float Reflection_Peak_Value(const Reflection_Peak& r, float x, bool cut) {
    const float delta = (x - r.T) - r.T_Low;
    const float W = r.code == 11 && delta > 0.0f ? r.H_Right : r.H;
    if (!(W > 0.0f)) return 0.0f;
    const float u = (delta / W) * (delta / W);
    if (cut && !r.time_of_flight && !(r.low <= x && x <= r.high)) return 0.0f;
    const float a = r.asym ? Reflection_Asymmetry(r, delta) : 1.0f;
    if (r.code == 5) return Calc_PV_Shape(r.eta, u) / r.H * a;
    return Reflection_Shape_Value(r, x, delta, u) * a;
}

// Reflection_Peak_Value at count abscissae x[i] into value[i], the same values; the
// pseudo-Voigt (code 5) takes its shape over all of them at once.
void Reflection_Peak_Values(const Reflection_Peak& r, const float* x, float* value, int count,
                            bool cut);

// Whether the points of pattern p lie at Thmin + (i - 1) Step: read so (the constant-step flag)
// or generated so from the range of a calculated pattern.
bool Points_At_Constant_Step(int p);

// First and last reflection that KR(i, p) names, or {0, 0} when none contributes at the point.
std::array<int, 2> Point_Reflection_Range(int i, int p);

}  // namespace engine
