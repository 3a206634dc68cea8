#pragma once
// The lines of the control file on which the records stand that the run set-up and the data
// readers judge against what only they find out (a group that the symbol builds, an element the
// tables hold, the points a thinning leaves, the reflections a cell gives): their refusals name
// the file and the line, as the reader's own refusals do. A line is 0 where the record was not
// read from a file (a job built in memory); the reader clears them all as it starts.

#include <array>

#include "engine/storage/engine_limits.h"

namespace engine {

struct Control_Record_Lines {
    // Each pattern's job record (Job Npr ... Ste ... Nor), and the record that holds Nre: the
    // job record of the single-pattern form, the phases and run record of the other.
    std::array<int, NPATT + 1> Job{};
    int Run = 0;
    // Each pattern's range record (Thmin Step Thmax) and instrument record or block.
    std::array<int, NPATT + 1> Range{};
    std::array<int, NPATT + 1> Instrument{};
    // Each pattern's background points, in their order, and its additional scattering factors.
    std::array<std::array<int, IBACP + 1>, NPATT + 1> Background_Point{};
    std::array<std::array<int, N_SPE + 1>, NPATT + 1> Scattering_Factor{};
    // Each phase's space-group symbol, and for each pattern its record of Irf and Npr and its
    // cell record.
    std::array<int, NPHT + 1> Space_Group{};
    std::array<std::array<int, NPATT + 1>, NPHT + 1> Phase_Pattern{};
    std::array<std::array<int, NPATT + 1>, NPHT + 1> Cell{};
};

extern Control_Record_Lines Record_Lines;

// Every line 0, in place: the table is too large for a copy on the stack.
void Forget_Record_Lines();

}  // namespace engine
