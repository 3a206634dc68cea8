// Symmetry module: Seitz symbols of the reference operators of m-3m and 6/mmm, and the two text
// forms of a magnetic operator (positions with the moment's transformation), as used in
// magnetic and representation-analysis listings.
//
// Reference operator k is row k of the triplet lists Oh_Op_Triplets (1 to 48) or, after a group
// on hexagonal axes (Last_Group_Hexagonal), D6h_Op_Triplets (1 to 24).
#pragma once

#include <optional>
#include <string>

#include "numerics/array.h"

namespace quarnel {

// The Seitz symbol with the rotation as the reference triplet, such as
// "{ x, y, z| 1/2  0 -1/4}": four characters per translation component (sign or blank, then
// 0, 1/2, 1/3, 2/3, 1/4, 3/4, 1/6, 5/6, the eighths, or 1 to 4); a component that is none of
// these is left out. A reference number outside the list sets the module error state and
// gives a blank text.
void Get_Ref_Seitz_Text(int Ref_Index, const Vec3& Trans, std::string& Text);

// The Seitz symbol with the rotation by its short symbol, such as "(4x|1/2,0,0)", followed by
// "'" when time-reversed. A reference number outside the list sets the module error state and
// gives a blank text.
void Get_Ref_Seitz_Symbol(int Ref_Index, bool Time_Reversed, const Vec3& Trans, std::string& Text);

// The operator with the matrix acting on the moment: "(x,y+1/2,-z;-u,v,-w)" when Magnetic_Form
// is absent; when it is given, whatever its value, "x,y+1/2,-z -mx,my,-mz -1", the last item
// +1 when the moment turns as an axial vector (Magnetic_Rot = det(Rot) Rot) and -1 otherwise.
// Empty components are written as 0.
void Format_Magnetic_Operator_Text(const IMat3& Rot, const IMat3& Magnetic_Rot, const Vec3& Trans,
                                   std::string& Text,
                                   std::optional<bool> Magnetic_Form = std::nullopt);

}  // namespace quarnel
