#pragma once
// The refinable values of a job, kept so that the cycles can return to a point exactly: the
// reports apply shifts through limits, resets that halve multipliers, renormalised domain
// populations and angles kept in their ranges, which a shift of the opposite sign does not undo,
// and they derive from the values what the calculation then reads (the cell from the refined
// metric, the volume, the wavelengths and conversion constants in use), which must go back with
// them.

#include <vector>

#include "crystal/cell_core.h"

namespace engine {

// The values and multipliers of every slot a shift can reach, over the job's patterns, phases and
// atoms: the global parameters of each pattern, the parameters of each phase in each pattern, the
// atoms' slots, the propagation vectors and the magnetic-domain populations; with what the
// reports derive from them: the cells, volumes and cell matrices of the phases, the wavelengths
// and conversion constants of the patterns, and the refined values with their standard
// deviations.
struct Model_Snapshot {
    std::vector<float> values;
    std::vector<quarnel::Cell_Type> cells;
};
void Take_Model_Snapshot(Model_Snapshot& snapshot);
// Puts the kept values back; a snapshot of another job (or none) leaves the model alone.
void Restore_Model_Snapshot(const Model_Snapshot& snapshot);
// Whether the model holds the snapshot's values exactly.
bool Model_Equals_Snapshot(const Model_Snapshot& snapshot);

}  // namespace engine
