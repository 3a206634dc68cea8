#pragma once
// Peak set-up of a listed reflection: one reflection of a phase, for one wavelength of one
// pattern, placed on the pattern's scattering variable and, when its caller keeps it, turned
// into an entry of the reflection arrays with its packed code, multiplicity, intensity factor,
// instrumental and sample widths, mixing and asymmetry terms, and (for profile-matching phases)
// its correction. The reflection-file reader and the reflection generation share it; each decides
// what happens to a reflection outside its range and stores what only it knows.

#include <cstdint>

#include "numerics/array.h"

namespace engine {

// What the set-up needs of a phase in a pattern, gathered once before the caller's loop.
struct Peak_Setup {
    int n = 0, phase = 0;
    int uni = 0, npr = 0, pattern_npr = 0, jbt = 0;
    // The generation's forms of the widths (the strain mixing LorStr in the constant-wavelength
    // and energy widths; no layer term outside profile function 7).
    bool generation = false;
    float Z = 0.0f;  // Zero of the pattern plus the resolution file's Zero_i
    // Constant wavelength.
    float lambda[2] = {0.0f, 0.0f};
    float U[2] = {}, V[2] = {}, W[2] = {};
    float X = 0.0f, Y = 0.0f, SyCos = 0.0f, SySin = 0.0f;
    bool cos2theta_shift = false;
    // Time of flight.
    float dtt1 = 0.0f, dtt2 = 0.0f, dtt1t = 0.0f, dtt2t = 0.0f;
    float ztherm = 0.0f, xcross = 0.0f, wcross = 0.0f, zero = 0.0f;
    float sig2 = 0.0f, sig1 = 0.0f, sig0 = 0.0f, gam2 = 0.0f, gam1 = 0.0f, gam0 = 0.0f;
    float alpha0 = 0.0f, alpha1 = 0.0f, beta0 = 0.0f, beta1 = 0.0f;
    float alpha0t = 0.0f, beta0t = 0.0f, alpha1t = 0.0f, beta1t = 0.0f, lstr = 0.0f;
    float bank = 0.0f;  // global slot 9, 2 sin(theta) of the bank
    // Energy dispersive: E = C / d and the second constant.
    float C = 0.0f, K2 = 0.0f;
    // Phase values.
    float gau_siz = 0.0f, lor_str = 0.0f, scale = 0.0f;
    float shp1 = 0.0f, shp2 = 0.0f, u_rght = 0.0f, v_rght = 0.0f, w_rght = 0.0f;
    int layer_axis = 0, layer_order = 0;
    quarnel::Vec3 rec_lengths{};
    quarnel::Mat3 metric{};  // the phase's reciprocal metric in quadratic-form layout
    int special_count = 0;   // Nsp_Ref of the phase in the pattern
    int special_before = 0;  // Nsp_Ref of the earlier phases in the pattern
    int special_slot_base = 0;
    float density_factor = 0.0f;  // D0 of the caller
};

// Gathers the set-up values of `phase` in pattern n, with the caller's density factor D0.
Peak_Setup Gather_Peak_Setup(int n, int phase, float density_factor, bool generation);

// A listed reflection: real indices (integer indices plus the propagation vector), the integer
// indices, the propagation-vector index and the multiplicity, and s = sin(theta)/lambda.
struct Listed_Reflection {
    quarnel::Vec3 r{};
    int h = 0, k = 0, l = 0, ivk = 0, m = 0;
    float s = 0.0f;
};

// The place of a reflection for one wavelength: the position P = zero + shift + t, the base
// position t (the sort key), x4 (sin^2 theta for constant wavelength, d otherwise) and the
// trigonometry of the Bragg angle.
struct Peak_Position {
    float P = 0.0f, t = 0.0f, x4 = 0.0f;
    float sin_theta = 0.0f, cos_theta = 0.0f, tan_theta = 0.0f, d = 0.0f;
    float thermal_weight = 0.0f;  // n_e of the epithermal-thermal crossover
};

// Step 1: the position for wavelength j, as entry `entry` would take it; false when the
// wavelength gives no position (sin^2 theta below 1e-10 or from 1 on).
bool Reflection_Peak_Position(const Peak_Setup& ps, const Listed_Reflection& refl, int j, int entry,
                              Peak_Position& pos);

// The packed code of a reflection: indices (each -128..127) in the three low bytes, the
// wavelength from bit 24 and the phase from bit 27, phases 9 to 16 as the negated code of
// phase - 8.
std::int32_t Pack_Reflection_Code(int h, int k, int l, int j, int phase);

// What the set-up leaves its caller: the intensity factor LP (without the layer factor) and the
// expected number of reflections per step at the position (Refl_Density).
struct Peak_Setup_Result {
    float LP = 0.0f, density = 0.0f;
};

// Steps 3 to 12: fills entry `entry` of the pattern's reflection arrays for wavelength j. The
// correction of a profile-matching phase (step 12) is the reader's; the generation makes its
// own.
Peak_Setup_Result Setup_Reflection_Peak(const Peak_Setup& ps, const Listed_Reflection& refl, int j,
                                        const Peak_Position& pos, int entry);

// The observed height above the background at the point nearest P, per reflection expected at
// the density D and scaled by the entry's width: max(0.001, |Y - BK| width / max(1, D)).
float Observed_Peak_Height(const Peak_Setup& ps, int entry, float P, float D);

// Step 13: the intensity of a profile-matching entry estimated from the observed profile,
// Observed_Peak_Height w_j / (m LP Scale).
float Estimate_Profile_Intensity(const Peak_Setup& ps, int entry, int j, float P, float D,
                                 float LP);

}  // namespace engine
