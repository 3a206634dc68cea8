#pragma once
// The profile of a constant-wavelength pattern in a least-squares cycle: the peak parameters of
// each reflection (once per cycle, when the point loop first reaches it), the calculated Bragg
// intensity of each point with its derivatives by every refined parameter, and the point's share
// of the normal equations.
//
// Derivatives come in two factors. Calc_CW_Peak_Params leaves in DERSTO, per refined parameter,
// the corrected intensity I times the derivative of the one peak quantity the parameter acts on
// (intensity, position, a squared width, a width, mixing, asymmetry); Calc_CW_Profile multiplies
// it by the point's contribution over I and by the sensitivity of the peak to that quantity.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sums/slot_store.h"

namespace engine {

// Reflection refl of pattern pat. flag_gauss and flag_lorentz are set to -1 when a squared
// Gaussian or a Lorentzian width had to be fixed at 1.0e-10, and left as they are otherwise.
void Calc_CW_Peak_Params(int refl, int pat, int& flag_gauss, int& flag_lorentz);

// Point `point` of pattern pat at abscissa x (degrees 2theta): YC and DERIV, and for a refined
// pattern VX, RJAC (upper triangle) and, with Iwg 1, VAR. The point's first and last
// contributing reflections are read from Pattern_Block.First_Refl_At_Point and
// Last_Refl_At_Point, which the caller unpacks from KR; their peak parameters must have been
// computed in this cycle.
void Calc_CW_Profile(int point, int pat, float x);

// The point loop of pattern pat in one cycle: every point in increasing order, the peak
// parameters of each reflection when a point first reaches it, then the point. The calculation
// mode chooses the routines (modes 1 and 5 the fast nuclear path, 10 and above the fast
// pseudo-Voigt path).
void Run_CW_Pattern_Step(int pat, int& flag_gauss, int& flag_lorentz);

namespace profile {

// What the profile sum needs of each profile parameter a reflection's peak parameters reached:
// its number, the class that chooses its sensitivity at a point, and the coefficient that went
// into DERSTO, so that parameters sharing a number each get their own sensitivity. The classes
// are the constant-wavelength row of the vocabulary.
using Sens = Peak_Rows::CW;

inline constexpr int Max_Sens_Entries = 112;
using Sens_Entry = Class_Entry<Sens>;

// The values of one reflection that every point of its window uses, kept with its overlap slot.
struct CW_Slot_Terms {
    int refl = 0, pat = 0;  // the reflection they belong to; 0 for none
    int phase = 0, code = 0;
    bool asym = false;   // the asymmetry correction applies
    float P = 0.0f;      // position without the zero and displacement terms
    float T = 0.0f;      // corrected peak position
    float T_Low = 0.0f;  // the part of it below T's last place (T + T_Low, in double)
    float dT_dP = 1.0f;
    float H = 0.0f, H_Right = 0.0f, HG = 0.0f;
    // The reflection's window: it adds to the points from `low` to `high` (Window_Of_Reflection),
    // with the quadrature order of its asymmetry held with it.
    float low = 0.0f, high = 0.0f;
    int asym_order = 0;
    float eta = 0.0f, eta_right = 0.0f;          // eta, or m (code 6)
    float deta_dP = 0.0f, deta_right_dP = 0.0f;  // through X (and Y for m)
    float deta_dH = 0.0f;                        // through LorStr
    float W1 = 0.0f, W2 = 0.0f, Sep = 0.0f, SL = 0.0f, DL = 0.0f;
    float tan_t = 0.0f, tan_2t = 0.0f, sqrt_S = 0.0f, lor_str = 0.0f;
    std::array<float, 7> pvii{};  // W, K1, K2, A, B, C, dlnC/dm
    float dH_dHG = 0.0f, dH_dHL = 0.0f, deta_dHG = 0.0f, deta_dHL = 0.0f;
    // The Gaussian width, the Lorentzian width (code 7) and the high-angle side's width (code 11)
    // were fixed at Fixed_Width: nothing reaches the profile through them.
    bool hg_fixed = false, hl_fixed = false, hr_fixed = false;
    // The derivatives by P (degrees), through the Bragg angle, of HG^2 (low-angle side), HL
    // (code 7) and of the high-angle side's squared width (code 11).
    float dHG2_dP = 0.0f, dHL_dP = 0.0f, dHR2_dP = 0.0f;
    // The same of ln REFS Intensity_Factor and of the instrumental parts of SL and DL
    // (codes 7, 12).
    float dlnLP_dP = 0.0f, dSL_dP = 0.0f, dDL_dP = 0.0f;
    float I = 0.0f;  // FF CORR
    // REFS Intensity_Factor times Scale: the contribution is Omega a q_factor I.
    float q_factor = 0.0f;
    int entries = 0;
    // Each entry's number is its own (no other entry and no other term shares it): the point
    // loop may then take every parameter's class from CW_Slot_Classes in one pass.
    bool dense = false;
    // Reflections whose slots share a layout number are dense and take every parameter by the
    // same class (0: none), with `refined` parameters.
    std::uint64_t layout = 0;
    int refined = 0;
    // The Berar-Baldinozzi sum A = b_a Fa + b_b Fb, and its derivative by theta c_a Fa + c_b Fb.
    float b_a = 0.0f, b_b = 0.0f, c_a = 0.0f, c_b = 0.0f;
};

// The entries of a slot (the first `entries` of them), apart from the values every point reads.
using CW_Slot_Entries = Class_Entries<Sens, Max_Sens_Entries>;

// Slot s (1 .. MaxOVERL) of the cycle's per-reflection terms, and its entries; resized only when
// MaxOVERL changes.
CW_Slot_Terms& CW_Slot(int s);
CW_Slot_Entries& CW_Entries(int s);

// The coefficients of slot s (DERSTO's row) held contiguously for the point loop: `refined`
// values from index 0 (parameter 1). Resized only when MaxOVERL or the count grows.
float* CW_Slot_Coeffs(int s, int refined);
// The sensitivity class of each of those coefficients (Sens::Unit where no entry names it).
std::uint8_t* CW_Slot_Classes(int s, int refined);

// The constant-wavelength coefficients by parameter: data[k * row + s] is that of parameter
// k + 1 in slot s (0 in a slot whose reflection left none, and in the eight places beyond the
// last slot); the bits of mask[s * words ..] mark the parameters whose coefficient is not 0 in
// slot s or in any slot of the same layout that the reflections before it filled in turn.
// The rows of CW_Slot_Coeffs and CW_Slot_Classes come with them: slot s's from s * stride on.
struct CW_Coefficient_Columns {
    const float* data = nullptr;
    int row = 0;
    const std::uint64_t* mask = nullptr;
    int words = 0;
    const float* coeffs = nullptr;
    const std::uint8_t* classes = nullptr;
    std::ptrdiff_t stride = 0;
};
CW_Coefficient_Columns CW_Slot_Columns(int refined);

// What the point sum reads of every slot, laid out by field so that a point reads its
// reflections side by side: slot s at place s - 1 and again at s - 1 + ring, so that the slots of
// a point's reflections (consecutive in the ring, wrapping at its end) lie at consecutive places
// from that of the first, with room for a whole block of lanes beyond. A place holds the values
// of CW_Slot(s) as the peak routine last completed or opened it: `refl` is 0 while the slot holds
// no complete reflection, `pv_refl` the same for a pseudo-Voigt reflection (code 5) alone.
enum CW_Lane_Field {
    Lane_T,
    Lane_T_Low,
    Lane_H,
    Lane_Eta,
    Lane_QF,
    Lane_I,
    Lane_Asym,
    Lane_Ba,
    Lane_Bb,
    Lane_Ca,
    Lane_Cb,
    Lane_dT_dP,
    Lane_deta_dP,
    Lane_deta_dH,
    Lane_dHG2_dP,
    Lane_dlnLP_dP,
    Lane_Low,
    Lane_High,
    Lane_Fields
};
struct CW_Lane_Ring {
    const float* field = nullptr;  // field[f * ld + place]
    std::ptrdiff_t ld = 0;
    const std::int32_t* refl = nullptr;
    const std::int32_t* pv_refl = nullptr;
    const std::int32_t* pat = nullptr;
    const std::int32_t* code = nullptr;
    const std::uint64_t* layout = nullptr;
    int ring = 0;
};
// The places, sized for MaxOVERL (all empty after a change of it).
CW_Lane_Ring CW_Lanes();
// Copies CW_Slot(s) into its places.
void Keep_CW_Lanes(int s);
// Forgets the reflections the slots and their places hold, so that a new run (another job in the
// same process, with the same reflection numbers) cannot take a point's terms from the last one.
void Forget_CW_Reflections();

}  // namespace profile

}  // namespace engine
