// Symmetry module: Hall symbols. Reads a space-group symbol in Hall's explicit-origin notation
// (such as "-P 2ac 2n" or "P 61 2 (0 0 -1)") into the reduced operator list of its group, and
// completes tables of Seitz matrices from their generators, which the generator routine
// (symmetry_generators) shares.
//
// A Seitz matrix is a 4 x 4 integer matrix: the rotation in rows and columns 1 to 3, the
// translation in twelfths of the cell edges in rows 1 to 3 of column 4, and row 4 (0, 0, 0, 1).
// An operator table holds at most 24 of them with the identity first; it never holds the
// centring translations and, for a centrosymmetric group, not the images by the centre of
// symmetry either. Lattice letters are those of symmetry_lattice: P A B C I R F, and Z for a
// lattice whose centring vectors the generator routine derives.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

using Seitz_Matrix = Mat<int, 4, 4>;

constexpr int Max_Table_Operators = 24;

// Working table of one call: entries 1 to N_Entries are in use.
struct Operator_Table {
    int N_Entries = 0;
    Vec<Seitz_Matrix, Max_Table_Operators> Entries;
};

// How Complete_Operator_Table ended. The table is full when a 25th entry was due, so the
// entries reached then number Max_Table_Operators + 1.
enum class Table_Completion { Complete, Full_In_Powers, Full_In_Products };

// A translation symbol of a matrix symbol and its vector in twelfths.
struct Hall_Translation_Symbol {
    char Symbol;
    IVec3 Vector;
};

inline constexpr Vec<Hall_Translation_Symbol, 8> Hall_Translation_Symbols{{
    Hall_Translation_Symbol{'a', IVec3{{6, 0, 0}}},
    Hall_Translation_Symbol{'b', IVec3{{0, 6, 0}}},
    Hall_Translation_Symbol{'c', IVec3{{0, 0, 6}}},
    Hall_Translation_Symbol{'n', IVec3{{6, 6, 6}}},
    Hall_Translation_Symbol{'u', IVec3{{3, 0, 0}}},
    Hall_Translation_Symbol{'v', IVec3{{0, 3, 0}}},
    Hall_Translation_Symbol{'w', IVec3{{0, 0, 3}}},
    Hall_Translation_Symbol{'d', IVec3{{3, 3, 3}}},
}};

// The rotation that a matrix symbol of rotation order Order (1, 2, 3, 4 or 6) names about Axis:
// 'x', 'y', 'z' (either case), '*' (the body diagonal), the prime '\'' or the double prime '"'.
// The primed axes are face diagonals across First_Axis, the axis of the symbol's first matrix
// symbol ('x', 'y', 'z', '*', or a primed axis for the first symbol itself). False, with the
// rotation untouched, for a pairing the notation does not have.
bool Hall_Reference_Rotation(int Order, char Axis, char First_Axis, IMat3& Rotation);

// Completes Table, which holds the identity followed by the generators, into the reduced list
// of the group they generate with the lattice Lattice_Letter (Z_Centring holds the centring
// vectors in twelfths for a Z lattice and is read for no other letter). With Powers_Step the
// powers of every generator are entered first. Products are then entered pass by pass until
// the table is closed modulo the lattice translations: order identity, generators, powers,
// products in the order found. Translations are kept in 0 to 11 and reduced by the lattice.
// Products whose rotation elements grow beyond any crystallographic size count as filling the
// table, so that generators of an infinite group always end with a full table.
Table_Completion Complete_Operator_Table(Operator_Table& Table, char Lattice_Letter,
                                         bool Powers_Step, std::span<const IVec3> Z_Centring = {});

// Reads a Hall symbol (the first 16 characters of Hall_Text, letter case and leading blanks
// ignored) into the reduced operator list of its group: one operator per coset of the lattice
// translations and of the centre of symmetry, entry 1 the identity, translations in [0, 1).
// Outputs: System_Number 1 to 7 (triclinic to cubic), Centric_Code (1 acentric, 2 centre at the
// origin, 0 centre at Centre), IBRAVL 1 to 7 (P A B C I R F), N_Ops, Rotations and Translations
// (at least 24 entries; smaller arrays are enlarged), Bravais_Symbol (family and lattice letter,
// such as "mC"), N_Generators (matrix symbols read). An origin shift "(a b c)", in twelfths,
// applies to every operator, the centre of symmetry included. Sets the current lattice on
// success. Clears the module error state first; a malformed symbol, or one that does not
// describe a space group, sets it with a message, and the current lattice stays as it was.
void Read_Hall_Symbol(int& System_Number, int& Centric_Code, int& IBRAVL, int& N_Ops,
                      Rotation_List& Rotations, Translation_List& Translations,
                      std::string& Bravais_Symbol, Vec3& Centre, int& N_Generators,
                      std::string_view Hall_Text);

// ---------------------------------------------------------------------------------------------
// Shared with the generator routine.

namespace hall_detail {

Seitz_Matrix Make_Seitz(const IMat3& Rotation, const IVec3& Translation);
IMat3 Seitz_Rotation(const Seitz_Matrix& S);
IVec3 Seitz_Translation(const Seitz_Matrix& S);

// Each component into 0 to 11.
IVec3 Mod_Twelve(const IVec3& t);

// Whether x, in twelfths and each component in 0 to 11, is the origin or a centring vector of
// the lattice (for Z, of Z_Centring taken modulo 12).
bool Is_Lattice_Vector_12(const IVec3& x, char Letter, std::span<const IVec3> Z_Centring);

// Checks that a completed table is the reduced list of a space group and picks one operator per
// coset of the centre of symmetry. Centric_Code and Inversion_12 (the translation of the
// inversion, in twelfths) come in as known so far, Centric_Code 1 when no centre is known; an
// inversion found in the table sets them when none was known. Kept receives the entries to
// report, in table order. False when two entries share a rotation, when a rotation does not
// map the lattice onto itself, or when the centre of symmetry is not compatible with the table.
bool Select_Reduced_Operators(const Operator_Table& Table, char Letter,
                              std::span<const IVec3> Z_Centring, int& Centric_Code,
                              IVec3& Inversion_12, Vec<int, Max_Table_Operators>& Kept,
                              int& N_Kept);

}  // namespace hall_detail

}  // namespace quarnel
