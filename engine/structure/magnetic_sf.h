#pragma once
// The magnetic structure factor of phases whose moments are given atom by atom (kinds +-1, the
// magnetic reflections of +-10, the magnetic part of +-15): the real and imaginary moment of
// each atom, as components along the cell axes (Jbt > 0: slots 6-11 Rx Ry Rz Ix Iy Iz) or as
// modulus and spherical angles in degrees (Jbt < 0: Rm Rphi Rtheta Im Iphi Itheta), with its
// magnetic phase (slot 12, cycles); each operator paired, in the atom's magnetic set Mag, with a
// moment rotation and a phase. The result is Lattice_Factor_Sq |F_perp|^2; n F goes to Mhv.
//
// The first call of a phase in a cycle (Phase_Prepared_Flag 0) prepares the moments of all its
// atoms for the cycle and removes the integer part of the refined magnetic phases.

#include "engine/structure/magnetic_common.h"
#include "numerics/array.h"

namespace engine {

void Calc_Magnetic_SF(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                      const quarnel::Vec3& h, float s2, float& result,
                      const Magnetic_SF_Options& opt = {});

// The fast form of the annealing and the single-crystal simulation: the magnetic form factor of
// atom j (from 0) at entry (top - iref) Nat + j (from 0) of the second column of VAR, no
// derivatives; the propagation vector is IHKL of the reflection.
void Calc_Moment_SF_SA(int ipat, int top, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                       const quarnel::Vec3& h, float s2, float& result,
                       const Magnetic_SF_Options& opt = {});

// Listing (unit 7) of the moments of a phase given by modulus and angles as components along the
// cell axes, with each atom's magnetic phase: the cell of pattern ipat.
void Write_Moment_Fourier_Coeffs(int ipat, int iph, int offset);

}  // namespace engine
