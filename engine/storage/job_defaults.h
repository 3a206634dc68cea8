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

// A job made from nothing rather than read from a control file (a program's new job, a template,
// an imported structure): the job reset, then every member, run-time array and scalar the reset
// keeps, back to the values a program starts with. The readers set those for each phase and
// pattern they read; a job that no reader fills would otherwise take them from the job before
// (an angle restraint count with no restraints, say, which the control file then holds).
void Reset_Whole_Job();

}  // namespace engine
