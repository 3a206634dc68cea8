// Symmetry module: lattice centring. Turns a lattice letter into the lattice translations of
// one cell and keeps them as the module's current lattice, tells lattice translations apart,
// and names a lattice from its centring translations.
//
// Lattice index and letters: P 1, A 2, B 3, C 4, I 5, R 6 (obverse, on hexagonal axes), F 7,
// and Z 8 for a lattice whose centring translations the caller supplies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

constexpr int Max_Lattice_Points = 192;
inline constexpr std::string_view Lattice_Letters = "PABCIRFZ";

// The current lattice: overwritten by every call of Make_Centring_Vectors, whoever makes it, so
// a caller reads it right after its own call. Column 1 of Lattice_Translations is the origin.
inline int Lattice_Point_Count = 0;
inline Vec<Vec3, Max_Lattice_Points> Lattice_Translations;
inline int Lattice_Index = 0;
inline std::string Lattice_Letter;  // one character

// The current lattice as it was when the object was made, put back at the end of its scope.
class Saved_Lattice {
  public:
    Saved_Lattice() = default;

  private:
    Scoped_Restore<int, Vec<Vec3, Max_Lattice_Points>, int, std::string> saved_{
        Lattice_Point_Count, Lattice_Translations, Lattice_Index, Lattice_Letter};
};

// Sets the current lattice from the first character of Symbol that is neither a blank nor "-"
// (so "-P", "p" and a whole symbol "C m c m" all work), in either case. Z, or X, takes its
// N_Centring translations (origin not counted) from Centring_List; the optional arguments are
// read for no other letter. Clears the module error state first; an unknown letter, Z without
// its translations, or more than 191 of them, set it and leave the origin alone as lattice.
void Make_Centring_Vectors(std::string_view Symbol, std::optional<int> N_Centring = std::nullopt,
                           const Array<Vec3, 1>* Centring_List = nullptr);

// Whether V is a lattice translation of the lattice named by Letter, which must hold the letter
// alone (trailing blanks ignored): integral vectors always; for A, B, C, I, R, F (either case)
// also the vectors that differ from a centring translation by an integral one; for "Z" (upper
// case only) the centring translations of the current lattice. P and other letters accept
// integral vectors only. Integral means within Math_Tolerance.
bool Test_Lattice_Vector(const Vec3& V, std::string_view Letter);

// The lattice letter of N_Centring centring translations (origin not included), each matched
// in twelfths against the conventional ones; one that matches none, or four or more of them,
// give "Z". Components must lie in 0 to 1.
void Lattice_Letter_From_Centring(int N_Centring, const Array<Vec3, 1>& Centring_List,
                                  std::string& Letter);

namespace detail {
// The components times 12, to the nearest integer (halves away from zero).
IVec3 In_Twelfths(const Vec3& t);
// Which of A, B, C, I, R matches a vector in twelfths, as its lattice index (2 to 6); 0 for
// none. Both R translations count as R.
int Centring_Index_Of_Twelfths(const IVec3& t12);
}  // namespace detail

}  // namespace quarnel
