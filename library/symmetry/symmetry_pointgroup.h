// Symmetry module: the crystal system, Laue class and point group of an operator list, read
// from the kinds of its rotations, and the lattice type and centre of symmetry of an operator
// list. Also the number lookups of Laue-class and point-group symbols.
//
// Crystal systems: 1 triclinic "a", 2 monoclinic "m", 3 orthorhombic "o", 4 tetragonal "t",
// 5 trigonal "h", 6 hexagonal "h", 7 cubic "c" (number and crystal-family letter).
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

// Number of a Laue-class symbol, 1 ("-1") to 14 ("m-3m"; "m3m" too), 0 when it is none.
int Find_Laue_Index(std::string_view Text);
// Number of a point-group symbol, 1 ("1") to 39 ("m-3m"; "m3" gives 36, "m3m" 39), 0 for none.
int Find_Point_Group_Index(std::string_view Text);

// Laue class and point group of the reduced operators of Spg (its Centring and Hexagonal fields
// decide between centric and acentric, and the settings of trigonal groups). Both blank, with
// the module error state, when there are no operators or a rotation is not crystallographic;
// both blank without error when the counts fit no rule.
void Derive_Laue_And_Point_Group(const SpaceGroup_Record& Spg, std::string& Laue_Class,
                                 std::string& Point_Group);

namespace detail {
// Counts of the rotation kinds seen, by type code -6 .. 6.
struct Rotation_Kind_Counts {
    int by_code[13] = {};
    int& operator[](int code) { return by_code[code + 6]; }
    int operator[](int code) const { return by_code[code + 6]; }
};
// The crystal system from counts of the non-trivial kinds.
void Crystal_System_Of_Counts(const Rotation_Kind_Counts& c, int& System, std::string& Letter);
void Report_Axes_Rotation_Wrong();
}  // namespace detail

// Crystal system of N rotations (any list indexed from 1), taken without their inversion half.
// A rotation that is not crystallographic sets the module error state (which is not cleared
// first) and leaves the outputs as they were.
template <class List>
void Classify_Crystal_System(int N, const List& Rotations, int& System, std::string& Letter) {
    detail::Rotation_Kind_Counts counts;
    for (int k = 1; k <= std::min(N, static_cast<int>(Rotations.size())); ++k) {
        const int code = Classify_Rotation(Rotations(k));
        if (code == 0) {
            detail::Report_Axes_Rotation_Wrong();
            return;
        }
        ++counts[code];
    }
    detail::Crystal_System_Of_Counts(counts, System, Letter);
}

// The same for N operator texts (any list of texts indexed from 1); errors of reading a text
// stay in the error state.
template <class List>
void Classify_Crystal_System_Texts(int N, const List& Texts, int& System, std::string& Letter) {
    Rotation_List rotations(std::max(N, 0));
    const int n = std::min(N, static_cast<int>(Texts.size()));
    for (int k = 1; k <= n; ++k) Parse_Operator_Text(Texts(k), 1, rotations(k));
    Classify_Crystal_System(n, rotations, System, Letter);
}

// The lattice letter of N centring vectors matched in twelfths: F when two of A, B, C match,
// else the highest of P, A, B, C, I, R that matched; vectors matching none are ignored.
void Lattice_Letter_From_Vectors(int N, const Array<Vec3, 1>& Vectors, std::string& Letter);

// Lattice, centre of symmetry and crystal system of N_Ops operators: the lattice letter and
// index from the pure translations among them (unless Given_Letter imposes a letter other than
// P), Centric_Code 1 acentric, 2 with -1 at the origin, 0 with the centre at Centre off the
// origin, the crystal-system number and the two-character Bravais symbol such as "mC". Sets the
// current lattice through Make_Centring_Vectors; failures of the routines it calls stay in the
// module error state.
void Derive_Lattice_Type(int& System_Number, int& Centric_Code, int& Lattice_Index_Out, int N_Ops,
                         const Rotation_List& Rotations, const Translation_List& Translations,
                         std::string& Bravais_Symbol, Vec3& Centre, std::string& Letter,
                         std::optional<std::string_view> Given_Letter = std::nullopt);

}  // namespace quarnel
