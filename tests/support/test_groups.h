// Space-group records for the orbit, Wyckoff and displacement tests, built from operator lists
// in the layout of a finished record: the reduced operators (identity first), then their images
// under the centre of symmetry, then the copies of that block for each centring translation.
// Also the tabulated settings of the Wyckoff-multiplicity fixture and their groups.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/op_triplets.h"
#include "symmetry/symmetry_record.h"

namespace quarnel::test_groups {

Sym_Operator_Record Op(std::string_view text);
std::string Text(const Sym_Operator_Record& op);

// The operator of the independent triplet reader, translation from twenty-fourths.
Sym_Operator_Record From_Reference(const tables_test::Op& r);

// Whether an operator of the set equals op modulo the lattice of the letter.
bool Contains(const std::vector<Sym_Operator_Record>& set, const Sym_Operator_Record& op,
              std::string_view letter = "P");

// The closure of the generators modulo whole cell translations, the identity first.
std::vector<Sym_Operator_Record> Closure(const std::vector<Sym_Operator_Record>& generators);

// The record of a group given by all its operators modulo whole cell translations (centring
// translations among them as operators x+t). Sets the module's current lattice to the group's.
SpaceGroup_Record Group_From_Operators(const std::vector<Sym_Operator_Record>& ops,
                                       std::string_view name);

// The tabulated generator texts of International Tables number `number`, and the operators they
// give; the tables' error state tells whether the number was found.
std::vector<std::string> Tabulated_Generator_Texts(int number);
std::vector<Sym_Operator_Record> Tabulated_Generators(int number);

// The group of the tabulated generators of International Tables number `number`.
SpaceGroup_Record Tabulated_Group(int number);

// The operators of `group` in the coordinates x' = P x + p given by the text P,p of x' (such as
// x-1/4,y-1/4,z-1/4 or -y+z,x+z,-x+y+z), modulo whole cell translations of the new cell.
std::vector<Sym_Operator_Record> Transformed_Operators(const SpaceGroup_Record& group,
                                                       std::string_view change_of_basis);

// All operators of the record.
std::vector<Sym_Operator_Record> Operators_Of(const SpaceGroup_Record& group);

// The point of a coordinate text such as x,1/4,z with x, y, z given values.
Vec3 Point_Of(std::string_view position_text, const Vec3& xyz);

inline Vec3 V(float x, float y, float z) {
    return Vec3{{x, y, z}};
}

// Values of x, y, z that no symmetry relates by accident.
inline const Vec3 Generic{{0.1123f, 0.2457f, 0.3791f}};

bool Same_Modulo_Cell(const Vec3& a, const Vec3& b, float tol = 1e-4f);

// A line of the Wyckoff-multiplicity fixture (International Tables values): a tabulated setting,
// its group number, the change of basis from the standard setting (empty for the standard one),
// the multiplicity of the general position and those of the special positions in table order.
struct Setting {
    std::string key;
    int number = 0;
    std::string change_of_basis;
    int general_multiplicity = 0;
    std::vector<int> multiplicities;
};

std::vector<Setting> Read_Settings();

// The group of a setting, the standard groups built once; its lattice is the symmetry module's
// current one on return.
SpaceGroup_Record Group_Of(const Setting& s);

}  // namespace quarnel::test_groups
