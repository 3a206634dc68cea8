// Peaks of a density map merged with an atom list, and the keys that name an unordered pair of
// chemical species taken from two atom labels of the form species_suffix.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// A pair key: two fields of 4 characters, positions 1-4 and 5-8, blank-padded.
constexpr std::size_t Pair_Key_Length = 8;

// Atoms within 0.25 angstrom of a symmetry image of a peak, compared after reduction to [0, 1)
// without wrapping, take the number of the last such peak. The result lists those atoms first,
// their chemical symbol replaced by the peak number in two characters, then the other atoms
// unchanged, then every peak that no atom took as a new atom Pk_<k> (k its place in the
// result) of symbol "**", the peak's position, its height as occupancy and the multiplicity of
// its site. peaks holds at least 4 rows and n columns: x, y, z and height.
//
// A negative n, a peak array smaller than 4 x n, a list that counts more atoms than it holds
// or, with peaks, a group without operators raise the atoms error and leave the result empty.
void Build_Peak_Atom_List(const Cell_Type& cell, const Atom_List_Record& atoms, int n,
                          const Array<float, 2>& peaks, const SpaceGroup_Record& group,
                          Atom_List_Record& result);

// The key of the species parts (the text before the first "_", cut to 4 characters) of the two
// labels; a label without "_" gives its first 4 characters.
std::string Make_Label_Pair(std::string_view label1, std::string_view label2);

// Whether the species parts of the two labels, cut to 4 characters, begin the two fields of
// the key in either order. False when a label holds no "_".
bool Match_Label_Pair(std::string_view label1, std::string_view label2, std::string_view key);

}  // namespace quarnel
