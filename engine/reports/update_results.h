#pragma once
// What the cycle step's updates (cycle/cycle_step.h) leave for the report sections, which only
// write it. The atoms of a phase (Update_Atom_Slots): for each block of the report and each
// atom, the atom's values as that block's update left them with the shifts and printed
// deviations of the update's work arrays then, the refused form-factor shifts, the magnetic
// moments' and domains' shifts and deviations. The global parameters of a pattern
// (Update_Pattern_Global_Slots): the resets whose warnings the pattern section writes.

#include <array>
#include <vector>

#include "engine/reports/report_common.h"
#include "engine/storage/engine_limits.h"

namespace engine {

// One atom after one block's update (index = slot). The shifts and deviations are the work
// arrays as they stood then: slots the block does not update keep what an earlier one left.
struct Atom_Slot_Results {
    std::array<float, NAT_P + 1> value{}, shift{}, sigma{};
};

struct Atom_Update_Results {
    // By atom of the phase (0 its first atom), for each block.
    std::vector<Atom_Slot_Results> table, displacements, betas, form_factors;
    // Form-factor shifts of the atom refused as out of all proportion, each with its warning.
    std::vector<int> refused;
    // Magnetic slots P6 .. P15 of the atom (index = slot).
    std::vector<std::array<Report_Update, 16>> moments;
    // Domain populations (item, domain).
    std::array<std::array<Report_Update, Max_Mag_Domains + 1>, 3> domains{};
};
inline Atom_Update_Results Atom_Update;

// The global parameters of the pattern being reported: the microabsorption resets the update
// made, whose warnings the report writes.
struct Pattern_Globals_Update {
    bool p0_reset = false;        // P0 > 1 went back to its value before the cycle
    bool negative_reset = false;  // a negative microabsorption parameter went back
};
inline Pattern_Globals_Update Globals_Update;

}  // namespace engine
