#pragma once
// The job reset: before a control file is read, every member of the fixed blocks that a control
// file can fill, and the allocated run-time arrays, go back to their defaults (zero, blank or the
// few built-in values). Members declared `Not_Reset` keep their values.

namespace engine {

// The six steps below, in this order.
void Reset_Job_Defaults();

// Step 1: the engine's error state, the number of phases, output flags, run scalars.
void Reset_General_Values();
// Step 2: the per-pattern tables.
void Reset_Pattern_Defaults();
// Step 3: the phase tables, symmetry tables and atom integer tables.
void Reset_Phase_Table_Defaults();
// Step 4: phase-by-pattern and constraint tables, SPEC_REF when allocated.
void Reset_Phase_Pattern_Defaults();
// Step 5: the refinable parameters, the texts and the allocated run-time arrays.
void Reset_Parameters_And_Texts();
// Step 6: run statistics and work values.
void Reset_Run_Work_Values();

}  // namespace engine
