// Exports for outside viewers: density maps as VTK XML structured grids (".vts") and as binary
// grid files (".pgrid", ".ggrid"), and a structure as a Protein Data Bank file (".pdb") with
// every atom expanded to its distinct positions in the cell.
//
// Each writer opens its own file (an existing file of that name is replaced), writes it whole
// and closes it. Binary files are little-endian, reals IEEE 32-bit unless stated, integers
// 32-bit. A file that cannot be opened or written sets Export_Error with "Error opening the
// file: <name>" (or "Error writing the file: <name>", after which the partial file is removed);
// no writer clears the flag.
#pragma once

#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "numerics/error_state.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

inline Error_State Export_Error_State;
inline bool& Export_Error = Export_Error_State.Flag;
inline std::string& Export_Error_Text = Export_Error_State.Text;

// The map (na, nb, nc points along a, b, c) over the fractional box [x_min, x_max) x ... as
// file_name + ".vts": Cartesian points of the cell's frame and the values, appended raw.
void Save_Grid_VTS(const Array<float, 3>& map, const Cell_Type& cell, float x_min, float x_max,
                   float y_min, float y_max, float z_min, float z_max, std::string_view file_name);

// CRYST1, ORIGX, SCALE and one ATOM record per distinct reduced position of every atom.
void Save_Structure_PDB(const Cell_Type& cell, const SpaceGroup_Record& group,
                        const Atom_List_Record& atoms, std::string_view file_name);

// The map with its cell behind a 152-byte header: file_name + ".pgrid" for map kind "P" or
// "p" (trailing blanks ignored), file_name + ".ggrid" otherwise. The title's first 79
// characters are kept.
void Save_Grid_File(const Array<float, 3>& map, const Cell_Type& cell, std::string_view title,
                    std::string_view file_name, std::string_view map_kind);
void Save_Grid_File(const Array<double, 3>& map, const Cell_Type& cell, std::string_view title,
                    std::string_view file_name, std::string_view map_kind);

}  // namespace quarnel
