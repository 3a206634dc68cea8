// Symmetry module: rewriting the operators of a space group between the settings of published
// tabulations of operators and irreducible representations.
//
// Convention codes (either case): "IT" the International Tables setting, in which groups are
// built, and "ML", "KO", "BC", "ZA" the settings of four tabulations. For every group number the
// setting-equivalence table gives the coordinate transformation T_X from "IT" to convention X:
// a point x of the "IT" setting has the coordinates T_X(x) in X, and an operator W becomes
// T_X W T_X^-1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr std::size_t Convention_Text_Length = 35;

// Rewrites the Multiplicity operators of Group and their texts, in place, from the setting of
// From_Code to that of To_Code, and sets Setting_Type to "Changed from <From> to <To>".
// Applied_Text receives the table transformation read last and Inverse_Text its inverse. The
// arithmetic is exact; translations come out in [0, 1), rounded to twenty-fourths. Centring
// vectors, symbols and the other fields still describe the "IT" setting.
//
// Equal codes leave the operators alone; an unknown From_Code, or an unknown To_Code after a
// code other than "IT", applies the identity (the texts are rewritten). Failures set the module
// error state and leave the operators unchanged: a blank code, a group number outside 1 to 230,
// "IT" to an unknown code ("Inversion Matrix Failed"), an unreadable table text, fewer
// operators than Multiplicity, or a transformation under which a rotation is not integral.
void Convert_Operator_Convention(std::string_view From_Code, std::string_view To_Code,
                                 SpaceGroup_Record& Group, std::string& Applied_Text,
                                 std::string& Inverse_Text);

}  // namespace quarnel
