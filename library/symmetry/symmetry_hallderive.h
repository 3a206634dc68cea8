// Symmetry module: the Hall symbol of a group given by its operators, and the identification of
// the group in the space-group table by that symbol.
//
// The symbol derived is Hall's explicit-origin notation without an origin shift: the lattice
// part ("-" when the inversion is at the origin, then the lattice letter) and up to four matrix
// symbols (rotation order, axis, translation letters or a screw digit), such as "-P 2ac 2n". A
// group whose tabulated symbol carries an origin shift is never found by that symbol, nor is
// one whose operator list holds other coset representatives than the tabulated symbol names;
// such groups are then found by comparing their operators with those of every table row, in
// the row's origin and then in any origin of twelfths.
#pragma once

#include <string>

#include "symmetry/symmetry_record.h"

namespace quarnel {

// Writes the Hall symbol of the first Num_Reduced_Ops operators of Spg (with its Centring,
// Centre_Position and Lattice_Type) into Hall_Symbol, with a leading blank when the symbol has
// no leading "-". A symbol is written only where it builds exactly those operators (every one
// of them, modulo the lattice translations); otherwise Hall_Symbol is left blank. When the table
// holds that symbol, its first such row gives Number, HM_Symbol, Laue_Class, Point_Group,
// Setting_Choice and Asym_Unit; otherwise HM_Symbol becomes "Unknown" and Setting_Choice
// "User-". Hall_Text, when given, receives the symbol as well (blank when there is none).
//
// Only operators whose rotations are those of Hall's matrix symbols, with translations in
// twelfths that the letters can write, are named by the symbol. The table is therefore not
// searched by the symbol when a translation cannot be written exactly, and a row is not taken
// when its point group does not have as many operators as the reduced list, or differs in its
// inversion: the group would otherwise be given the row of one of its subgroups.
//
// When the symbol gives no row, the first row whose group (built from its Hall symbol) has the
// same operators modulo the lattice translations is taken, and the symbol becomes that row's
// Hall symbol; a 16-character one is kept whole, without the leading blank. The operators of
// the table rows are built on the first such search and kept. When no symbol of its own builds
// the group either, the first row whose group moved to another origin (in twelfths) is this
// group gives its symbol with that origin shift v, such as -P 2ybc (1 1 1) for the operators of
// P 21/c moved by t' = t + (I - R) v, v = (1/12, 1/12, 1/12): the record then takes the row's
// Number, Laue_Class,
// Point_Group and Setting_Choice, while HM_Symbol is "Unknown" (the table's symbol builds the
// group in the table's origin) and Asym_Unit is left as it was. A shifted symbol longer than
// the 16 characters that are read is not written.
//
// The space-group table is loaded when it is not. Operators that need more than four matrix
// symbols, or more than 24 reduced operators, set the module error state (" Error in
// generators") and leave the record and Hall_Text as they were. The error state is not cleared
// on entry; reading the symbols to compare them changes neither it nor the current lattice.
void Derive_Hall_Symbol(SpaceGroup_Record& Spg, std::string* Hall_Text = nullptr);

}  // namespace quarnel
