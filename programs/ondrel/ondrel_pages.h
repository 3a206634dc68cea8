#pragma once
// The parameter pages the Refinement dialog opens, each for the phase and/or pattern it edits.
// Each returns when the page is closed; what OK stored is in the job.

namespace ondrel {

void Edit_Profile_Params(int phase, int pattern);

}  // namespace ondrel
