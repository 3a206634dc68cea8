// Phases of refinement control files: the cell, space group and atoms of one phase as the
// engine's control-file writer prints them, and the splitters that report the data blocks of a
// CIF file or the phases of a control file as line ranges.
//
// The reader finds the phase blocks by their comment headers ("Data for PHASE") and, within
// the chosen block, the cell line after the header holding "alpha" and "gamma", the symbol
// before "<--Space", the atom count after "!Nat" and the atom records after "!Atom ... Typ".
// Markers are compared exactly, with regard to case. A line read for its numbers that holds one
// that is not finite (or a phase count or N_t beyond an integer) is refused with the module's
// error naming the line, where it would have dropped the atom or the count.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr int ZID_Max_Phases = 20;

void Get_ZID_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                       SpaceGroup_Record& group, Atom_List_Record& atoms,
                       std::optional<std::string_view> frame = std::nullopt,
                       std::optional<int> phase = std::nullopt);

// Outputs of the splitters: the number of blocks or phases, their names and, in column i of
// ranges (2 rows), the first and the last line of block or phase i. The arrays are the
// caller's; blocks beyond their room are counted but not stored.
void Split_Phases_File(std::string_view file_name, int& count, Array<std::string, 1>& names,
                       Array<int, 2>& ranges);
void Split_CIF_Phases(std::string_view file_name, int& count, Array<std::string, 1>& names,
                      Array<int, 2>& ranges);
void Split_ZID_Phases(std::string_view file_name, int& count, Array<std::string, 1>& names,
                      Array<int, 2>& ranges);

}  // namespace quarnel
