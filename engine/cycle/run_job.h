#pragma once
// The run sequence: one complete run of the engine for the current job code (entry 0 of
// Run_File_Names). Defined by the run sequence (run_job.cpp beside this header); the front ends
// call it once per job and, in sequential mode, once per data file.

#include <optional>

namespace engine {

// `mode` 1 reads the control file from the job code + ".new", any other value from
// ".zid" (both front ends pass 0); `reader_flag` is handed on to Read_ZID_File as it is.
// A fatal condition stops through Show_Stop_Warning (Run_Stop); otherwise the run returns with
// the file-name tables and the pattern count describing the job just run and the
// reduced chi-square of each pattern in Pattern_Block.Pattern_Chi2.
void Run_Job(int mode, std::optional<int> reader_flag = std::nullopt);

// Steps of the run between the reader and the cycles: the structure-factor factors of each
// crystal phase from its space group (the operators summed, the centric code, the factors of
// the stored parts and of F^2), where they are still unset; and the background-refined flag of
// every pattern whose background coefficients carry refined parameters.
void Set_Phase_SF_Factors();
void Set_Background_Refined_Flags();

}  // namespace engine
