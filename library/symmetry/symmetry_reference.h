// Symmetry module: the reference rotations of the holohedries m-3m and 6/mmm. Locating a
// rotation among them, up to its sign, gives a signed position that names the operator, its
// symmetry-element symbol, its h1 to h48 label and its action on a moment (Mx, My, Mz).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Ref_Rotation_Table`: `quarnel::Ref_Rotation_Matrices`
// - `Hexagonal_Frame` (symmetry module state the symmetry block sets):
//   `quarnel::Last_Group_Hexagonal`
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"
#include "tables/pointgroup_lists.h"

namespace quarnel {

namespace detail {
// The rotation of a coordinate triplet written with unit coefficients, such as "(-x+y,-x  , z)".
constexpr IMat3 Rotation_Of_Triplet(std::string_view text) {
    IMat3 r;
    int row = 1, sign = 1;
    for (char c : text) {
        if (c == ',') {
            ++row;
            sign = 1;
        } else if (c == '-' || c == '+') {
            sign = c == '-' ? -1 : 1;
        } else if (c >= 'x' && c <= 'z') {
            r(row, c - 'x' + 1) = sign;
            sign = 1;
        }
    }
    return r;
}

constexpr Vec<IMat3, 36> Build_Ref_Rotation_Matrices() {
    Vec<IMat3, 36> m;
    for (int k = 1; k <= 24; ++k) m(k) = Rotation_Of_Triplet(Oh_Op_Triplets(k));
    for (int k = 1; k <= 12; ++k) m(24 + k) = Rotation_Of_Triplet(D6h_Op_Triplets(k));
    return m;
}
}  // namespace detail

// Positions 1 to 24: the proper rotations of m-3m in the order of Oh_Op_Triplets; positions
// 25 to 36: those of 6/mmm in the order of D6h_Op_Triplets. Read from the triplet lists, so the
// two cannot disagree.
inline constexpr Vec<IMat3, 36> Ref_Rotation_Matrices = detail::Build_Ref_Rotation_Matrices();

// The Hexagonal field of the space group built last; selects the 6/mmm references of
// Get_Ref_Rotation_Element and Get_Ref_Rotation_Symbol.
inline bool Last_Group_Hexagonal = false;

// Searches positions First to Last for the rotation, then for minus the rotation: Position is
// q for reference q, -q for minus reference q, the lower position winning. Not found: Position 0
// and the module error state says which group to rewrite the operator for. An empty range
// (Last < First) keeps Position and only reports when it is 0. Clears the error state first.
void Find_Ref_Rotation(const IMat3& Rotation, int First, int Last, int& Position);

// The 14-character symmetry-element symbol, such as " 4+ ( 0, 0, z)", on cubic or, after a
// hexagonal group, hexagonal axes; blank and the error state when not found.
void Get_Ref_Rotation_Element(const IMat3& Rotation, std::string& Text);

// The element symbol, " -> " and the label, such as " 3+ ( x, x, x) ->  h9".
void Get_Ref_Rotation_Symbol(const IMat3& Rotation, std::string& Text);

// The image of a moment, such as "( Mz, Mx, My)", searched over all 36 references.
void Get_Ref_Rotation_Text(const IMat3& Rotation, std::string& Text);

}  // namespace quarnel
