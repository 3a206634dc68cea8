#pragma once
// The bond-valence run of a phase (Jdi 3 or 4): the refined structure as a QKF file with the
// instructions of the bond-valence program, read back with the library's structure reader, and
// what that program would do with it in-process: distances and angles with their deviations
// (<code>_<n>.dis), a restraints file (Jdi 3), the CIF geometry loops (Rpa -1, Jdi 3) and the
// bond-valence sums when the phase asks for them ("BVS").

#include <string>

namespace engine {

// The QKF file of phase n, <code>_<n>.qkf (a phase described by symmetry modes has it written
// by the mode structures, which run before).
std::string Bond_Valence_Base_Name(int n);

void Run_Bond_Valence_Phase(int n);

}  // namespace engine
