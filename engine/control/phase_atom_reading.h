#pragma once
// Pieces of the atom records that the nuclear, magnetic, mixed, multi-vector and rigid-body atom
// readers share: the warnings on implausible values, the anisotropic record, the form-factor
// groups, the SASH and local-frame records. Atoms are numbered in the job's single numbering.

#include <string_view>

#include "crystal/cell_core.h"
#include "engine/storage/atom_slots.h"

namespace engine::phase_reading {

// Atoms of the phases before phase n (Nat(1) + ... + Nat(n - 1)).
int Atoms_Before(int n);

// The atom's comment: the text of the line just read from its first "#" on, when there is one.
void Store_Atom_Comment(int atom);

// The atom's line: that of the record just read, its first.
void Store_Atom_Line(int atom);

// Writes " Warning!!, ..." + the 6-character label + suffix through Write_Message.
void Write_Atom_Warning(std::string_view prefix, int atom, std::string_view suffix);

// The warnings on x, y, z (above 1.2 in magnitude), Biso (below -1) and Occ (below 0). The
// layered form skips the coordinate test in a phase with a LAYER command; the mixed form of
// kind 10 phases always tests the coordinates and spells its text differently.
enum class Sanity_Form { Layered, Mixed };
void Warn_Atom_Values(int n, int atom, Sanity_Form form);

// Refuses (code 100, with the atom's line) a coordinate of the atom beyond the magnitude that
// single precision keeps a fraction of, 1000, as every reader of structures does: the structure
// factors take its phases as whole turns of an int. True when the coordinates can be used.
// `first` is the slot of the first of the three (a molecule's centre stands in other slots).
bool Coordinates_Usable(int n, int atom, int first = atom_slot::X);

// An atom's Biso and Occ as the atom records give them, held where they are read: a Biso from
// -10 to 1000 square angstroms (beyond them no atom vibrates, and a Biso far below zero turns
// the Debye-Waller factor of the high angles into infinity) and an occupancy of at most 1000 in
// magnitude (sums of occupancies times multiplicities and weights stay finite); the warnings
// for a Biso below -1 and an occupancy below 0 still stand. False (code 100, the atom and the
// line) otherwise.
bool Biso_And_Occupancy_Usable(int n, int atom);

// The line of the control file that gave the atom's betas (0: none read since the reader's start,
// `Forget_Beta_Record_Lines`): the cell that gives them their meaning comes later in the phase.
int& Beta_Record_Line(int atom);
void Forget_Beta_Record_Lines();

// The betas of the phase's atoms held, once the phase's cell in a pattern is known, as a Biso is:
// the displacement tensor they make in that cell (B = 4 A beta A', A the Cartesian axes of the
// cell) from -10 to 1000 square angstroms in every direction, so that the temperature factor of
// every reflection and the B-equivalent are finite numbers. False (code 100, the atom, refused on
// the line of its betas) otherwise.
bool Betas_Usable(int n, const quarnel::Cell_Type& cell);

// One warning for each beta of slots first..last whose magnitude exceeds 0.5.
void Warn_Betas(int atom, int first, int last);

// The six betas (slots 13-18) with their warnings, then their codewords from a line of the given
// mask (its first six numbers).
bool Read_Anisotropic_Record(int atom, std::string_view codes_mask = "ffffff");

// `groups` pairs of seven values and seven codewords, into slots 19-25, 26-32, ...
bool Read_Form_Factor_Groups(int atom, int groups);

// The SASH scatterer of an atom of type "SASH": its record becomes the atom's Spc.
bool Read_SASH_Records(int atom);

// The local frame of a form-factor object: its record becomes the atom's Spc.
bool Read_Local_Frame_Record(int atom);

// Checks that a propagation-vector number of an atom lies within the table of vectors.
bool Check_Vector_Number(int n, int atom, int vek);

// Refuses a label that an earlier atom of the phase (atoms first_atom + 1 .. atom - 1) already
// has: restraints, constraints and the listings address atoms by their labels.
bool Check_Label_Unique(int n, int first_atom, int atom);

// Marks propagation vector vek (1 when vek is 0) of phase n in the given flag table.
void Mark_Magnetic_Vector(int n, int vek, bool extra = false);

}  // namespace engine::phase_reading
