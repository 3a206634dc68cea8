#pragma once
// The widths of a constant-wavelength reflection from the phase's profile parameters: the squared
// Gaussian width from U, V, W and IG (GauSiz) with the strain, and the Lorentzian width of the
// Thompson-Cox-Hastings peak from X and Y with the strain mixing and the size, and the squared
// width of a split peak's high-angle side. Every constant-wavelength peak set-up (the reflection
// list's first widths and the cycles' peak routines) takes its widths from here, so that one
// formula gives the widths of all of them, and one rule replaces a width that comes out negative.

namespace engine {

// The high-angle side of a split pseudo-Voigt peak (profile code 11): its own U, V, W (U-Rght,
// V-Rght, W-Rght), the IG and strain terms it takes, and its squared side term (D_L / tan^2
// beyond 90 degrees), added last.
struct CW_Right_Side_Terms {
    float U = 0.0f, V = 0.0f, W = 0.0f, IG = 0.0f, strain = 0.0f, side2 = 0.0f;
};

// What the widths are made of. U, V, W are those of the reflection's wavelength (Width_Slot).
// The terms beyond the profile parameters are 0 where a peak set-up has none of them.
struct CW_Width_Terms {
    float U = 0.0f, V = 0.0f, W = 0.0f, IG = 0.0f, X = 0.0f, Y = 0.0f;
    float strain = 0.0f;   // the squared strain width S
    float lor_str = 0.0f;  // LorStr: the Lorentzian share of the strain (Thompson-Cox-Hastings)
    float size = 0.0f;     // the Lorentzian size width
    float ggi = 0.0f;      // the instrumental Gaussian term (resolution file)
    float cci = 0.0f;      // the instrumental Lorentzian term
    float layer2 = 0.0f;   // the squared width of a layer phase
    // A special reflection's D-HG^2, D-HL, Del_U and Del_Y (Thompson-Cox-Hastings only).
    float dHG2 = 0.0f, dHL = 0.0f, dU = 0.0f, dY = 0.0f;
    float side2 = 0.0f;  // a squared term of one side of a split peak (S_L / tan^2), added last
    bool tch = false;    // the peak is a Thompson-Cox-Hastings pseudo-Voigt
    bool split = false;  // the peak is a split pseudo-Voigt: HR^2 of `right` is formed too
    CW_Right_Side_Terms right{};
};

// The width that replaces a negative one (HG for a negative HG^2, HL for a negative HL).
inline constexpr float Fixed_Width = 1.0e-10f;

// HG^2 = W + ggi + dHG2 + IG / cos^2 + layer2 + (V + U' tan) tan + side2, U' = U + S for other
// peaks and U' = U + dU + S (1 - LorStr)^2 for Thompson-Cox-Hastings peaks, which also have
// HL = dHL + cci + X' tan + Y' / cos with X' = X + LorStr sqrt|S| and Y' = Y + size + dY (HL 0 for
// the others). HG = sqrt(HG^2); a negative HG^2 gives HG = Fixed_Width and HG_fixed, a negative HL
// HL = Fixed_Width and HL_fixed. A split peak's high side has HR^2 = IG / cos^2 + (U + S) tan^2 +
// V tan + W + side2 of its own terms, HR = sqrt(HR^2), or Fixed_Width and HR_fixed for a negative
// HR^2. A fixed width no longer depends on what it is made of: every derivative through it is 0,
// that of the calculated pattern as it is computed. U', X', Y' come with them for the widths'
// derivatives.
struct CW_Widths {
    float HG2 = 0.0f, HG = 0.0f, HL = 0.0f, HR2 = 0.0f, HR = 0.0f;
    float HL_Formed = 0.0f;  // HL as formed, before a negative one is fixed
    bool HG_fixed = false, HL_fixed = false, HR_fixed = false;
    float Up = 0.0f, Xp = 0.0f, Yp = 0.0f;
};

// The order in which the terms are summed: each set-up keeps the order it has always had, so that
// its widths, and the refinements built on them, round as they did.
// - General (the cycles' general and fast pseudo-Voigt paths): as written above, HR^2 as
//   IG / cos^2 + tan ((S + U) tan + V) + W + side2.
// - Fast_Nuclear: HG^2 = U' tan^2 + V tan + W + ggi + dHG2 + IG / cos^2 + layer2, HL = X' tan +
//   cci + dHL + Y' sqrt(1 + tan^2) (no split peaks).
// - Reflection_List (the list's first widths, before any cycle): HG^2 = U' tan^2 + V tan + W + ggi
//   + dHG2 + IG / cos^2 + layer2 for Thompson-Cox-Hastings peaks and V tan + W + IG / cos^2 +
//   U' tan^2 + ggi + dHG2 + layer2 + side2 for the others, HL as General, HR^2 as IG / cos^2 +
//   V tan + W + (U + S) tan^2 + side2.
enum class CW_Width_Order { General, Fast_Nuclear, Reflection_List };

// tan_t, cos2 and cos_t: tan theta, cos^2 theta and cos theta of the reflection.
CW_Widths Calc_CW_Widths(const CW_Width_Terms& t, float tan_t, float cos2, float cos_t,
                         CW_Width_Order order = CW_Width_Order::General);

}  // namespace engine
