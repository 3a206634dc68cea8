// Listings of a molecule, of free atoms and of a molecular crystal on a text unit (unit 6 when
// none is given), in fixed column layouts. They change neither their input nor the error state.
#pragma once

#include <optional>

#include "crystal/atom_records.h"
#include "molecules/molecule_records.h"
#include "numerics/array.h"

namespace quarnel {

// Name, coordinate type, position, orientation and tensors in the crystal (when In_Crystal),
// the atom table, the geometric centre (Cartesian or fractional molecules) and the Euler
// matrix. The centre is the mean over the atoms that count for it: all but "ZE" atoms in a
// crystal, all but "DU" atoms outside one. A number too wide for its column (a code of 1e6, a
// coordinate a tiny cell gives) is written whole, after a blank, in place of asterisks.
void List_Molecule(const Molecule_Record& Mol, std::optional<int> Unit = std::nullopt);

// Table of the atoms Atoms(1..N): label, chemical symbol, x, y, z, occupancy, Biso.
void List_Free_Atoms(const Array<Atom_Record, 1>& Atoms, int N,
                     std::optional<int> Unit = std::nullopt);

// Cell, space group (short report), free atoms and every molecule of the crystal.
void List_Molecular_Crystal(const Molecular_Crystal_Record& Crystal,
                            std::optional<int> Unit = std::nullopt);

}  // namespace quarnel
