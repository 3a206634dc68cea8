// Symmetry module: a space group re-expressed in an arbitrary setting, given by a change of
// basis and an origin shift, in the variant record whose rotations are real; and the text that
// states such a change of setting, as in a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2).
//
// The change of setting is a real 3 x 3 matrix and the new origin in old coordinates. With a
// convention text beginning "it" or "IT" the matrix is P of the International Tables, whose
// column j holds the new basis vector j on the old basis, (a', b', c') = (a, b, c) P; otherwise
// its rows hold the new basis vectors, and P is its transpose. With Q = P^-1 a point x of the
// old setting has the coordinates Q (x - origin), and an operator (R, t) becomes
// (Q R P, Q (t + (R - I) origin)).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr std::size_t Transformation_Text_Length = 180;

// The change of setting as a'=..., b'=..., c'=...  -> Origin: (...), cut at Length characters.
// Touches no error state.
void Format_Transformation_Text(const Mat3& Transform_Matrix, const Vec3& New_Origin,
                                std::string& Transform_Text,
                                std::optional<std::string_view> Matrix_Convention = std::nullopt,
                                std::size_t Length = Transformation_Text_Length);

// Re-expresses Source_Group, a group as Set_SpaceGroup builds it (reduced operators first, then
// their images by the centre of symmetry, then the lattice-translated copies), in the new
// setting: the lattice translations of the new cell, the operators with real rotations and
// their texts, the centre of symmetry, the symbols ("From:" and the input's) and Setting_Type,
// the transformation text followed by the determinant ("det:   2.00"). Leaves the current
// lattice set to the new cell's.
//
// Target_Group is reset first and the module error state cleared. A singular matrix sets the
// error ("Inversion Matrix Failed on: Setting_Change_NonConv"), as do elements that are no
// numbers and a cell of more lattice points than a group can hold; Target_Group then stays in
// its cleared state. An operator text that the generalised Hall symbol cannot read back (a
// rotation that is not integral on the new basis) leaves that reader's error set; the record is
// complete nonetheless.
void Setting_Change_NonConv(const Mat3& Transform_Matrix, const Vec3& New_Origin,
                            const SpaceGroup_Record& Source_Group,
                            NonConv_SpaceGroup_Record& Target_Group,
                            std::optional<std::string_view> Matrix_Convention = std::nullopt);

// ---------------------------------------------------------------------------------------------
// Shared with the search of a similar conventional group.

namespace settings_detail {

// Whether the convention text asks for the International Tables matrix P.
bool Is_IT_Convention(std::optional<std::string_view> Matrix_Convention);

// P of the change of setting (see above).
Mat3 Basis_Change_Matrix(const Mat3& Transform_Matrix,
                         std::optional<std::string_view> Matrix_Convention);

// Whether every element of the matrix and the origin is a finite number.
bool Is_Finite_Setting(const Mat3& Transform_Matrix, const Vec3& New_Origin);

// Whether the record holds the operators and centring vectors that its counts promise, the
// centre of symmetry after the reduced operators of a centric group among them.
bool Is_Complete_Group(const SpaceGroup_Record& g);

// Q (t - (I - R) origin), reduced into the cell: the translation of (R, t) in the new setting.
Vec3 New_Translation(const Mat3& Q, const IMat3& R, const Vec3& t, const Vec3& New_Origin);

// Q R P of an integer rotation.
Mat3 New_Rotation(const Mat3& Q, const IMat3& R, const Mat3& P);

// Candidate lattice translations of the new cell, reduced into it: the old centring vectors and
// old basis vectors on the new basis, then, when Grid_Size exceeds 1, the new images of the old
// points (i, j, k), 0 <= i, j, k < Grid_Size, until Grid_Size - 1 distinct ones were added.
std::vector<Vec3> Candidate_Lattice_Translations(const SpaceGroup_Record& Source_Group,
                                                 const Mat3& Q, int Grid_Size);

// Largest grid, and so largest cell volume ratio, that the candidate search accepts: a larger
// cell holds more lattice points than a group record can.
constexpr int Max_Grid_Size = 192;

}  // namespace settings_detail

}  // namespace quarnel
