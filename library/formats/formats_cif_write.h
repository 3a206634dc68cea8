// CIF writers: a structure (cell, symmetry, atom sites and anisotropic displacements) inside a
// submission form or alone, and the skeleton of a powder-profile data block.
#pragma once

#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Form code 2 and above: a short banner and one data block with the cell, the symmetry and the
// atom sites (form 2 with the section title). The block is named "data_" and the title, its
// blanks written as underscores ("data_?" for a blank title). Site occupancies are the sites'
// chemical occupancies (by the rule of Occupancy_Normaliser, crystal/atom_cell.h, for a list
// whose occupancies may stand at one scale, Scaled_Occupancies);
// U_iso_or_equiv of an anisotropic atom is its equivalent isotropic U. A file that cannot be
// written raises Format_Error.
void Write_CIF_Submission_Form(std::string_view file_name, int form_code, std::string_view title,
                               const Cell_Type& cell, const SpaceGroup_Record& group,
                               const Atom_List_Record& atoms);

// The profile block skeleton: header, block identifier (0: unknown, "?"), the loop of profile
// points with one row of unknown values, and the character-set test lines.
void Write_CIF_Profile_Block(std::string_view file_name, int block_number);

}  // namespace quarnel
