#pragma once
// The atom file of a phase, <code><n>.atm, offered to the Fourier-map programs: the cell, the
// space-group symbol and every atom expanded by the phase's operators (and, with |Jdi| 2, by the
// inversion and the centring translations, through a cell transformation), each position once.

namespace engine {

// Writes the file of phase n, whose atoms follow the first `offset` atoms of the job. The atoms
// of magnetic and modulated phases are not expanded yet: such a phase gets a message and no
// file.
void Write_ATM_File(int n, int offset);

}  // namespace engine
