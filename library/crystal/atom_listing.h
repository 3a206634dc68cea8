// Listing of an atom list: a table of the atoms and, when some atom is anisotropic, a table of
// the displacement tensors in the convention they are stored in and in the others (U_ij, B_ij,
// Beta), with the principal axes of each tensor in the orthonormal frame of the cell, their
// r.m.s. amplitudes and the equivalent isotropic values.
#pragma once

#include <optional>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"

namespace quarnel {

// level 0 (default): short table; 1: long table with moment, charge and active flag; any other
// value: no atom table. unit: standard output by default. Without a cell the tensors are listed
// only in the conventions that need no cell, and there is no principal-axes analysis.
void Print_Atom_List(const Atom_List_Record& atoms, std::optional<int> level = std::nullopt,
                     std::optional<int> unit = std::nullopt,
                     const std::optional<Cell_Type>& cell = std::nullopt);

}  // namespace quarnel
