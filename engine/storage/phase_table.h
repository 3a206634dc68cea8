#pragma once
// The phase-table operations: copying a phase into the first free phase slot and deleting a
// phase. Neither changes Nph: the caller raises it after a copy and lowers it after a delete.
// Every table member with a phase dimension moves with its phase, every member with an atom
// dimension with the phase's run of atoms.

namespace engine {

// The atoms of the phases before phase n: Nat(1) + ... + Nat(n - 1).
int Atoms_Before_Phase(int n);
// The atom positions in use: Nat(1) + ... + Nat(Nph).
int Atoms_In_Use();

// Copies phase n into slot Nph + 1 and its atoms after the last atom in use.
void Copy_Phase(int n);
// Removes phase n: the later phases move down one slot and their atoms close the gap.
void Delete_Phase(int n);
// Gives phase n `count` atoms: the atoms of the later phases move with the end of its run, the
// phase keeps its first atoms, and the atoms it gains start blank (no label, type, values or
// codes). Sets Nat(n). False, with nothing changed, when the counts are not valid or the job
// would hold more than NATS atoms.
bool Resize_Phase_Atoms(int n, int count);

}  // namespace engine
