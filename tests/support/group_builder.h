// Space-group records built by closure from operators, independently of the symmetry module's
// group readers, for the tests and the benchmarks; free of any test framework. A record holds
// its operators in the layout of a finished record: the reduced operators (the identity first,
// for a centrosymmetric group only the proper ones), then their images under the centre of
// symmetry, then copies of that block for each further centring translation. Its lattice,
// centre, Laue class, point group and crystal system are filled in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_record.h"

namespace quarnel::group_builder {

// The operator of a triplet text; ok, when given, tells whether the text could be read.
Sym_Operator_Record Op(std::string_view text, bool* ok = nullptr);
std::string Text(const Sym_Operator_Record& op);

// Whether an operator of the set equals op modulo the lattice of the letter.
bool Contains(const std::vector<Sym_Operator_Record>& set, const Sym_Operator_Record& op,
              std::string_view letter = "P");

// The closure of the generators modulo whole cell translations, the identity first.
std::vector<Sym_Operator_Record> Closure(const std::vector<Sym_Operator_Record>& generators);

// The record of a group given by all its operators modulo whole cell translations (centring
// translations among them as operators x+t), with the number, the name (as its Hermann-Mauguin
// symbol) and the setting note given. Sets the symmetry module's current lattice to the
// group's. problem, when given, receives a description of what did not fit (the operators do
// not form the group the record describes), or stays empty.
SpaceGroup_Record Group_From_Operators(const std::vector<Sym_Operator_Record>& ops,
                                       std::string_view name, int number = 0,
                                       std::string_view setting = "",
                                       std::string* problem = nullptr);

// The tabulated generator texts of International Tables number `number` (empty when the
// number is not tabulated).
std::vector<std::string> Tabulated_Generator_Texts(int number);

// The group of the tabulated generators of International Tables number `number`, with the
// setting note given.
SpaceGroup_Record Tabulated_Group(int number, std::string_view setting = "",
                                  std::string* problem = nullptr);

}  // namespace quarnel::group_builder
