// Symmetry module: the space-group report of program listings, and the one-line description of
// an operator by the reference lists of m-3m and 6/mmm.
#pragma once

#include <optional>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Writes the report on Spg to the text unit (6, the console, when absent): number, symbols,
// setting, crystal system, Laue class and point group, lattice, operator and generator counts,
// centrosymmetry, asymmetric unit and centre of symmetry. The short form then lists the reduced
// operators two to a line; the full form (Full given, whatever its value) lists the centring
// vectors, every operator with its symmetry-element symbol and the special Wyckoff positions.
// Centring vectors of a Z lattice are listed in both forms. Changes nothing in Spg.
void Print_SpaceGroup_Info(const SpaceGroup_Record& Spg, std::optional<int> Unit = std::nullopt,
                           std::optional<bool> Full = std::nullopt);

// Writes the operator (Rot, Trans) as one line numbered Op_Number: its element symbol, its h
// label, its operator text and its Seitz symbol from the reference list of m-3m, or of 6/mmm
// after a group on hexagonal axes (Last_Group_Hexagonal). With Show_Magnetic_Line a second line
// gives the image of a moment (Mx, My, Mz) and Magnetic_Phase. Clears the module error state; a
// rotation that is no reference rotation, of either sign, sets it and writes nothing.
void Print_Ref_Operator_Line(int Unit, int Op_Number, const IMat3& Rot, const Vec3& Trans,
                             float Magnetic_Phase, bool Show_Magnetic_Line);

}  // namespace quarnel
