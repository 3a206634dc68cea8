// The SHELX instruction writer: title, cell and its deviations, lattice code, symmetry
// operators and a short instruction block chosen by the mode.
#pragma once

#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Mode 0: Patterson block (PATT); 1: direct methods (TREF); 2: least squares with the atoms;
// any other: no block. Mode 2 names the species of the atoms on the SFAC line and writes each
// atom with its species number and U (isotropic, or the six U_ij with a continuation line), so
// that the file reads back whole. The symmetry reads back to the group's own operators: a
// centrosymmetric group with its centre away from the origin, which no positive LATT code
// describes, gets a negative code and the SYMM lines of its inversion images as well, and a
// lattice without a code (Z) the SYMM lines of its centring translations. A file that cannot be
// written raises Format_Error.
void Write_SHELX_Instructions(std::string_view file_name, int mode, std::string_view title,
                              float wavelength, int z, const Cell_Type& cell,
                              const SpaceGroup_Record& group, const Atom_List_Record& atoms);

}  // namespace quarnel
