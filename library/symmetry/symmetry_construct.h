// Symmetry module: the construction of a space-group record. One routine takes a
// Hermann-Mauguin symbol, an International Tables number, a Hall symbol, a list of generators or
// a complete list of operators, finds the group's reduced operator list by the fitting reader,
// and completes the record: all operators with the centre of symmetry and the centring
// translations, their texts, the lattice, Laue class and point group, the Hall symbol of a group
// given by generators, and the Wyckoff positions of a tabulated group.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "numerics/error_state.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_reference.h"

namespace quarnel {

// At most this many operators are read from Gen.
constexpr int Max_Given_Operators = 384;

// Builds Spg from Symbol_Text. Mode, in either case and with leading blanks allowed, chooses how
// the text is read:
//   "HMS"  a Hermann-Mauguin symbol (P 21/c, F d -3 m:1); tabulated symbols with a ":" suffix,
//          and the settings the symbol reader cannot build, go through the table's Hall symbol.
//          The suffix may stand after a blank (F d -3 m :1) and be any of ":1" and ":2" (origin
//          choices) or ":R" and ":H" (rhombohedral and hexagonal axes) of a group that has both;
//          ":2" and ":H" name the table's row without a suffix;
//   "ITC"  a group number or symbol, built from the tabulated International Tables generators;
//   "HAL"  a Hall symbol (-P 2ybc);
//   "GEN"  the first NGen texts of Gen are generators, the group is generated from them and
//          then identified by its Hall symbol;
//   "FIX"  the first NGen texts of Gen are all the operators of the group, the identity first;
//          the first character of Symbol_Text may impose the lattice letter.
// Without Mode the text is tried as a number (the group's first table setting), as a tabulated
// Hermann-Mauguin symbol, as a tabulated Hall symbol, and then as generators when Gen is given,
// else as a Hall symbol. Force_Hall, when given (its value is not read), builds a tabulated
// Hermann-Mauguin symbol through the table's Hall symbol.
//
// The record is reset first. Failures set the module error state with the reader's message or
// one of this routine's own; the record is then left reset.
void Set_SpaceGroup(std::string_view Symbol_Text, SpaceGroup_Record& Spg,
                    const Array<std::string, 1>* Gen = nullptr,
                    std::optional<int> NGen = std::nullopt,
                    std::optional<std::string_view> Mode = std::nullopt,
                    std::optional<std::string_view> Force_Hall = std::nullopt);

// Whether the symbol (read as Set_SpaceGroup reads a text without mode) builds exactly the
// operators of Spg, modulo whole cells: a writer names a group by its symbol only then, and
// carries its operators otherwise. Changes neither the error state nor what Saved_Group_State
// keeps.
bool Symbol_Builds_Group(std::string_view Symbol, const SpaceGroup_Record& Spg);

namespace detail {
// Drops what the builder keeps between calls on this thread (the texts of translations), so
// that the next build of each group costs what a program's first build of it costs.
void Drop_Kept_Group_Texts();
}  // namespace detail

// What Set_SpaceGroup changes besides its record and the error state, kept for a scope: the
// current lattice and Last_Group_Hexagonal. A routine that builds groups of its own on the way
// (subgroups, a table row to compare with) keeps them, so that its call changes no later result
// for the caller's group; one that must also leave the error state alone keeps a
// Scoped_Restore of Symmetry_Error_State beside it.
class Saved_Group_State {
  public:
    Saved_Group_State() = default;

  private:
    Saved_Lattice lattice_;
    Scoped_Restore<bool> hexagonal_{Last_Group_Hexagonal};
};

}  // namespace quarnel
