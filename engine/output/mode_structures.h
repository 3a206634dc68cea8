#pragma once
// The structures of a phase described by symmetry modes (|Jbt| = 6): the structure each single
// mode or each irreducible representation would give (listing and structure-viewer files, with
// arrows for the displacements), the final structure with all modes (listing, summary and the
// QKF file <code>_<n>.qkf that the bond-valence run reads back), after which the phase's stored
// positions are its final ones.

#include <string>

#include "numerics/array.h"

namespace engine {

// Phase n with its atom count (the phase's Nat).
void Write_Mode_Structures(int n, int atom_count);

// The value with its standard deviation as the mode and QKF files write it: 0.1234(2), or the
// value alone (' 0.25000', '-0.12500') when the deviation is 0 or not known (negative, from a
// variance that is not positive), as those structure files give a value without one.
std::string Mode_Value_Text(float value, float sigma);

// The species of an atom in the QKF files: its bond-valence ion name when the phase asks for
// bond-valence sums ("BVS"), else its scattering symbol.
std::string Bond_Valence_Species(int n, int a);

// The atom record of the QKF files: "Atom", the whole label, a blank, the species, then x, y, z,
// Biso and Occ with their deviations from column 19 on, 14 columns each (a longer text is cut
// by the next one).
std::string QKF_Atom_Record(int n, int a, const quarnel::Vec3& x, const quarnel::Vec3& sx);

}  // namespace engine
