// Molecules as atom lists (in a requested coordinate type, or a whole molecular crystal in
// fractional coordinates), and chemical formulas and weights of atoms, molecules and crystals.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "molecules/molecule_records.h"

namespace quarnel {

// The atoms of the molecule, converted on a private copy into the coordinate type named by
// the first non-blank character of Type ("F" when absent; only "C", "F", "S" and "Z" convert,
// case-sensitively). Conversions through fractional coordinates need the cell: without one,
// "You need the Cell_Type on this routine". On failure the list is empty and Molecule_Error
// is set; the error state is not cleared at entry.
void Convert_Molecule(const Molecule_Record& Mol, Atom_List_Record& Atoms,
                      std::optional<std::string_view> Type = std::nullopt,
                      const Cell_Type* Cell = nullptr);

// The free atoms, then the atoms of every molecule placed in the crystal (In_Crystal, at least
// one atom), in fractional coordinates of the crystal's cell. Molecules outside the crystal
// take no room in the list. Stops at the first molecule that fails to convert.
void Molecular_Crystal_to_Atom_List(const Molecular_Crystal_Record& Crystal,
                                    Atom_List_Record& Atoms);

// Formula such as "H6C2O1": elements in the order of the element table, symbol and count
// without separators, cut to Formula_Length characters; Weight, when asked for, the sum of
// count x atomic weight. Atoms whose symbol is in no row are passed over. Every form takes the
// element symbol of the atom: the chemical symbol of an atom record, the element of the
// Atom_Type of a molecule atom.
void Calc_Formula(const Atom_List_Record& Atoms, std::string& Formula, float* Weight = nullptr,
                  std::size_t Formula_Length = 256);
void Calc_Formula(const Molecular_Crystal_Record& Crystal, std::string& Formula,
                  float* Weight = nullptr, std::size_t Formula_Length = 256);
void Calc_Formula(const Molecule_Record& Mol, std::string& Formula, float* Weight = nullptr,
                  std::size_t Formula_Length = 256);

}  // namespace quarnel
