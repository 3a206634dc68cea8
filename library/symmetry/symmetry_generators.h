// Symmetry module: space groups from generator operators. Turns a list of generators (integer
// rotation, translation in cell fractions) into the reduced operator list of the group they
// generate, with its lattice, centre of symmetry, crystal system and Bravais symbol; and names
// and completes a list of centring vectors.
#pragma once

#include <string>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Generators in entries 1 to N_Ops of Rotations and Translations on input; on output the
// reduced operator list of their group (entry 1 the identity, translations in [0, 1), the
// arrays enlarged to 24 entries when smaller). Redundant generators are dropped or turned into
// the pure translations and inversions they imply; pure translations give the lattice (Z, with
// its completed centring vectors, when they are no conventional centring), inversions the
// centre of symmetry; a complete operator list of a group, in any order, gives that group.
// Translations are taken as the fractions they are: on the grid of twelfths (within 0.0002) the
// group is formed in twelfths; translations off that grid (an origin moved by 1/16 or 1/10, a
// file's fifths) form the group exactly in units of their least common denominator (a multiple
// of 12 up to 720), each reduced operator keeping a translation the generators gave it, so that
// no operator is moved to the nearest twelfth. A translation that is no such fraction is
// refused with a message.
// Outputs: System_Number 1 to 7, Centric_Code (1 acentric, 2 centre at the origin, 0 centre at
// Centre), IBRAVL 1 to 8 (P A B C I R F Z), Bravais_Symbol (family and lattice letter),
// N_Generators (generators kept), Lattice_Letter_Text (the letter). When both
// N_Centring and Centring_List are given they receive the centring vectors found, origin not
// counted. Sets the current lattice. Clears the module error state first; generators that are
// no symmetry operators, or that do not form a space group with the lattice found (the table
// of operators overflows), set it with a message, and N_Ops then keeps its input value while
// the arrays hold the generators as cleaned up.
void Build_Group_From_Generators(int& System_Number, int& Centric_Code, int& IBRAVL, int& N_Ops,
                                 Rotation_List& Rotations, Translation_List& Translations,
                                 std::string& Bravais_Symbol, Vec3& Centre, int& N_Generators,
                                 std::string& Lattice_Letter_Text, int* N_Centring = nullptr,
                                 Array<Vec3, 1>* Centring_List = nullptr);

// Names and completes N_Vectors centring vectors: vectors are reduced into the cell, repeats
// and null vectors dropped, and the set closed under sums modulo 1; N_Vectors becomes the count
// of what is left, in the first columns of Vectors (enlarged as needed). The letter is P when
// none is left, A, B, C, I, R or F for a conventional centring, Z otherwise. A closure beyond
// 191 vectors sets the module error state and stops.
void Complete_Centring_Vectors(int& N_Vectors, Array<Vec3, 1>& Vectors,
                               std::string& Lattice_Letter_Out);

}  // namespace quarnel
