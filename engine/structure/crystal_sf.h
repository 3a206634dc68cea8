#pragma once
// The nuclear structure factor and the contract every structure-factor routine of the engine
// follows.
//
// A structure-factor routine takes (pattern ipat, reflection iref, phase iph, Nsym, Nat, the
// atom offset of the phase, Cen, the indices h as reals, s2 = (sin(theta)/lambda)^2) and returns
// in `result` the intensity measure of the reflection, which the caller stores in FF(iref,
// ipat); it writes ASFA, BSFA and FHASEN of the reflection and only adds to DERIV (clearing it
// is the caller's business). The caller chooses the routine by the phase kind Jbt:
//   0                 Calc_Crystal_SF
//   +-1, +-10 (magn.) Calc_Magnetic_SF_Helix (Hel 2), Calc_Magnetic_SF_Basis (Isy -2), else
//                     Calc_Magnetic_SF; the other reflections of +-10 Calc_Crystal_SF
//   +-5               Calc_SF_Jbt5
//   +-6               Calc_SF_Jbt6
//   +-15              Calc_SF_Jbt15
//   +-2, +-3          none: the stored FF is used (profile matching)
//   4                 the rigid-group routine
//
// Atoms: slots 1-3 x, y, z; 4 Biso; 5 Occ; 13-18 the betas of
// exp(-(b11 h1^2 + b22 h2^2 + b33 h3^2 + 2 b12 h1 h2 + 2 b13 h1 h3 + 2 b23 h2 h3)); 19-64 the
// object or SASH parameters (taking part in the derivatives only when N_t > 1). In and Fin,
// when both are set, choose Fin - In + 1 operators: the identity, then In + 1 .. Fin.

#include "numerics/array.h"

namespace engine {

// |F|^2 of a nuclear reflection (the Friedel average, or |F(h)|^2 for integrated data with
// |Irf| = 4 and |iPow| < 2) times the phase's Lattice_Factor_Sq, with its derivatives.
void Calc_Crystal_SF(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                     const quarnel::Vec3& h, float s2, float& result);

// The same without the phase's lattice factors and without SASH form factors; an object's
// imaginary amplitude stands in for the atom's anomalous term.
void Calc_Crystal_SF_Simple(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                            const quarnel::Vec3& h, float s2, float& result);

// A phase of kind 6: atom positions from the amplitudes of symmetry modes, the derivatives by
// positions without a parameter of their own passed on to the amplitudes.
void Calc_SF_Jbt6(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                  const quarnel::Vec3& h, float s2, float& result);

}  // namespace engine
