#pragma once
// The normalised peak shape of one reflection at one point for every profile code (0 to 13),
// with the logarithmic derivative of the shape that the profile sums turn into derivatives by
// the peak's position and width; the Pearson VII normalisation, the asymmetry functions of the
// Berar-Baldinozzi correction and the derivatives of the triple pseudo-Voigt.
//
// The calling profile sum describes the reflection in Current_Peak and its shape values in
// Shape_Work before each call.

#include <array>

#include "engine/storage/engine_limits.h"
#include "numerics/array.h"

namespace engine {

// The reflection evaluated at the current point.
struct Engine_Current_Peak {
    int Refl_Phase = 1;
    int Asym_Flag = 0;   // -1: the asymmetry correction applies to the reflection
    int Axial_Mode = 0;  // passed to the axial-divergence profile (0: S/L and D/L as given)
    float Delta = 0.0f;  // the point minus the peak position
    float H = 0.0f;      // FWHM (code 11: of the low-angle half)
    float H_Right = 0.0f;
    float DLog = 0.0f;  // -d ln F / dx of the shape F before its division by H, x = (Delta/H)^2
    float W1 = 0.0f, W2 = 0.0f, Sep = 0.0f;  // triple pseudo-Voigt (code 4)
    float SL = 0.0f, DL = 0.0f;              // axial divergence S/L and D/L (codes 7, 12)
    int Asym_Order = 0;  // the quadrature order held with the reflection's window (0: its own)
    float TT_Point = 0.0f, TT_Peak = 0.0f;
    // The part of the peak position below TT_Peak's last place (a position in double precision).
    float TT_Peak_Low = 0.0f;
    // d/dpeak position, d/dH, d/deta, d/dS_L, d/dD_L of the axial-divergence profile
    float Axial_Der1 = 0.0f, Axial_Der2 = 0.0f, Axial_Der3 = 0.0f, Axial_Der4 = 0.0f,
          Axial_Der5 = 0.0f;
    // alpha, beta, H, eta, kappa and d of a time-of-flight peak (codes 9, 10, 13)
    std::array<float, 6> TOF_Shape{};
};

inline Engine_Current_Peak Current_Peak;

// The shape values of the reflection currently treated, per (phase, pattern).
struct Engine_Profile_Work {
    // eta of the pseudo-Voigt codes (code 11: the low-angle half), or m of code 6
    quarnel::Array<float, 2> Shape_Cur{NPHT, NPATT};
    quarnel::Array<float, 2> Shape_Right{NPHT, NPATT};  // eta of the high-angle half (code 11)
    // Pearson VII: w = sqrt(2^(1/m) - 1), ln2 2^(1/m)/(2 w^2), 4 ln2 2^(1/m)/m, 4 m w^2, 4 w^2,
    // the normalisation C(m) and d ln C/dm
    quarnel::Array<float, 2> PVII_W{NPHT, NPATT};
    quarnel::Array<float, 2> PVII_K1{NPHT, NPATT};
    quarnel::Array<float, 2> PVII_K2{NPHT, NPATT};
    quarnel::Array<float, 2> PVII_A{NPHT, NPATT};
    quarnel::Array<float, 2> PVII_B{NPHT, NPATT};
    quarnel::Array<float, 2> PVII_C{NPHT, NPATT};
    quarnel::Array<float, 2> PVII_DlnC{NPHT, NPATT};
};

inline Engine_Profile_Work Shape_Work;

// The normalised shape at x = (Delta/H)^2 (code 11: with the width of the half Delta lies in)
// for profile code `code` of pattern n; ref is the peak position, the column parameter of the
// numerical profile (code 8). Sets Current_Peak.DLog (and the axial-divergence derivatives of
// codes 7 and 12). A code outside 0 .. 13 stops the run.
float Calc_Profile_Function(int n, int code, float x, float ref);

// The numerical profile's change dF/dref with its column parameter at u = Delta/H (F the
// unnormalised value, Omega = F/H): 0 with one column or outside the tabulated abscissae. Where
// the columns follow the peak position, the position's derivative carries it.
float Numerical_Profile_Column_Slope(float u, float ref);

// Derivatives of the unnormalised triple pseudo-Voigt (code 4) before its division by H: mode 1
// by eta, 2 by W1, 3 by W2, 4 by Sep; other modes leave `value` as it is.
void Calc_Triple_PV_Deriv(int n, int mode, float& value);

// Fa = 2 z exp(-z^2) and Fb = Fa (4 z^2 - 3).
void Calc_Asym_Functions(float z, float& Fa, float& Fb);

// The Pearson VII coefficients of Shape_Work at (Current_Peak.Refl_Phase, n) from
// m = Shape_Cur there. An exponent below 0.6 stops the run.
void Get_PearsonVII_Norm(int n);

// R(m) = Gamma(m)/Gamma(m - 1/2) at the nodes m = 0.60, 0.62, ..., 1.62 (six decimals), and
// the published table of its derivative. Get_PearsonVII_Norm takes R and dR/dm from the Gamma
// and digamma functions, which agree with both tables at the nodes.
inline constexpr int PVII_Nodes = 52;
const std::array<float, PVII_Nodes>& PVII_Ratio_Table();
const std::array<float, PVII_Nodes>& PVII_Ratio_Deriv_Table();

}  // namespace engine
