#pragma once
// The two searches for a starting structure that a job runs instead of the least-squares
// cycles: simulated annealing (|Cry| = 3) and the Monte Carlo search (|Cry| = 2, titled a grid
// search when Cry is -2). Both leave the best configuration of every searched phase in the
// model and write it, with the others kept, as control-file phase blocks (<code>.so1 ...).

#include <string>

namespace engine {

// The simulated annealing of every phase with |Irf| = 4 in pattern pat over the t parameters of
// the limits list: the trace by temperature (<code>.anl) and by cycle (<code>.cfg), the
// multi-frame structure file (<code>.snl, Ls2 = 6) and the structure-viewer file simann.qvs
// (Ls2 = 4 or 5), the reports to the message window, the listing and the summary.
void Run_Simulated_Annealing(int pat, int t);

// NCyclM random configurations of every phase with |Irf| = 4 in pattern pat, rated by RF2.
void Run_Montecarlo_Search(int pat);

// The checks made before either search: the settings and the limits list against what the
// search can use. A fault stops the run with a message naming it.
void Check_Search_Settings(int pat, bool annealing);

// The first line of the two annealing traces.
inline const std::string Annealing_Trace_Title = "! Simulated Anneling Run from Marlinde 2000";

}  // namespace engine
