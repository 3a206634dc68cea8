// Axial-divergence asymmetry of constant-wavelength peaks: a pseudo-Voigt convoluted with the
// axial-divergence weight function of Finger, Cox and Jephcoat, by Gauss-Legendre quadrature over
// the angles the divergence spreads a reflection into, with the derivatives of the profile with
// respect to the peak position, the width, the mixing and the two asymmetry arguments.
//
// Angles are degrees of 2theta, widths FWHM in degrees, all single precision but for the
// degree-to-radian conversions and the cosine of the quadrature angles. The module keeps the
// geometries of the last reflections it was called for, so the calls for the points of one
// reflection share one set-up, also when the points take several overlapping reflections in
// turn; that makes the profile function non-reentrant.
#pragma once

#include <array>
#include <cstdint>

#include "numerics/array.h"

namespace engine {

inline constexpr int Axial_Order_Count = 14;
inline constexpr int Axial_Table_Size = 1883;
inline constexpr int Axial_Max_Order = 1000;
// The quadrature angles are summed this many at a time; the angle arrays are padded to a
// multiple of it, and hold Axial_Node_Capacity angles.
inline constexpr int Axial_Lanes = 16;
inline constexpr int Axial_Node_Capacity =
    (Axial_Max_Order + Axial_Lanes - 1) / Axial_Lanes * Axial_Lanes;

inline constexpr quarnel::Vec<int, Axial_Order_Count> Axial_Orders{
    {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000}};
inline constexpr quarnel::Vec<int, Axial_Order_Count> Axial_Order_Start{
    {0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383}};

// The positive abscissas of each Gauss-Legendre rule on [-1, 1] in ascending order, and their
// weights: order i at positions Axial_Order_Start(i) + 1 .. Axial_Order_Start(i) + N(i) / 2.
struct Axial_Asym_Table_Block {
    quarnel::Vec<float, Axial_Table_Size> Abscissas{};
    quarnel::Vec<float, Axial_Table_Size> Weights{};
};
inline Axial_Asym_Table_Block Axial_Asym_Tables;
inline bool Axial_Tables_Ready = false;

// The geometry of one reflection's set-up. Beside the values that define it, the quadrature angles
// and their weights are kept: they depend on the geometry alone, so the calls for the points of one
// reflection only evaluate the pseudo-Voigt at each angle. The derivatives by the peak position
// and the two asymmetry ratios are those of the quadrature sum itself: each angle carries the
// derivatives of its weight and of its own position by x0, S and D.
struct Axial_Asym_State_Block {
    float X0 = 0.0f, Asym1 = 0.0f, Asym2 = 0.0f;
    float S = 0.0f, D = 0.0f, A_Plus = 0.0f;
    float Cos_Peak = 0.0f;
    float Einfl_Deg = 0.0f, Emin_Deg = 0.0f;
    int Order = 0, Half_Order = 0, Table_Start = 0;
    // False until the first set-up.
    bool Valid = false;
    // Set when D = 0: nothing asymmetric to integrate, the profile is the symmetric one.
    bool Symmetric = false;
    // The convention the arguments were read in (combined also when asym2 < 1.0e-6).
    bool Combined = false;
    // Per quadrature angle (both signs of each abscissa, N in all): the angle's distance from the
    // peak in degrees (x - angle is formed as (x - x0) - distance, which keeps its digits), the
    // weight w g, the derivatives of w g by x0, S and D, and w g times the derivatives of the
    // angle by x0, S and D; and the sums over the angles of the weights and their derivatives.
    // Node_Count includes the padding of zero weights up to a multiple of Axial_Lanes.
    int Node_Count = 0;
    float Weight_Sum = 0.0f;
    std::array<float, 3> Weight_Sum_Deriv{};
    std::array<float, Axial_Node_Capacity> Node_Offset{};
    std::array<float, Axial_Node_Capacity> Node_Weight{};
    std::array<std::array<float, Axial_Node_Capacity>, 3> Node_Weight_Deriv{};
    std::array<std::array<float, Axial_Node_Capacity>, 3> Node_Shift{};
};

// The saved geometries: a call whose peak position and asymmetry arguments (and convention) are
// those of a saved one, exactly, uses it; otherwise the least recently used slot of the set its
// position falls in is set up afresh. Results do not depend on the cache, only the cost does; the
// slots let the overlapping reflections of a point keep their set-ups while the cycle walks the
// points, where many reflections overlap too (the slots of one set are as many as the reflections
// of a point that fall into it).
inline constexpr int Axial_Geometry_Sets = 64, Axial_Geometry_Ways = 4;
inline constexpr int Axial_Geometry_Slots = Axial_Geometry_Sets * Axial_Geometry_Ways;
struct Axial_Geometry_Key {
    float X0 = 0.0f, Asym1 = 0.0f, Asym2 = 0.0f;
    int Order = 0;  // the order asked for (0: the geometry's own)
    bool Combined = false, Valid = false;
    std::uint32_t Used = 0;  // when the slot was last used
};
struct Axial_Asym_Cache_Block {
    std::array<Axial_Asym_State_Block, Axial_Geometry_Slots> Slot{};
    // The keys of the slots side by side, for the search (the slots are large); the ways of set
    // s are the slots s * Axial_Geometry_Ways onwards.
    std::array<Axial_Geometry_Key, Axial_Geometry_Slots> Key{};
    int Current = 0;  // the slot of the last call
    std::uint32_t Clock = 0;
};
inline Axial_Asym_Cache_Block Axial_Asym_Cache;

// The geometry of the last call.
inline const Axial_Asym_State_Block& Axial_Asym_State() {
    return Axial_Asym_Cache.Slot[Axial_Asym_Cache.Current];
}

// Fills both tables and sets Axial_Tables_Ready.
void Init_Axial_Asym_Tables();

// The quadrature order that the geometry of a peak at x0 takes by its angular extent: the smallest
// of Axial_Orders not below 1000 (x0 - Emin), at most the largest; 0 for a peak without axial
// divergence (D = 0). The profile sums hold the order a reflection had when its peak window was
// made, so that the profile of a reflection is a smooth function of its position and asymmetry
// between two makings of the windows, not one that jumps where its extent crosses an order.
int Axial_Asym_Order(float x0, float asym1, float asym2, bool combined);

// The profile at the point x of a peak at x0, normalised to unit area in degrees, and its
// derivatives. With use_asym false it is the symmetric pseudo-Voigt and both asymmetry
// derivatives are 0. In the plain convention asym1 is S and asym2 D; in the combined one (or
// when asym2 < 1.0e-6) they are S + D and D - S. The tables must have been filled. `x0_low` is the
// part of the peak position below x0's last place (the position x0 + x0_low of a calculation in
// double precision): x - x0 is formed as (x - x0) - x0_low, which keeps its digits; the geometry
// is that of x0. `order` > 0 takes that quadrature order (the one held with the reflection's
// window) in place of the geometry's own.
void Calc_Axial_Asym_Profile(float eta, float H, float asym1, float asym2, float x, float x0,
                             float& dP_dx0, float& dP_dH, float& dP_deta, float& dP_dasym1,
                             float& dP_dasym2, float& P, bool use_asym, bool combined,
                             float x0_low = 0.0f, int order = 0);

// Several peaks at one point, each with its own mixing, width, asymmetry arguments, position and
// flags (use_asym and combined as above; Combined may be null for the plain convention
// throughout): the results of Calc_Axial_Asym_Profile for each, bit for bit, in the output
// arrays. The symmetric evaluations are made side by side, which makes a batch much cheaper
// than a call per peak; the geometries are those of the single call and share its cache. The
// arrays have room for Batch_Room(Count) entries: the last block of lanes is taken whole, its
// spare lanes read (and made harmless) and their outputs overwritten. With Window2 > 0 a peak
// with (x - x0)^2 > Window2 H^2 has all six outputs 0 and costs no quadrature; so a caller may
// point the inputs into its arrays of reflections at the first that covers the point.
inline constexpr int Batch_Lanes = Axial_Lanes;
inline constexpr int Batch_Room(int count) {
    return (count + Batch_Lanes - 1) / Batch_Lanes * Batch_Lanes;
}
struct Axial_Asym_Peaks {
    int Count = 0;
    float Window2 = 0.0f;
    const float* Eta = nullptr;
    const float* H = nullptr;
    const float* Asym1 = nullptr;
    const float* Asym2 = nullptr;
    const float* X0 = nullptr;
    const float* X0_Low = nullptr;  // where given, the low parts of the positions (x0_low above)
    const bool* Use_Asym = nullptr;
    const bool* Combined = nullptr;
    const int* Order = nullptr;  // where given, the orders held (`order` above)
    float* P = nullptr;
    float* dP_dx0 = nullptr;
    float* dP_dH = nullptr;
    float* dP_deta = nullptr;
    float* dP_dasym1 = nullptr;
    float* dP_dasym2 = nullptr;
};
void Calc_Axial_Asym_Profiles(float x, const Axial_Asym_Peaks& peaks);

// The unit-area Gaussian, Lorentzian and pseudo-Voigt of FWHM H centred at `centre`, with their
// derivatives by the centre and by H (and the pseudo-Voigt's by eta, L - G). The Gaussian is 0
// beyond six FWHM, and where it is below exp(-50) of its height (beyond 4.25 FWHM); the
// Lorentzian is never cut.
void Calc_Gaussian_Derivs(float x, float centre, float H, float& G, float& dG_dcentre,
                          float& dG_dH);
void Calc_Lorentzian_Derivs(float x, float centre, float H, float& L, float& dL_dcentre,
                            float& dL_dH);
void Calc_PV_Derivs(float x, float centre, float eta, float H, float& V, float& dV_dcentre,
                    float& dV_dH, float& dV_deta);

// The closed-form integrals of the weight function: D at the angle phi for the peak angle
// `peak`, E at phi (both in radians).
float Calc_Axial_D_Integral(float phi, float peak);
float Calc_Axial_E_Integral(float phi);

}  // namespace engine
