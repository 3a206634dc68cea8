// Readers of molecule blocks (a keyword line MOLE or MOLEX, for MOLEX the position,
// orientation and rigid-body tensors, then the atoms) from an open text unit or from lines held
// in memory, and of the free atoms of a structure (a count line ATOM n, then the atom lines).
//
// The readers clear the molecule error state at entry; a failure sets it and returns at once,
// leaving in the record what was read before the faulty line (see the message list in the
// source). The unit is left after the last line read. A number that is not finite, where a
// shorter count of numbers would fill in a default, a word among the numbers of an atom row and
// a connectivity beyond an integer are refused naming the line: by its number when the lines
// are in memory or counted, by its text always.
#pragma once

#include <vector>

#include "crystal/atom_records.h"
#include "molecules/molecule_records.h"
#include "numerics/array.h"

namespace quarnel {

// Where the lines of a block stand in its source, by their numbers (0: not read): its keyword
// line, the position and angles of a MOLEX block, and each atom's line (Atoms[i - 1] for atom
// i), so that a caller that checks the numbers of a block can name the line of each.
struct Molecule_Block_Lines {
    int Head = 0;
    int Position = 0;
    std::vector<int> Atoms;
    // Every line the block's reader took, from its head on (codes, tensors, comments), so that a
    // caller can name a line of the file that no reader took.
    std::vector<int> Taken;
};

// Reads the next block from the unit's current position. No block before the end of the
// unit: "Molecule not found in file! " and an empty molecule. A unit does not number its lines:
// a caller that counts them passes Line_Number, on entry the number of lines it has read from
// the unit, on return the number of the last line read; the refusals then name lines by number.
// With Whole_Coordinates, an atom line that gives fewer than its three coordinates (H2 H 0.96
// 0.1) is refused naming its line, where the block's rules would place the atom with zeros for
// the coordinates it lacks. With Lines (and Line_Number), the numbers of the block's lines
// read, after a failure as far as the reading came.
void Get_Molecule_From_Unit(int Unit, Molecule_Record& Mol, int* Line_Number = nullptr,
                            bool Whole_Coordinates = false, Molecule_Block_Lines* Lines = nullptr);

// Reads a block from Lines(Current_Line..Last_Line): Current_Line is the first line examined.
// On return it is the number of the last line read (after a complete block the last atom line
// or its codes line); when no keyword line is found it is one past Last_Line, or unchanged when
// it already was beyond it ("Not found Molecule"). Lines outside the array count as absent.
void Get_Molecule_From_Lines(const Array<std::string, 1>& Lines, int& Current_Line, int Last_Line,
                             Molecule_Record& Mol);

// Reads a count line ("ATOM n", first word compared on its first four letters) and the n atom
// lines that follow (label, species, x y z Biso Occ, optionally VARY and a codes line of three
// or five multipliers) into Atoms(1..N). A count below 1 is no error and reads nothing more.
// A count beyond the extent of Atoms is refused before any atom is read.
void Get_Free_Atoms(int Unit, Array<Atom_Record, 1>& Atoms, int& N);

}  // namespace quarnel
