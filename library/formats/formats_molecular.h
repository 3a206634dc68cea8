// Molecular crystals from structure files: the cell, the space group, the atoms as free atoms
// and, from QKF files, the molecules of their MOLE or MOLEX blocks, each placed in the crystal by
// the XYZ_FRAME line that may follow its block.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/formats_core.h"
#include "formats/formats_job.h"
#include "molecules/molecule_records.h"
#include "numerics/array.h"

namespace quarnel {

// The mode chooses the reader as for Load_Crystal_Structure ("cif", "zid", "shx", otherwise
// QKF); only QKF files carry molecules. Failures are in Format_Error, cleared at the start.
void Load_Molecular_Crystal(std::string_view file_name, Molecular_Crystal_Record& crystal,
                            std::optional<std::string_view> mode = std::nullopt,
                            std::optional<int> phase = std::nullopt, Job_Description* job = nullptr,
                            File_Lines* file_lines = nullptr,
                            std::optional<std::string_view> frame = std::nullopt);

// The molecules of the phase's block (phase 1 without one) of QKF lines 1..n into the crystal,
// whose cell places them. A block without molecule lines leaves the crystal's molecules alone.
void Get_QKF_Molecules(const Array<std::string, 1>& lines, int n, Molecular_Crystal_Record& crystal,
                       std::optional<int> phase = std::nullopt);

}  // namespace quarnel
