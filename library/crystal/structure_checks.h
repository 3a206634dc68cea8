// The numbers of a structure that a program is given (cell, atom positions, temperature factors,
// occupancies, charges), checked before they enter a calculation: the structure readers refuse
// numbers that are not finite, but keep others that no calculation can use (a cell edge of 0, a
// coordinate of 1e30), and a structure may come from elsewhere; no calculation should meet a
// number that is not finite or a fractional coordinate beyond what single precision resolves.
#pragma once

#include <string>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"

namespace quarnel {

// The largest magnitude of a fractional coordinate: single precision keeps its fraction to
// 1e-4, well inside the tolerances of the lattice and distance tests (from 8192 on it keeps no
// more than 1e-3).
constexpr float Max_Fractional_Coordinate = 1000.0f;

// What is wrong with the numbers of the cell or of the first atom at fault, naming the atom by
// its label ("" when every number can be used).
std::string Structure_Number_Fault(const Cell_Type& cell, const Atom_List_Record& atoms);

// The same checks of one cell and of one fractional position, which the structure readers make
// where they read them, so that the refusal names the line: "The cell needs finite edges above
// 0 and angles between 0 and 180 degrees", "a coordinate is not a finite number of at most
// 1000 in magnitude"; "" when the numbers can be used.
std::string Cell_Number_Fault(const Vec3& lengths, const Vec3& angles);
std::string Position_Number_Fault(const Vec3& position);

}  // namespace quarnel
