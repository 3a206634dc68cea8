#pragma once
// The magnetic CIF of a commensurate magnetic phase, <code><n>.mcif: the structure in P 1 in
// the magnetic cell (the cell enlarged until every propagation vector is a lattice vector), each
// position of that cell once with its moment along the crystal axes.

namespace engine {

// Writes the file of phase n, whose atoms follow the first `offset` atoms of the job; false, with
// a message naming the file, when it cannot be written. Moments from basis functions (Isy -2)
// are not expanded yet: such a phase gets a message and no file.
bool Write_MCIF_File(int n, int offset);

}  // namespace engine
