// Point lists and atom lists in another cell: the points of a list re-expressed in a cell
// given by a transformation and an origin, the orbit numbers of the points of a list under a
// group, and the asymmetric unit of a structure in a new setting of its group or in a related
// group with a larger or smaller cell.
#pragma once

#include <optional>
#include <string_view>

#include "crystal/atom_conventional.h"
#include "crystal/atom_records.h"
#include "geometry/geometry_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Row i of t is the i-th new basis vector in the old basis; o the new origin in old fractional
// coordinates. Every old point and its old-lattice translates inside the new cell go into
// new_list (allocated by the caller) with coordinates in [0, 1), points equal modulo the new
// lattice once, labelled <old label>_<running number> (the old label cut so that the number
// fits 12 characters). Status 0; 1 for a singular t (new_list untouched); 2 when new_list has
// too little room, with the geometry error raised and the points that fit kept.
void Get_Points_In_New_Cell(const Mat3& t, const Vec3& o, const Point_List_Record& old_list,
                            Point_List_Record& new_list, int& status);

// Point_Tag(i) becomes the orbit number of point i under the group (operators up to a lattice
// translation of the group), orbits numbered in the order of their first points.
void Assign_Point_Orbits(const SpaceGroup_Record& group, Point_List_Record& list);

// The asymmetric unit in the new group of a structure given by every position of each atom in
// the conventional cell. Positions transform as x' = P^-1 (x - o), P = matrix with kind "IT"
// or "it" (columns: new basis vectors in the old basis), its transpose otherwise. Each orbit of
// the new group becomes an atom labelled with the old label's stem, then stem + a, b, ...;
// multiplicity and occupancy (multiplicity over the general one) from the new group. With
// debug (whatever its value) the steps go to "similar_debug.lis" on a free unit.
// Failures raise the geometry error and leave new_atoms empty; it never clears the error.
void Change_Setting_SG(const SpaceGroup_Record& new_group, const Atom_Equiv_List& old_atoms,
                       const Mat3& matrix, const Vec3& origin, Atom_List_Record& new_atoms,
                       std::optional<std::string_view> kind = std::nullopt,
                       std::optional<bool> debug = std::nullopt);

}  // namespace quarnel
