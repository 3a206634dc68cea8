#pragma once
// Commensurately modulated crystal structures (phases of kind 15): every atom may carry up to
// six displacement waves, wave w in slots 19 + 7 (w - 1) .. 25 + 7 (w - 1) (cosine amplitudes
// Rx, Ry, Rz and sine amplitudes Ix, Iy, Iz in angstrom along a, b, c, then its phase MagPh in
// cycles), tied to the propagation vector Dvek and displacement-matrix set Dep of the wave. The
// structure factor is summed explicitly over the cells of the commensurate enlarged cell.

#include <array>

#include "numerics/array.h"

namespace engine {

// The integer multipliers of the enlarged cell along a, b, c from the first nk propagation
// vectors of phase iph: per axis the least common multiple of the denominators of the vectors'
// components (1 for integral components and for vectors that carry magnetic atoms).
void Calc_Supercell_From_K(int iph, int nk, std::array<int, 3>& M);

// The modulation displacement (fractional components) of atom iat transformed by operator g in
// cell (p, q, r) of the enlarged cell.
void Calc_Modulation_Displacement(quarnel::Vec3& u, int iph, int iat, int g, int p, int q, int r);

// The nuclear structure-factor value of a reflection of a phase of kind 15: the Friedel
// average, or |F(h)|^2 for integrated data with |Irf| = 4 and |iPow| < 2, normalised by the
// cells of the enlarged cell (no lattice factor).
void Calc_SF_Jbt15(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                   const quarnel::Vec3& h, float s2, float& result);

}  // namespace engine
