// Symmetry module: orbits of a position in a space group, its site multiplicity and occupancy
// factor, its site-symmetry group (stabiliser), and the split of an orbit under a subgroup.
//
// All routines work on a record whose Operators hold every operator of the conventional cell,
// centring copies included. The image of a point under an operator is computed as
// Apply_Operator does and, for orbits, reduced into the cell; two points are the same position
// when their difference is a lattice translation (Test_Lattice_Vector). For a Z lattice the
// test uses the module's current lattice, so the group's own lattice must be the one set up
// last. Operator numbers are positions in the record's Operators list (1 the identity).
//
// Output arrays that are too small for the record's Multiplicity are enlarged (their contents
// are then lost); larger ones are used as they are.
#pragma once

#include <optional>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// The number of positions equivalent to X in the conventional cell (its Wyckoff multiplicity):
// the distinct images modulo the group's lattice, times Num_Lattice_Points. Positions count as
// one within 0.001; Math_Tolerance is set to that during the call and reset to its default
// (1.0e-5) afterwards, whatever it was before.
int Calc_Site_Multiplicity(const Vec3& X, const SpaceGroup_Record& Spg);

// Calc_Site_Multiplicity divided by the group's Multiplicity: 1 for a general position, 1/2 on
// a two-fold axis, and so on; 0 for a record without operators.
float Calc_Site_Occupancy_Factor(const Vec3& X, const SpaceGroup_Record& Spg);

// The orbit of X: Orbit(1) is X as given, the others the images reduced into [0, 1), in the
// order of the operators that first produced them; Op_Index(k) the number of that operator.
// With Drop_Centring present (its value unread) positions related by a centring translation
// count as one; otherwise every position of the conventional cell is listed. With Shift_Origin
// present (value unread) every component of 0.5 or more, in every point, has 1 subtracted once.
// Uses the current Math_Tolerance.
void Generate_Orbit(const Vec3& X, const SpaceGroup_Record& Spg, int& Mult, Array<Vec3, 1>& Orbit,
                    Array<int, 1>* Op_Index = nullptr,
                    std::optional<bool> Drop_Centring = std::nullopt,
                    std::optional<bool> Shift_Origin = std::nullopt);

// The operators that map X onto itself up to a lattice translation with components -1, 0 or 1
// (within 0.0004 as the sum of the absolute differences): Order of them, the identity first in
// Stab_Ops(1), and in Stab_Latt(k) the translation to add to operator Stab_Ops(k). Ordered by
// translation, (-1,-1,-1) to (1,1,1) with the last component fastest, then by operator number.
// Both arrays are cleared over their whole size first.
void Find_Site_Stabilizer(const Vec3& X, const SpaceGroup_Record& Spg, int& Order,
                          Array<int, 1>& Stab_Ops, Array<Vec3, 1>& Stab_Latt);

// The orbit of X (positions related by a centring translation counted once, unless
// Keep_Centring is present, its value unread) and, in Sub_Orbit(k), the number 1, 2, ... of the
// sub-orbit of point k under the subgroup whose operator numbers are listed in Sub_Ops (ended by
// a 0 or after Multiplicity entries; numbers outside 1 to Multiplicity are passed over). The
// identity should be among them; sub-orbits are numbered in the order of their first points.
void Split_Orbit_Subgroup(const Vec3& X, const SpaceGroup_Record& Spg, const Array<int, 1>& Sub_Ops,
                          int& Mult, Array<Vec3, 1>& Orbit, Array<int, 1>& Sub_Orbit,
                          std::optional<bool> Keep_Centring = std::nullopt);

}  // namespace quarnel
