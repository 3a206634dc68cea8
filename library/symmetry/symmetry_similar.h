// Symmetry module: a group of conventional-looking symmetry in another setting. Of the operators
// of a group carried into the new setting, those whose rotation stays integral with entries -1,
// 0 and 1, whose translations take values usual for the crystal system and whose coordinate
// expressions keep the axes apart as the crystal system requires become generators; with the
// centring and, where it fits, the centre of symmetry they give a complete group record, which
// is then identified in the space-group table by its Hall symbol.
//
// The change of setting is given as for Setting_Change_NonConv (symmetry_settings): the rows of
// Transform_Matrix are the new basis vectors, or its columns with a convention text beginning
// "it" or "IT"; New_Origin is the new origin in old coordinates.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr std::size_t Similar_Transformation_Text_Length = 80;

// Builds Target_Group from the operators of Source_Group, a group as Set_SpaceGroup leaves it,
// in the new setting. The lattice of the new cell is searched for, unless Imposed_Lattice gives
// its letter (first character, taken as written). HM_Symbol is the table's symbol when the
// group is found there, "Unknown" when its Hall symbol is not tabulated or names another group, and
// "From(symbol)" (with " Lat:" and the imposed letter) when no Hall symbol could be written;
// Setting_Type is the text of the change of setting. Operators that do not look conventional are
// left out without notice, so the group found can be a subgroup of the transformed one.
//
// Target_Group is reset first and the error flag lowered (its message stays). A singular matrix
// sets the error ("Inversion Matrix Failed on: similar_SG"), as do elements that are no numbers
// and a cell of more lattice points than a group can hold; Target_Group then stays cleared.
// Errors of the construction and of the Hall symbol are left in the error state.
void similar_SG(const Mat3& Transform_Matrix, const Vec3& New_Origin,
                const SpaceGroup_Record& Source_Group, SpaceGroup_Record& Target_Group,
                std::optional<std::string_view> Matrix_Convention = std::nullopt,
                std::optional<std::string_view> Imposed_Lattice = std::nullopt);

namespace settings_detail {

// A Hall symbol written from a group's operators names only the operators along the reference
// axes, so a group in another orientation can be given the symbol, and the table row, of a
// different group. When the row's group does not have the record's operators the record is
// marked as not tabulated: Number 0, HM_Symbol "Unknown", Setting_Choice "User-", Laue class
// and point group from its operators, the whole cell as asymmetric unit and no Wyckoff
// positions. The module error state is left as it was.
void Confirm_Table_Identity(SpaceGroup_Record& Spg);

}  // namespace settings_detail

}  // namespace quarnel
