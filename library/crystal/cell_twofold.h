// Crystal cell: the two-fold axes of a lattice and the conventional cell they imply.
//
// A lattice direction [u v w] is a two-fold axis of the metric when a reciprocal direction
// (h k l) with |u h + v k + w l| of 1 or 2 is parallel to it within an angular tolerance. The
// number and arrangement of the axes give the crystal system, the centring and the integer
// matrix whose rows are the conventional basis vectors in terms of the searched cell.
#pragma once

#include <optional>
#include <string>

#include "crystal/cell_core.h"
#include "numerics/array.h"

namespace quarnel {

inline constexpr int Max_Twofold_Axes = 12;

// The two-fold axes of a lattice, in ascending order of length.
struct Twofold_Axes_Record {
    int Count = 0;
    float Tolerance = 3.0f;                              // angular tolerance in degrees
    Mat<float, 3, Max_Twofold_Axes> Cartesian_Axes{};    // Cartesian components of each axis
    Mat<int, 3, Max_Twofold_Axes> Direct_Indices{};      // [u v w] of each axis
    Mat<int, 3, Max_Twofold_Axes> Reciprocal_Indices{};  // (h k l) parallel to it
    Vec<int, Max_Twofold_Axes> Index_Products{};         // |u h + v k + w l|
    Vec<float, Max_Twofold_Axes> Angles{};               // between [u v w] and (h k l)
    Vec<float, Max_Twofold_Axes> Lengths{};              // of each axis vector
    Mat3 Cell_Vectors{};                                 // columns: a, b, c in Cartesian components
};

// The two-fold axes of the cell's lattice within `tolerance` degrees (at most 12). A cell
// without a volume gives none and " Bad cell parameters ".
void Search_Twofold_Axes(const Cell_Type& cell, float tolerance, Twofold_Axes_Record& tw);

// The conventional cell of the lattice of the axes, the integer matrix to it (rows a', b', c'),
// a text naming the system and centring, and whether it was found. `length_tolerance` (default
// 0.2 angstrom) decides which axes count as equally long.
void Find_Conventional_Cell(const Twofold_Axes_Record& tw, Cell_Type& cell, IMat3& trans,
                            std::string& message, bool& ok,
                            std::optional<float> length_tolerance = std::nullopt);

}  // namespace quarnel
