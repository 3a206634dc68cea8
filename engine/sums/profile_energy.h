#pragma once
// The profile of an energy-dispersive pattern in a least-squares cycle: the peak parameters of
// each reflection (energy position E = Zero + Dtt1/d + shift + Dtt2/d^2, Gaussian width from U,
// V, W in energy, the Thompson-Cox-Hastings widths of code 7, the high-energy width of code 11),
// the calculated Bragg intensity of each point through the general profile functions, with its
// derivatives by every refined parameter, and the point's share of the normal equations.
// Profile codes 0, 1, 2, 3, 5, 6, 7, 8 and 11, with energy in place of 2theta where the
// constant-wavelength shapes read the position. Codes 4 and 12 take their side peaks or their
// asymmetry from the diffraction angle of a fixed wavelength, which an energy-dispersive pattern
// has not: the set-up refuses them (Energy_Profile_Code_Refused).
//
// Derivatives come in two factors, as for the other kinds of data; the position coefficients
// carry +dE/dp. The classes of Dtt1 and of the cell coefficients also carry the widths' (and
// code 5's mixing's) change with the energy of the reflection.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Calc_Peak_Width_Derivs` (code 7 of energy-dispersive data): the `profile::Energy_Sens`
//   classes of `profile_energy_sum`

#include <array>
#include <cstdint>
#include <string>

#include "engine/profiles/energy_profile_codes.h"
#include "engine/sums/slot_store.h"

namespace engine {

// Reflection refl of pattern pat; the flags as for the other kinds of data.
void Calc_Energy_Peak_Params(int refl, int pat, int& flag_gauss, int& flag_lorentz);

// Point `point` of pattern pat at abscissa x (keV).
void Calc_Energy_Profile(int& point, int pat, float x);

// The point loop of energy-dispersive pattern pat in one cycle.
void Run_Energy_Pattern_Step(int pat, int& flag_gauss, int& flag_lorentz);

namespace profile {

// The classes of the energy-dispersive peak quantities: the row of energy in the vocabulary.
using Energy_Sens = Peak_Rows::Energy;

inline constexpr int Max_Energy_Entries = 112;
using Energy_Entry = Class_Entry<Energy_Sens>;
using Energy_Slot_Entries = Class_Entries<Energy_Sens, Max_Energy_Entries>;

struct Energy_Slot_Terms {
    int refl = 0, pat = 0;  // the reflection they belong to; 0 for none
    int phase = 0, code = 0;
    float T = 0.0f, H = 0.0f, HG = 0.0f, eta = 0.0f;  // eta, or m (code 6)
    float T_Low = 0.0f;  // the part of T below its last place (T + T_Low, in double)
    float H_Right = 0.0f, eta_right = 0.0f;  // code 11: the high-energy side
    // The reflection's window: it adds to the points from `low` to `high` (Window_Of_Reflection).
    float low = 0.0f, high = 0.0f;
    float E0 = 0.0f, sqrt_S = 0.0f, lor_str = 0.0f, X = 0.0f;
    bool hg_fixed = false, hl_fixed = false, hr_fixed = false;
    float dH_dHG = 1.0f, dH_dHL = 0.0f, deta_dHG = 0.0f, deta_dHL = 0.0f;
    // The changes with E0 of HG^2, of the Lorentzian width (code 7) and of the high-energy
    // side's squared width (code 11); the changes of eta (or m) and of the high-energy eta with
    // the position P = E0 + shift; the share of E0 in the position's change through 1/d^2.
    float dHG2_dE0 = 0.0f, dHL_dE0 = 0.0f, dHR2_dE0 = 0.0f;
    float deta_dE0 = 0.0f, deta_right_dE0 = 0.0f, cell_share = 0.0f;
    std::array<float, 7> pvii{};  // code 6: W, K1, K2, A, B, C, dlnC/dm
    float I = 0.0f, q_factor = 0.0f;
    int entries = 0;
};

// The cycle's per-reflection terms and entries, slots 1 .. MaxOVERL.
inline Slot_Store<Energy_Slot_Terms, Energy_Sens, Max_Energy_Entries> Energy_Slots;

}  // namespace profile

}  // namespace engine
