// The atom-list block of the binary map files: the atom count and one block of 599 bytes per
// atom, little-endian, packed without gaps, written and read on a unit open for unformatted
// stream access (no record framing).
//
// Atom block (byte offsets): Label 0-19, Chem_Symbol 20-21, Scatt_Symbol 22-25, Active 26-29
// (-1 true, 0 false), Atomic_Number 30-33, Mult 34-37, Position 38-49, Position_Std 50-61,
// Position_Mult 62-73, Position_Code 74-85, Occ 86-89, Occ_Std 90-93, Occ_Mult 94-97,
// Occ_Code 98-101, Biso 102-105, Biso_Std 106-109, Biso_Mult 110-113, Biso_Code 114-117,
// Aniso_Type 118-121, Thermal_Type 122-126, Aniso 127-150, Aniso_Std 151-174, Uequiv 175-178,
// Aniso_Mult 179-202, Aniso_Code 203-226, Charge 227-230, Moment 231-234, Indices 235-254,
// Free_Count 255-258, Free_Values 259-358, Free_Mult 359-458, Free_Code 459-558, Info 559-598.
// The Wyckoff letter is not part of the block.
#pragma once

#include <cstddef>

#include "crystal/atom_records.h"

namespace quarnel {

constexpr std::size_t Atom_Block_Bytes = 599;

// Writes the count and, when it is positive, atoms 1 to count. A list whose count exceeds the
// atoms it holds, or a failing unit, writes nothing more and sets Atoms_Error.
void Write_Atom_List_Record(const Atom_List_Record& atoms, int unit);

// ok is true when the whole list was read. A count of 0 leaves the array as it was. After a
// failure the list keeps what was read (the count, the complete atoms, the fields of the atom
// being read before the failing one) and initial values elsewhere; Atoms_Error then names the
// file and the place. An atom whose fractional coordinates are no finite numbers of at most 1000
// in magnitude ends the read so, as a damaged block.
void Read_Atom_List_Record(Atom_List_Record& atoms, int unit, bool& ok);

}  // namespace quarnel
