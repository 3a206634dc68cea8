#pragma once
// The slots of the atom tables (`Atom_Arrays.xl`, `xl_Code`, `xl_Number`), named as the
// columns of the control file's atom records name them. Slots 1 to 5 and the betas mean the
// same in every phase; what slots 6 to 15 and the slots from 19 on hold depends on the kind of
// the phase (its Jbt, Isy and Hel) and of the atom (its N_t and type), so each meaning has its
// names in a namespace of its own, with the same numbers.

#include "engine/storage/engine_limits.h"

namespace engine {

// Every phase: the position, the isotropic displacement, the occupancy and the six betas.
namespace atom_slot {
inline constexpr int X = 1, Y = 2, Z = 3, Biso = 4, Occ = 5;
inline constexpr int B11 = 13, B22 = 14, B33 = 15, B12 = 16, B13 = 17, B23 = 18;
inline constexpr int Beta_Count = 6;
inline constexpr int P6 = 6;  // first slot of the phase's own meanings (P6 .. P15)
}  // namespace atom_slot

// Form-factor parameter k (FF1 on, from slot 19) of a form-factor object or a spin-density
// model; also the first of the parameters of a magnetic form factor.
inline constexpr int Form_Factor_Count = NAT_P - 18;
constexpr int Form_Factor_Slot(int k) {
    return 18 + k;
}

// Magnetic moments along the cell axes (|Jbt| 1, 10 and the moment lines of 15): real and
// imaginary components and the magnetic phase.
namespace moment_slot {
inline constexpr int Rx = 6, Ry = 7, Rz = 8, Ix = 9, Iy = 10, Iz = 11, MagPh = 12;
}  // namespace moment_slot

// Spherical moments (Jbt -1, -10): modulus, phi and theta of the real and imaginary parts.
namespace spherical_slot {
inline constexpr int Rm = 6, Rphi = 7, Rtheta = 8, Im = 9, Iphi = 10, Itheta = 11, MagPh = 12;
}  // namespace spherical_slot

// Helices (Hel 2): the moduli of the real and imaginary parts, the angles chi, phi, theta.
namespace helix_slot {
inline constexpr int Mr = 6, Mi = 7, Chi = 8, Phi = 9, Theta = 10, MagPh = 12;
}  // namespace helix_slot

// Cones and user-defined moments (|Jbt| 5): the moment, its phi, its phase and the cone angles.
namespace cone_slot {
inline constexpr int Mom = 6, Phic = 7, MagPh = 8, PhCon = 9, ThCon = 10;
inline constexpr int Last = 15;  // P6 .. P15 are listed
}  // namespace cone_slot

// Basis functions (Isy -2): coefficients C1 .. C9 and the magnetic phase.
namespace basis_slot {
inline constexpr int MagPh = 12;
inline constexpr int Coefficient_Count = 9;
// Coefficient Ck, k = 1 .. 9: C1 .. C6 in slots 6 .. 11, C7 .. C9 in 13 .. 15.
constexpr int Coefficient_Slot(int k) {
    return k <= 6 ? 5 + k : 6 + k;
}
inline constexpr int Last = 15;
}  // namespace basis_slot

// Rigid bodies (|Jbt| 4): P6 (the atom's N_t as a real), THETA and PHI of the group's origin,
// the internal coordinates of a member (r, theta, phi; x, y, z; or rho, phi, z by the group's
// KIND), the origin X0, Y0, Z0, its CHI and P16 (the connectivity or SAT column).
namespace rigid_slot {
inline constexpr int P6 = 6, Theta = 7, Phi = 8;
inline constexpr int Coord1 = 9, Coord2 = 10, Coord3 = 11;
inline constexpr int X0 = 12, Y0 = 13, Z0 = 14, Chi = 15, P16 = 16;
}  // namespace rigid_slot

// Modulated phases (|Jbt| 15): the seven values of wave k (1 .. Max_Atom_Waves) of an atom,
// Rx Ry Rz Ix Iy Iz MagPh, from slot 19 on.
namespace wave_slot {
inline constexpr int Values = 7;
inline constexpr int Max_Waves = (NAT_P - 18) / Values;
// Value c (1 .. 7) of wave k.
constexpr int Wave_Slot(int k, int c) {
    return 18 + Values * (k - 1) + c;
}
}  // namespace wave_slot

// SASH scatterers: the radius of the shell, the population P20 and coefficient k (1 on) of the
// symmetry-adapted harmonics.
namespace sash_slot {
inline constexpr int Radius = 19, P20 = 20;
constexpr int Coefficient_Slot(int k) {
    return 20 + k;
}
}  // namespace sash_slot

// Spin-density models. The orbitals (types DIPO, QUAD, HXAP of l = 1, 2, 3, and the sp hybrid
// DISP with its four coefficients): the occupancy, then coefficient A of term k (0 .. 2l, or 0 ..
// 3) each followed, from the second on, by its phase Phi, then the effective charge Zeff (Zeff(p)
// and Zeff(s) of DISP).
namespace density_slot {
inline constexpr int Occ = 19;
constexpr int Coefficient_Slot(int k) {
    return k == 0 ? 20 : 21 + 2 * (k - 1);
}
constexpr int Phase_Slot(int k) {
    return 22 + 2 * (k - 1);
}
// Zeff after `count` coefficients.
constexpr int Zeff_Slot(int count) {
    return 21 + 2 * (count - 1);
}
inline constexpr int Zeff_p = 27, Zeff_s = 28;
// Multipoles (MULT): the populations and Slater exponents of the two monopoles, A(00+) Zed(s1)
// B(00+) Zed(s2), then for l = 1 .. 4 the 2l + 1 populations A(lm) from m = -l (from A1, A2, A3,
// A4) and after them the exponent Zed(l).
inline constexpr int A00 = 19, Zed_s1 = 20, B00 = 21, Zed_s2 = 22;
inline constexpr int A1 = 23, Zed1 = 26, A2 = 27, Zed2 = 32, A3 = 33, Zed3 = 40, A4 = 41, Zed4 = 50;
}  // namespace density_slot

}  // namespace engine
