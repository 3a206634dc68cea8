#pragma once
// The end of a run: Final_Output completes the calculated profiles, decides whether the control
// file is rewritten or saved beside it, writes the control file and the final listings, and
// calls the writer of every end-of-run file under its own condition.
//
// The run sequence calls Final_Output once, after the least-squares cycles, the annealing or the
// Monte Carlo search, with the whole job in memory. A run whose cycles ended abnormally
// (Run_Controls.Cycles_Ended_Abnormally) writes nothing: Final_Output returns at once.

namespace engine {

// `Phase_Table_Size`: the size of the phase table (the run sequence passes NPHT).
void Final_Output(int Phase_Table_Size);

}  // namespace engine
