// Symmetry module: the Hermann-Mauguin symbol reader. A symbol in any setting, short or full
// (P 21/c, P 1 21/c 1, C m c a, I 41/a m d, R -3 c, F d -3 m), is turned by fixed rules per
// crystal family into the reduced operator list of its group: one operator per coset modulo the
// centring translations and, for a centrosymmetric group, modulo the inversion at the origin,
// the identity first. Centrosymmetric groups come out with the centre at the origin, rhombohedral
// groups on hexagonal axes. No table of groups is consulted.
//
// Also here: the check of a split symbol, the folding of translations into the cell, the
// Laue-class and point-group names looked up by their numbers, and the table row of a symbol
// written without the blanks between its parts.
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// A symbol split by symmetry direction: row j holds the part for direction j, column k its k-th
// character; unused positions are blanks.
using HM_Direction_Table = Mat<char, 3, 4>;

// A table of blanks, the start of every split.
HM_Direction_Table Blank_HM_Direction_Table();

// Reads the symbol in the first 20 characters of HM_Text (leading blanks skipped, either letter
// case, blanks between the lattice letter and the first part optional) and gives:
//   System_Number  1 triclinic, 2 monoclinic, 3 orthorhombic, 4 tetragonal, 5 trigonal,
//                  6 hexagonal, 7 cubic;
//   Centric_Code   1 acentric, 2 centrosymmetric with the centre at the origin;
//   IBRAVL         lattice index 1 P, 2 A, 3 B, 4 C, 5 I, 6 R, 7 F; 0 when none was read;
//   N_Ops          operators in the reduced list (1, 2, 3, 4, 6, 8, 12 or 24), entries 1 to
//                  N_Ops of Rotations and Translations, translations in [0, 1);
//   Bravais_Symbol family letter (a, m, o, t, h, c) and lattice letter; "hP" for hexagonal.
// Rotations and Translations are given 24 entries when they have fewer; their first 24 entries
// are cleared, entry 1 the identity. Clears the module error state first and reports a symbol it
// cannot read through it (N_Ops then 1); on success sets the current lattice through
// Make_Centring_Vectors. Symbols with an origin-choice or axes suffix (":1", ":R") are refused.
void Read_HM_Symbol(int& System_Number, int& Centric_Code, int& IBRAVL, int& N_Ops,
                    Rotation_List& Rotations, Translation_List& Translations,
                    std::string& Bravais_Symbol, std::string_view HM_Text);

// Checks a split symbol: allowed characters only, no fivefold axis, no character repeated within
// a direction, no axis digit directly followed by a plane letter or the reverse, at most one plane
// per direction, no screw axis written with a digit below its successor. Clears the module error
// state first and reports the first failure through it.
void Check_HM_Symbol(const HM_Direction_Table& Direction_Chars);

// Folds each component x of the first N translations to (x + 10) - trunc(x + 10); sets
// Centric_Code, when given, to 2 - Acentric_Flag.
void Fold_Translations(int N, int Acentric_Flag, Translation_List& Translations,
                       int* Centric_Code = nullptr);

// Whether Text writes the Hermann-Mauguin symbol Spaced (parts separated by single blanks, as
// the space-group table holds them) with some or all of the blanks between its parts left out,
// letter case and leading and trailing blanks ignored: Fm-3m and F m-3m write F M -3 M, P121/c1
// writes P 1 21/C 1. A blank that is written must stand where Spaced has one (P 21 /c writes no
// symbol); blanks written twice count once. An underscore writes the screw part of an axis as a
// subscript: it must stand between two digits of one part (P2_1/c, P4_2/mnm), so that P4_22
// writes P 42 2, which is not P 4 2 2.
bool HM_Symbol_Written_As(std::string_view Spaced, std::string_view Text);

// The first row of SpaceGroup_Table whose Hermann-Mauguin symbol Text writes (as
// HM_Symbol_Written_As tells; a setting suffix such as ":1" is a part of the symbol like any
// other), or -1 when none does or the table is not loaded.
int Find_Written_HM_Row(std::string_view Text);

// Entry Laue_Class_Number (1 to 16) of Laue_Class_Names; any other number sets the module error
// and leaves Group_Name as it was.
void Get_Laue_Class_Name(int Laue_Class_Number, std::string& Group_Name);

// Entry Point_Group_Number (1 to 41) of Point_Group_Names; any other number sets the module
// error and leaves Group_Name as it was.
void Get_Point_Group_Name(int Point_Group_Number, std::string& Group_Name);

}  // namespace quarnel
