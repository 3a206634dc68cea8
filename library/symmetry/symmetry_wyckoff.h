// Symmetry module: the listing of the special Wyckoff positions of a group, and the coordinate
// texts of the positions equivalent to a position given as a text such as x,1/4,z.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Writes the special positions of Wyckoff (a group's Wyckoff_Info) on Unit (6, the console,
// when absent): a title with Symbol, a header, then one block per site, the site with the last
// letter first and site a last. With Sort_By_Points true the sites are ordered by their number
// of point texts instead, and lettered in that order. Each block shows the multiplicity and the
// letter, then the point texts three to a row from columns 30, 50 and 70 (a later text covers
// the tail of the one before). Nothing is written when there are no sites.
void Print_Special_Positions(const Wyckoff_Record& Wyckoff, std::string_view Symbol,
                             std::optional<int> Unit = std::nullopt,
                             std::optional<bool> Sort_By_Points = std::nullopt);

// The texts of the positions equivalent to Position_Text under the operators of the first
// lattice point (centring images left out): Texts(1) the given text without leading blanks,
// then each new image as written by Format_Position_Text, in the order of the operators that
// first produced it. Images are told apart by their texts, so the given text should be written
// as that writer writes. Every element of Texts is blanked first; an array with fewer than 48
// elements, or fewer than the texts found, is enlarged. A blank position gives N_Texts 0; an
// unreadable one is read as far as the operator reader gets, and the module error state is
// cleared.
void Build_Orbit_Texts(const SpaceGroup_Record& Spg, std::string_view Position_Text, int& N_Texts,
                       Array<std::string, 1>& Texts);

}  // namespace quarnel
