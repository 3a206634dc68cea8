#pragma once
// The steps of the end of a run that write the control file and the final listings; the
// end-of-run sequence (cycle/final_output.h) calls them in its order.

#include <string>

namespace engine {

// True when the refined parameters go beside the control file (".new") instead of replacing
// it: a least-squares or calculated job outside sequential mode whose final Chi2 is not below
// 1.2 times its initial Chi2. `refined` is false when some refined pattern is calculated only
// (|Job| > 1, Job not 4).
bool Save_Beside_Control_File(bool refined);

// The control-file decision and one call of the writer (nothing when Zid is 0); a writer
// failure is reported through Write_Message, the run goes on with its other outputs and
// Control_File_Not_Written holds the name of the file that was not written.
void Write_Control_File(bool refined);
// Set by Write_Control_File, cleared at its call; the run sequence ends such a run as a failure.
// Also set when the refined file, written whole, cannot take its place as the run gives its job
// free (Unlock_Job, after the run sequence has returned).
inline std::string Control_File_Not_Written;
// For a front end once the run sequence has returned: a refined control file that could not take
// its place ends the run as a failure, through Show_Stop_Warning, naming the file. Every front
// end calls it after each run (one job, each run of a series, each "same again").
void Stop_If_Control_File_Not_Written();

// On the listing (unit 7): the inverse of the normal matrix with the last shifts (Mat 3), the
// correlations above 50 % (Mat not 0), both only with more than one refined parameter; and the
// final list of the refined parameters.
void Write_Inverse_Matrix_Listing();
void Write_Correlation_Listing();
void Write_Final_Parameter_List();

}  // namespace engine
