#pragma once
// The run set-up: the step of a run between reading the control file and the first cycle. It
// loads the chemical and scattering tables, decodes the codewords, reads each pattern's
// observed data and auxiliary files, prepares the backgrounds, obtains the reflections of every
// phase in every pattern with their scattering data, names the varied parameters, checks the
// normal matrix and the arrays, chooses each pattern's calculation mode, and writes the opening
// part of the listing (.out, unit 7) and the summary (.sum, unit 8), the symmetry file (.sym)
// and the header of the run-summary file (.rpa).

namespace engine {

// Works on the engine's data model and the run's files; the listing and the summary are open.
// A fatal condition stops the run (Show_Stop_Warning, Run_Stop). An error of the second
// decoding of the codewords returns early with FindFMT_Error_Code above 0, for the run sequence
// to report.
void Set_Up_Run();

// The reflections of every phase in every pattern generated and set up again for the model as it
// stands, as the set-up made them for the start.
void Remake_Reflection_Lists();

}  // namespace engine
