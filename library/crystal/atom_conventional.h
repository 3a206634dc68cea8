// Positions of the atoms of a list inside one cell, primitive or conventional, with their point
// labels (<label>_1, <label>_2, ...) and optional listings on a numbered unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crystal/atom_cell.h"
#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// One atom's positions in the conventional cell, each reduced to [0, 1).
struct Atom_Equiv_Record {
    std::int32_t Num_Pos = 0;
    std::string Chem_Symbol;           // 2 characters
    Array<std::string, 1> Pos_Labels;  // Num_Pos texts of 20 characters
    Array<Vec3, 1> Pos;                // Num_Pos fractional positions
};

struct Atom_Equiv_List {
    std::int32_t Atom_Count = 0;
    Array<Atom_Equiv_Record, 1> Atoms;
};

// Stores in cell_atoms, from its first entry on, every distinct position of every atom in the
// primitive cell (positions that differ by a centring translation are one) or in the
// conventional cell, with its point label, the atom's charge and moment; sets Atom_Count to the
// number of points and each atom's Mult to its number of positions. An atom's first position is
// its own, as stored; the images are reduced to [0, 1). With print, lists them on unit. A record
// with too little room raises the atoms error: the points found until then are kept and counted.
void Fill_Atoms_Cell(int unit, bool print, bool conventional, const SpaceGroup_Record& group,
                     Atom_List_Record& atoms, Cell_Atoms_Record& cell_atoms);

// Rebuilds equiv with, for every atom, its distinct positions in the conventional cell, told
// apart without lattice translations (within 0.002 as the sum of the absolute differences).
// With a unit, lists them with their Cartesian coordinates (the cell's Cr_Orth_cel). A list
// that counts more atoms than it holds raises the atoms error and leaves equiv empty.
void Gen_Atom_Equiv_Positions(const SpaceGroup_Record& group, const Cell_Type& cell,
                              const Atom_List_Record& atoms, Atom_Equiv_List& equiv,
                              std::optional<int> unit = std::nullopt);

}  // namespace quarnel
