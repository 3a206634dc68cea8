#pragma once
// Fast structure factor of a crystal phase: the squared structure factor of one reflection and
// its derivatives by the atoms' positions, displacement parameters and occupancies, for X-rays,
// neutrons and electrons, with anisotropic displacements and anomalous scattering, from the
// engine's atom arrays, the phase's operators and the pattern's scattering-factor tables. It runs
// once per reflection and cycle.

namespace engine {

// Reflection ir of pattern n, phase `phase`: the first nops operators, natoms atoms after the
// first `offset` of the job, the centric code (1: acentric, the sine sums are formed), real
// indices h, k, l and s2 = (sin(theta)/lambda)^2. F2 receives |F|^2 times the phase's
// multiplicity factor; ASFA and BSFA of the reflection receive the calculated parts (or, for Irf
// 3 and -4, add to them), FHASEN the phase when the pattern's Fou asks, and the derivative terms
// are added to DERIV.
void Calc_Crystal_SF_Fast(int n, int ir, int phase, int nops, int natoms, int offset, int icen,
                          float h, float k, float l, float s2, float& F2);

}  // namespace engine
