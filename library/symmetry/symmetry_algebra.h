// Symmetry module: the arithmetic of symmetry operators (application, equality exactly or
// modulo lattice translations, products, inverses), the multiplication table and comparison
// of space groups, the classification of rotations, the one-character tests of the symbol
// readers, two fraction writers and the vector-table initialiser.
//
// An operator maps x to Rotation x + Translation; the product A.B applies B first. Two
// translations are equal when no component differs by more than 0.0002.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numerics/algebra3d.h"
#include "numerics/array.h"
#include "numerics/math_predicates.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr float Operator_Tolerance = 0.0002f;

// The image of the point, in single precision and not reduced into the cell.
inline Vec3 Apply_Operator(const Sym_Operator_Record& Op, const Vec3& X) {
    Vec3 y;
    for (int i = 1; i <= 3; ++i)
        y(i) = ((static_cast<float>(Op.Rotation(i, 1)) * X(1) +
                 static_cast<float>(Op.Rotation(i, 2)) * X(2)) +
                static_cast<float>(Op.Rotation(i, 3)) * X(3)) +
               Op.Translation(i);
    return y;
}

inline bool Operators_Equal(const Sym_Operator_Record& A, const Sym_Operator_Record& B) {
    for (int i = 1; i <= 3; ++i)
        if (std::abs(A.Translation(i) - B.Translation(i)) > Operator_Tolerance) return false;
    return A.Rotation == B.Rotation;
}

// Equal rotations, and translations that differ by a lattice translation of the lattice named
// by Letter (the letter alone, as for Test_Lattice_Vector).
bool Operators_Equal_Mod_Lattice(const Sym_Operator_Record& A, const Sym_Operator_Record& B,
                                 std::string_view Letter);

// True unless one of the first N entries of the list (any list indexed from 1 by List(k))
// equals the operator.
template <class List>
bool Operator_Not_In_List(const Sym_Operator_Record& Op, int N, const List& Ops) {
    for (int k = 1; k <= N; ++k)
        if (Operators_Equal(Op, Ops(k))) return false;
    return true;
}

// A.B with the translation not reduced.
inline Sym_Operator_Record Multiply_Operators(const Sym_Operator_Record& A,
                                              const Sym_Operator_Record& B) {
    Sym_Operator_Record p;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            p.Rotation(i, j) = A.Rotation(i, 1) * B.Rotation(1, j) +
                               A.Rotation(i, 2) * B.Rotation(2, j) +
                               A.Rotation(i, 3) * B.Rotation(3, j);
    for (int i = 1; i <= 3; ++i)
        p.Translation(i) = ((static_cast<float>(A.Rotation(i, 1)) * B.Translation(1) +
                             static_cast<float>(A.Rotation(i, 2)) * B.Translation(2)) +
                            static_cast<float>(A.Rotation(i, 3)) * B.Translation(3)) +
                           A.Translation(i);
    return p;
}

// A.B with the translation reduced into the cell unless Reduce is given and false.
Sym_Operator_Record Compose_Operators(const Sym_Operator_Record& A, const Sym_Operator_Record& B,
                                      std::optional<bool> Reduce = std::nullopt);

// The inverse (R^-1, -R^-1 t). Clears the module error state; a singular rotation sets it
// ("Inversion Matrix Failed") and gives zero outputs.
void Invert_Operator(const IMat3& Rotation, const Vec3& Translation, IMat3& Inverse_Rotation,
                     Vec3& Inverse_Translation);

// Table(i, j) = k such that Op(i).Op(j) is Op(k) modulo the group's lattice, over the reduced
// operators and their inversion images (all operators, modulo whole cells, when Full is given
// and true). A table smaller than n x n is enlarged. A product found in no operator sets the
// module error state and stops, the rest of the table 0.
void Build_Multiplication_Table(const SpaceGroup_Record& Spg, Array<int, 2>& Table,
                                std::optional<bool> Full = std::nullopt);

// Same multiplicity and the same set of operator texts, as written, in any order.
bool Is_Same_Group(const SpaceGroup_Record& Spg1, const SpaceGroup_Record& Spg2);

// Same multiplicity and the same operators modulo whole cells, in any order: the same group in
// the same setting and origin, however its operators are written or ordered.
bool Same_Operator_Set(const SpaceGroup_Record& Spg1, const SpaceGroup_Record& Spg2);

// Whether one of the rotations 2 to N has a first or second column whose absolute values add
// up to more than 1, as those of hexagonal axes do.
template <class List>
bool Has_Hexagonal_Rotations(int N, const List& Rotations) {
    for (int k = 2; k <= N; ++k) {
        const IMat3& r = Rotations(k);
        for (int j = 1; j <= 2; ++j)
            if (std::abs(r(1, j)) + std::abs(r(2, j)) + std::abs(r(3, j)) > 1) return true;
    }
    return false;
}

// Rotation type code from determinant and trace: 1, 2, 3, 4, 6 for proper rotations, -1 the
// inversion, -2 a mirror, -3, -4, -6 rotoinversions, 0 for anything else.
inline int Classify_Rotation(const IMat3& R) {
    const int det = Determinant_3x3(R);
    const int trace = Matrix_Trace(R);
    if (det == 1) {
        switch (trace) {
            case 3:
                return 1;
            case 2:
                return 6;
            case 1:
                return 4;
            case 0:
                return 3;
            case -1:
                return 2;
            default:
                return 0;
        }
    }
    if (det == -1) {
        switch (trace) {
            case 1:
                return -2;
            case 0:
                return -3;
            case -1:
                return -4;
            case -2:
                return -6;
            case -3:
                return -1;
            default:
                return 0;
        }
    }
    return 0;
}

// Tests of a whole text (trailing blanks ignored): one of "1" to "6"; one of the upper-case
// mirror and glide letters A, B, C, D, M, N; one of x, y, z in either case.
bool Is_Rotation_Order_Char(std::string_view Text);
bool Is_Mirror_Glide_Letter(std::string_view Text);
bool Is_Coordinate_Letter(std::string_view Text);
// Whether the text occurs in "0123456789": a digit, a run of consecutive digits, or empty.
bool Is_Numeral_Char(std::string_view Text);

// The translation as fractions, such as ( 1/2,0,-1/4): a blank where a plus sign stood.
void Format_Translation_Text(const Vec3& Translation, std::string& Text);

// The operator as a basis change, such as (1/2,0,0; a,b,c).
void Format_Operator_Basis_Text(const IMat3& Rotation, const Vec3& Translation, std::string& Text);

// A small table of vectors: Capacity columns of 3 (or 4) real components.
struct Vector_Table_Record {
    std::int32_t Capacity = 0;
    std::int32_t Count = 0;
    Array<float, 2> Items;
};

// Gives the table max(N, 0) zeroed columns of 4 rows when Four_Rows is given and true, else 3,
// Capacity N and Count 0.
void Init_Vector_Table(Vector_Table_Record& Table, int N,
                       std::optional<bool> Four_Rows = std::nullopt);

}  // namespace quarnel
