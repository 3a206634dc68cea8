// QKF writers: a whole structure file (title, cell, space group, atoms) or the atom block alone,
// written as keyword lines on a text unit the caller has opened (and closes).
//
// Values with standard deviations are written as value(digits) texts in columns of 14 (16 on
// the Cell line); a longer text is written whole, followed by a blank, so that it reads back
// unchanged. A failing write raises Format_Error naming the unit and ends the routine.
#pragma once

#include <optional>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "molecules/molecule_records.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Header and atom block. A group whose Hermann-Mauguin symbol does not build exactly its
// operators (one in another origin, or none of the table) is written by its generators (GEN
// lines: the reduced operators, the inversion and the centring translations) in place of the
// Spgr line, so that the file is read back to the same operators.
void Write_QKF(int unit, const Cell_Type& cell, const SpaceGroup_Record& group,
               const Atom_List_Record& atoms, std::optional<std::string_view> title = std::nullopt);

// The atom block alone ("!  No atoms ..." for an empty list), on the console output when no
// unit is given. Without a cell the converted comment line after an anisotropic line is left
// out.
void Put_QKF_Atoms(const Atom_List_Record& atoms, int unit = 6, const Cell_Type* cell = nullptr);

// Molecular crystals: the header from the crystal's cell and group, then
// Put_QKF_Molecular_Crystal.
void Write_QKF(int unit, const Molecular_Crystal_Record& crystal,
               std::optional<std::string_view> title = std::nullopt);
// The free atoms as an atom block, converted with the crystal's cell.
void Put_QKF_Atoms(const Molecular_Crystal_Record& crystal, int unit = 6);
// The free atoms (nothing when there are none), then one MOLEX block per molecule: keyword
// line, centre and angles, their refinement codes (the multipliers, as the block reader takes
// them back), the T, L and S tensors with their codes where the thermal type names them, and
// the atoms.
void Put_QKF_Molecular_Crystal(const Molecular_Crystal_Record& crystal, int unit = 6);

}  // namespace quarnel
