#pragma once
// Magnetic structure factors of the other magnetic descriptions:
// - basis functions of irreducible representations (Isy = -2): the moment of an atom under
//   operator g is the sum over the basis functions of its coefficient C1..C9 (slots 6-11 and
//   13-15) times the basis vector of g in the atom's representation;
// - helices and cones (Hel = 2): a real amplitude Mr_ (slot 6) and an imaginary amplitude Mi_
//   (slot 7) along two perpendicular unit vectors turned by HChi_, HPhi_, HThet_ (slots 8-10);
// - the conical structures of kind 5, written out atom by atom without symmetry: Mom (slot 6)
//   on a cone of semi-angle Phic (slot 7) around the phase's axis (slots 9 and 10 of its first
//   atom), with the magnetic phase Phase (slot 8).

#include <array>
#include <complex>

#include "engine/structure/magnetic_common.h"
#include "numerics/array.h"

namespace engine {

void Calc_Magnetic_SF_Basis(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                            const quarnel::Vec3& h, float s2, float& result,
                            const Magnetic_SF_Options& opt = {});

// The fast form of Calc_Magnetic_SF_Basis for the annealing and the simulation (form factors
// from VAR as for Calc_Moment_SF_SA, no derivatives).
void Calc_Magnetic_SF_SA(int ipat, int top, int iref, int iph, int Nsym, int Nat, int offset,
                         int Cen, const quarnel::Vec3& h, float s2, float& result,
                         const Magnetic_SF_Options& opt = {});

// With `interaction` given it receives the magnetic interaction vector n F - e (e . n F).
void Calc_Magnetic_SF_Helix(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                            const quarnel::Vec3& h, float s2, float& result,
                            const Magnetic_SF_Options& opt = {},
                            std::array<std::complex<float>, 3>* interaction = nullptr);

// H: the integer indices without the propagation vector; h: with it. Expects Nsym = 0 and
// Cen = 1, and says so in the listing once per cycle when the phase differs.
void Calc_SF_Jbt5(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                  const quarnel::IVec3& H, const quarnel::Vec3& h, float s2, float& result,
                  std::optional<int> kvector = std::nullopt);

}  // namespace engine
