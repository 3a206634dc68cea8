// Crystal cell: the binary block of a cell record and the metric listing.
//
// The block is 297 bytes with no framing of its own: the fifteen items of the record in order,
// reals as 4-byte little-endian IEEE single precision, matrices column by column, and the
// frame letter as one ASCII byte. It sits inside the binary stream files of the maps and
// diagrams, whose owners open them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "crystal/cell_core.h"

namespace quarnel {

// Writes the block of the cell at the current position of the unit, which the caller has
// opened for unformatted stream access. A failing write is the unit's error.
void Write_Cell_Record(const Cell_Type& cell, int unit);
// Reads a block from the current position of the stream unit, item by item: at the first item
// that cannot be read (end of file included) `ok` is false, the items before holding their new
// values and the others their old ones. A block read whole whose cell has edges that are no
// finite numbers above 0, or angles outside 0 to 180 degrees, is a damaged one: `ok` is false,
// as no calculation can take that cell.
void Read_Cell_Record(Cell_Type& cell, int unit, bool& ok);

// Writes the metric listing of the cell on the unit (the standard output when none is given).
void Print_Cell_Metrics(const Cell_Type& cell, std::optional<int> unit = std::nullopt);

namespace cell_detail {

inline constexpr std::size_t Cell_Block_Size = 297;

using Cell_Block = std::array<unsigned char, Cell_Block_Size>;

Cell_Block Pack_Cell_Block(const Cell_Type& cell);

// Reads the items of a block from its first `size` bytes, in order; an item that is not
// complete stops the read with false, the items before it holding their new values.
bool Unpack_Cell_Block(const unsigned char* bytes, std::size_t size, Cell_Type& cell);

}  // namespace cell_detail

}  // namespace quarnel
