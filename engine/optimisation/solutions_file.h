#pragma once
// The best configurations of a search as control-file phase blocks: <code>.so1 .. .so9, one
// file per stored configuration (at most nine), each holding every phase of the job from its
// title down to its atom records, with the atoms set to that configuration. A file can be pasted
// into a control file and refined.

namespace engine {

// Writes files min(Nsolu, 9) down to 1; afterwards the atoms hold configuration 1.
void Write_Solutions_File(int pat);

// The codeword of an atom slot: sign(m) (10 n + |m|) for parameter n with multiplier m, 0 for
// a slot that is not refined.
float Slot_Codeword(int number, float multiplier);

}  // namespace engine
