#pragma once
// Object form factors: an atom whose Typ is an object key scatters as a whole particle (a
// spherical shell "SPHS", a sphere "SPHE", an anomalous scatterer "ANOM", an ellipsoid of
// revolution with three shells "ELLI", a hollow cylinder "CYLI" or two parallelepipeds "PARA").
// The object parameters are the atom's slots 19 to 31, FF1 to FF13 (FFn in slot 18 + n).
//
// The oriented shapes (ELLI, CYLI, PARA) keep their orientation and parameters for one cycle:
// the first call of a cycle for an object caches them and lists the object on unit 7.

#include <array>
#include <string_view>

#include "numerics/array.h"

namespace engine {

// Objects of the atom numbering that can carry an oriented shape.
constexpr int Max_Oriented_Objects = 100;

// Derivatives of a form factor by atom slot: entry k belongs to slot k (entry 0 unused).
using Slot_Derivs = std::array<float, 65>;

// G = Gr + i Gi of atom iat (whose species number in the pattern is `species`, negative) at the
// rotated indices hp; the derivatives by atom slot go to dGr and dGi when both are given and
// derivatives are wanted (each given array is cleared first).
void Set_Object_Form_Factors(int ipat, int iph, int species, int iat, float s2,
                             const quarnel::Vec3& hp, float& Gr, float& Gi,
                             Slot_Derivs* dGr = nullptr, Slot_Derivs* dGi = nullptr);

// The parameters an oriented shape reads: FF1 .. FF13 at index 1 .. 13.
using Shape_Parameters = std::array<float, 14>;

// The shape kernel: Gr of the shape `typ` at scattering vector length Q and direction (theta,
// phi) in the object's frame; with a non-zero derivative flag d(1..12) (index 0 unused) holds
// the derivatives by FF8, FF9, FF10 (through theta and phi, given their derivatives by the
// three angles in dtheta and dphi), FF1 .. FF6 and FF11 .. FF13.
void Calc_Shape_Form_Factor(std::string_view typ, const Shape_Parameters& ff, float Q, float theta,
                            float phi, const std::array<float, 3>& dtheta,
                            const std::array<float, 3>& dphi, int derivative_flag, float& Gr,
                            std::array<float, 13>& d);

// One parallelepiped of half-edges a, b, c: the amplitude and its derivatives by a, b, c, theta
// and phi (in that order).
void Calc_Box_Form_Factor(float a, float b, float c, float Q, float theta, float phi, float& F,
                          std::array<float, 5>& dF);

// One ellipsoidal shell of radius R and axial ratio E: Phi and its derivatives by R, E and theta
// (the derivatives only with a non-zero flag).
void Calc_Ellipsoid_Factor(float R, float Q, float E, float theta, int derivative_flag, float& Phi,
                           float& dPhi_dR, float& dPhi_dE, float& dPhi_dtheta);

// Sets up (caches the orientation and parameters of) oriented object iat for the current cycle
// and lists it; stops the run beyond Max_Oriented_Objects.
void List_Object_Setup(int iat);

// The listing header is written once per run; the run set-up may clear it for a new run.
inline bool Object_Header_Written = false;

}  // namespace engine
