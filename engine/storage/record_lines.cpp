/*
 * Defines the table of control-file lines and clears it member by member, so a member added to the
 * struct needs its own clearing line here.
 */
#include "engine/storage/record_lines.h"

namespace engine {

Control_Record_Lines Record_Lines;

void Forget_Record_Lines() {
    auto& r = Record_Lines;
    r.Job.fill(0);
    r.Run = 0;
    r.Range.fill(0);
    r.Instrument.fill(0);
    for (auto& points : r.Background_Point) points.fill(0);
    for (auto& factors : r.Scattering_Factor) factors.fill(0);
    r.Space_Group.fill(0);
    for (auto& lines : r.Phase_Pattern) lines.fill(0);
    for (auto& lines : r.Cell) lines.fill(0);
}

}  // namespace engine
