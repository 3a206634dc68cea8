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
// that the file reads back whole. A centrosymmetric group with its centre away from the origin
// ends the file after the ZERR line with " ERROR: Origin not at -1 ". A file that cannot be
// written raises Format_Error.
void Write_SHELX_Instructions(std::string_view file_name, int mode, std::string_view title,
                              float wavelength, int z, const Cell_Type& cell,
                              const SpaceGroup_Record& group, const Atom_List_Record& atoms);

}  // namespace quarnel
