// Distances and angles with standard deviations: the neighbours of every atom under the full
// symmetry of the space group, each distance with the standard deviation propagated from those
// of the cell parameters and the atomic coordinates, written as a listing, as lines of a
// restraints file for control files and as the CIF geometry loops.
#pragma once

#include <optional>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// The default name of the restraints file.
inline constexpr std::string_view Default_Restraints_File = "QRNL_Restraints.tpcr";

// Fills Coordination_Arrays completely (standard deviations and operator numbers included)
// and writes, for each unit given: the distances and, when dangl > 0.001, the angles around
// every atom (listing unit, when above 0); the restraints file, opened on the restraints unit
// under the given name or Default_Restraints_File and closed at the end; the CIF unit-cell,
// symmetry and geometry block on the CIF unit, which the caller opened and closes. Restraint
// and CIF lines carry whole atom labels; every distinct line is kept, however many.
//
// Clears the geometry error on entry. More neighbours than slots raise " => Too many distances
// around atom: " with the atom's listing label and end the call without closing lists; a
// restraints file that cannot be opened raises an error naming it, the other outputs going on.
void Print_Distances_Restraints(float dmax, float dangl, const Cell_Type& cell,
                                const SpaceGroup_Record& space_group, const Atom_List_Record& atoms,
                                std::optional<int> listing_unit = std::nullopt,
                                std::optional<int> restraints_unit = std::nullopt,
                                std::optional<int> cif_unit = std::nullopt,
                                std::optional<std::string_view> restraints_file = std::nullopt);

// The distance from x0 to x1 (fractional) and its standard deviation from those of the cell
// and of the two positions (s0, s1), taken as independent. derivatives holds the derivatives
// of the cell's Cr_Orth_cel (Calc_Orth_Matrix_Derivatives in the cell's own frame).
void Calc_Distance_Sigma(const Cell_Type& cell, const Array<float, 3>& derivatives, const Vec3& x0,
                         const Vec3& x1, const Vec3& s0, const Vec3& s1, float& d, float& sigma);

// The standard deviation in degrees of the angle at apex between the directions to e1 and e2
// (fractional positions), propagated to first order from the cell's standard deviations and
// those of the three positions, taken as independent; 0 when the three points are collinear.
float Calc_Angle_Sigma(const Cell_Type& cell, const Array<float, 3>& derivatives, const Vec3& apex,
                       const Vec3& e1, const Vec3& e2, const Vec3& s_apex, const Vec3& s1,
                       const Vec3& s2);

}  // namespace quarnel
