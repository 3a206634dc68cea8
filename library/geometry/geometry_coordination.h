// The coordination arrays: for every atom of one atom list, its neighbours within a maximum
// distance under the full symmetry of the space group, with the distance, the atom that the
// neighbour is an image of, the operator and the lattice translation that produce it. Filled
// completely, or refilled after one atom moved; read by the bond-valence sums and costs.
#pragma once

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

struct Coordination_Record {
    int Atom_Count = 0;                        // atoms the arrays were sized for; 0 when released
    int Max_Coordination = 0;                  // neighbour slots per atom; 0 when released
    Array<int, 1> Neighbour_Count;             // (Atom_Count)
    Array<int, 2> Neighbour_Atom;              // (Max_Coordination, Atom_Count)
    Array<int, 2> Neighbour_Operator;          // (Max_Coordination, Atom_Count)
    Array<float, 2> Neighbour_Distance;        // (Max_Coordination, Atom_Count), angstrom
    Array<float, 2> Neighbour_Distance_Sigma;  // written by Print_Distances_Restraints only
    Array<float, 3> Neighbour_Translation;     // (3, Max_Coordination, Atom_Count)
};

inline Coordination_Record Coordination_Arrays;

// Sizes the record for the atoms of the list: max(n x multiplicity, int((dmax / 0.4)^3))
// slots per atom, returned in max_coordination, every element 0. A size that cannot be held
// raises the geometry error and leaves the record released (max_coordination 0).
void Allocate_Coordination_Arrays(const Atom_List_Record& atoms, int multiplicity, float dmax,
                                  int& max_coordination);

// Fills the neighbours of every atom, by neighbour atom, then operator, then translation along
// a, b, c (c fastest). An atom with more neighbours than slots raises the geometry error
// " => Too many distances around atom: " with its label and ends the fill, that atom holding
// none; so does a record not allocated for this atom list.
void Fill_Coordination_Arrays(int max_coordination, float dmax, const Cell_Type& cell,
                              const SpaceGroup_Record& space_group, const Atom_List_Record& atoms);

// Refills, after atom `moved` changed position, that atom and every atom that was or is its
// neighbour; the others keep their slots. Errors as for the complete fill; a moved index
// outside the list raises the geometry error too.
void Fill_Coordination_Partial(int moved, int max_coordination, float dmax, const Cell_Type& cell,
                               const SpaceGroup_Record& space_group, const Atom_List_Record& atoms);

void Free_Coordination_Arrays();

}  // namespace quarnel
