// Reflections module: group-theoretical tests on Miller indices. Absence of reflections with
// real indices in a space group or for a set of centring vectors, equivalence of two
// reflections, multiplicity and the list of distinct equivalents, and the phase of a structure
// factor carried over to the indices transformed by an operator.
//
// Indices are row vectors: an operator (R, t) maps h to h R and shifts the phase by -360 h.t
// degrees. Real indices and real phases h.t compare within 0.0002 in single precision. The
// routines read the operator list and counts of the group and change nothing; operator counts
// beyond the group's operator array are cut to the array.
#pragma once

#include <cstdint>
#include <optional>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr float Reflection_Index_Tolerance = 0.0002f;

// Centring vectors of a lattice, possibly combined with time reversal. Column k of Vectors
// holds a translation in rows 1-3 and, when the array has a fourth row, its time-reversal sign
// (positive for an ordinary translation, zero or negative with time reversal).
struct Lattice_Centring_Record {
    std::int32_t Count = 0;
    bool Is_Set = false;
    Array<float, 2> Vectors;
};

// Absent when an operator with h R = h (within the tolerance) has a phase h.t that is not an
// integer. Centring translations are operators of the list, so lattice absences count too.
bool Is_Reflection_Absent_Real(const Vec3& h, const SpaceGroup_Record& Spg);

// Absent when one of the centring vectors forbids h: an ordinary translation when h.t is a half
// or a third of an odd count of turns (2 h.t rounds to an odd integer), a translation with time
// reversal when h.t is integral. False when the record is not set or holds no vector.
bool Is_Lattice_Absent(const IVec3& h, const Lattice_Centring_Record& Lattice);

// Whether h2 is an image h1 R of h1 under a reduced operator, or, for a centric group (centre
// at the origin or not), under one of their products with the inversion; with Friedel true,
// also when -h2 is such an image. Translations play no part.
bool Are_Equivalent_Reflections(const IVec3& h1, const IVec3& h2, const SpaceGroup_Record& Spg,
                                std::optional<bool> Friedel = std::nullopt);
bool Are_Equivalent_Reflections_Real(const Vec3& h1, const Vec3& h2, const SpaceGroup_Record& Spg,
                                     std::optional<bool> Friedel = std::nullopt);

// The number of reflections equivalent to h. Without Friedel's law the number of distinct images
// h R under the rotations of the group; with it, the number of distinct reflections h R and
// -h R. Both are independent of the origin.
int Calc_Reflection_Multiplicity(const IVec3& h, const SpaceGroup_Record& Spg, bool Friedel);
int Calc_Reflection_Multiplicity_Real(const Vec3& h, const SpaceGroup_Record& Spg, bool Friedel);

// The distinct images of h under the reduced operators in columns 1 to N of List (3 rows), h
// first. When Friedel is true or the group is centric, an image whose negative is listed is
// left out and columns N+1 to 2N then receive the negatives of columns 1 to N, so every
// equivalent appears once and N is the multiplicity. The first 2 x (number of reduced operators)
// columns are cleared first; a List with fewer columns, or not of 3 rows, is enlarged to 3 x
// that number.
void Get_Equivalent_Reflections(const IVec3& h, const SpaceGroup_Record& Spg, bool Friedel, int& N,
                                Array<int, 2>& List);
void Get_Equivalent_Reflections_Real(const Vec3& h, const SpaceGroup_Record& Spg, bool Friedel,
                                     int& N, Array<float, 2>& List);

// K = h R and the phase of K: mod(Phase - 360 h.t + 3600, 360) in double precision, rounded to
// single at the end (mod keeps the sign of the dividend).
void Transform_Reflection_Phase(const IVec3& h, float Phase, const Sym_Operator_Record& Op,
                                IVec3& K, float& New_Phase);
void Transform_Reflection_Phase_Real(const Vec3& h, float Phase, const Sym_Operator_Record& Op,
                                     Vec3& K, float& New_Phase);

}  // namespace quarnel
