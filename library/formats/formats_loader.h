// The structure loader: the one call through which programs obtain a cell, a space group and
// an atom list from a QKF keyword file, a CIF data block, a SHELX file or one phase of a
// control file.
#pragma once

#include <optional>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "formats/formats_job.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// The mode chooses the reader by the table of structure-file kinds (formats_kinds.h), from its
// first three letters in any case: "cif", "zid" (control-file phase), "shx" (SHELX), "qkf", the
// QKF reader also without a mode. A mode the table does not hold is refused, naming it. The
// readers see every line whole (a line beyond File_Line_Width refuses the file). A File_Lines
// record that holds lines is read in place of the file; an empty one is filled with the file's
// lines, so that further calls on it do not read the file again. Failures are in Format_Error,
// which is cleared at the start of every call.
void Load_Crystal_Structure(std::string_view file_name, Cell_Type& cell, SpaceGroup_Record& group,
                            Atom_List_Record& atoms,
                            std::optional<std::string_view> mode = std::nullopt,
                            std::optional<int> phase = std::nullopt, Job_Description* job = nullptr,
                            File_Lines* file_lines = nullptr,
                            std::optional<std::string_view> frame = std::nullopt);

}  // namespace quarnel
