#pragma once
// The observed intensities of a profile-matching phase handed on: reflections that overlap too
// closely to be told apart are grouped and summed, and the list is written as an
// integrated-intensity file (<code><n>_cltr.int, which the engine reads back) or as a
// reflection file <code>.pow with a control template <code>.cdr for a structure-solution
// program; the two grouping conditions go into the listing.
//
// The phase block of the end of a run collects the list during its reflection loop, in a
// store of its own: the pattern's FOBS and SIGM keep each reflection's value for the files
// written later in the run.

#include <vector>

namespace engine {

struct Obs_Entry {
    int reflection = 0;  // number in the pattern's reflection list
    float value = 0.0f, sigma = 0.0f;
};

// The grouped list: values and deviations rewritten in place, the group marks and sizes.
struct Obs_Groups {
    std::vector<float> value, sigma;
    std::vector<int> mark, size;
    std::vector<bool> closes;  // the entry that closes its group
};

// Groups the list for the phase's Jvi (11, -11, 12 or -12) with the constants cw and ci, from
// the positions and full widths of the entries.
Obs_Groups Group_Obs_Entries(const std::vector<Obs_Entry>& list, const std::vector<float>& position,
                             const std::vector<float>& fwhm, int jvi, float cw, float ci);

// The list collected for phase n in pattern p; the files its Jvi asks for.
std::vector<Obs_Entry>& Obs_Intensity_List();
void Write_Obs_Intensity_File(const std::vector<Obs_Entry>& list, int n, int p);

}  // namespace engine
