// Plain distance listings: distances and angles around every atom under the reduced operators
// and centring translations of the space group (filling the coordination arrays), distances
// with the operator of every image, and the distances of a structure expanded to the whole
// cell with its neighbouring matrix.
#pragma once

#include <optional>
#include <string>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Fills Coordination_Arrays (operator numbers among the operators of the group's first
// centring block; translations with the centring vector) and,
// with a unit above 0, lists the distances and, when dangl > 0.001, the angles around every
// atom. Clears the geometry error on entry; more neighbours than slots raise " => Too many
// distances around atom: " with the label and end the call, that atom holding none.
void Print_Distances_Angles(float dmax, float dangl, const Cell_Type& cell,
                            const SpaceGroup_Record& space_group, const Atom_List_Record& atoms,
                            std::optional<int> unit = std::nullopt);

// Lists on unit the distances from every atom to all images of all atoms within dmax, with
// the number of the operator (of the group's first centring block) that produced each image.
// Fills nothing, reports nothing.
void Print_Distances_Operators(int unit, float dmax, const Cell_Type& cell,
                               const SpaceGroup_Record& space_group, const Atom_List_Record& atoms);

// The atoms of a structure expanded to the whole cell, with their neighbour tables and the
// distinct distances keyed by species pair. Slots is the first extent of the neighbour arrays.
struct P1_Atom_Set_Record {
    int P1_Atom_Count = 0;
    Array<std::string, 1> P1_Label;  // texts of 20 characters
    Array<Vec3, 1> P1_Position;      // fractional coordinates
    Array<int, 1> P1_Neighbour_Count;
    Array<int, 2> P1_Neighbour_Atom;           // (slots, atoms)
    Array<float, 2> P1_Neighbour_Distance;     // (slots, atoms)
    Array<float, 3> P1_Neighbour_Translation;  // (3, slots, atoms)
    int P1_Distance_Count = 0;
    Array<float, 1> P1_Distance;             // atoms x slots entries
    Array<std::string, 1> P1_Distance_Pair;  // keys of Make_Label_Pair
};

// Sets the atom count to n x m and allocates each array not yet allocated: n x m atoms, and
// max(n x m, nint(0.74048 (dmax / 1.1)^3)) neighbour slots per atom. An array already
// allocated keeps its size. A size that cannot be held raises the geometry error.
void Allocate_P1_Atom_Set(int n, int m, float dmax, P1_Atom_Set_Record& set);

// Fills the neighbour tables and the distinct distances of the set, the group giving only its
// centring translations; with a unit above 0, lists the distances and the neighbouring matrix.
// Clears the geometry error on entry; more neighbours than 3 nint(0.74048 (dmax / 1.1)^3), or
// than the set's slots, raise "Too many connected atoms! in sub. P1_dist" and end the call.
void P1_dist(float dmax, const Cell_Type& cell, const SpaceGroup_Record& group,
             P1_Atom_Set_Record& set, std::optional<int> unit = std::nullopt);

}  // namespace quarnel
