#pragma once
// The parts of a phase's profile block that Read_Profile_Records calls for each pattern: the
// peak-shift, size and strain model records, the close of the pattern block (the cell as the
// reciprocal metric, the squared reciprocal lengths of the phase's directions), and, after the
// last pattern, the propagation vectors and chiral fractions.

namespace engine::phase_reading {

// Peak-shift, size and strain records, the Lorentzian strain and the further parameters.
bool Read_Model_Records(int n, int pattern);

// Slots 6-11 become the reciprocal-metric coefficients of the constrained cell; then the
// pattern's special reflections are read.
bool Close_Pattern_Block(int n, int pattern);

// The propagation vectors of the phase with their codewords and, for a magnetic phase whose
// vectors are not equivalent to their opposites, the chiral fractions.
bool Read_Propagation_Vectors(int n);

}  // namespace engine::phase_reading
