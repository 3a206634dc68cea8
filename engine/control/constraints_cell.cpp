// The cell of a phase in a pattern by its Laue class, and its reciprocal metric.

#include "crystal/cell_core.h"
#include "engine/control/constraints.h"
#include "engine/control/constraints_detail.h"
#include "engine/storage/data_model.h"

namespace engine {

using namespace constraints_detail;

void Constrain_Phase_Cell(int phase, int pattern) {
    auto& cell = Run_Controls.Work_Cell;  // a, b, c, alpha, beta, gamma
    const int laue = Phase_Flags.Laue(phase);
    const char axis = Unique_Axis(Phase_Flags.Phase_SpaceGroup(phase).Setting_Choice);
    switch (laue) {
        case 2:
            if (axis == 'b') cell(4) = cell(6) = 90.0f;
            if (axis == 'c') cell(4) = cell(5) = 90.0f;
            if (axis == 'a') cell(5) = cell(6) = 90.0f;
            break;
        case 3:
            cell(4) = cell(5) = cell(6) = 90.0f;
            break;
        case 4:
        case 5:
            cell(2) = cell(1);
            cell(4) = cell(5) = cell(6) = 90.0f;
            break;
        case 6:
        case 7:
            cell(2) = cell(3) = cell(1);
            cell(5) = cell(6) = cell(4);
            break;
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            cell(2) = cell(1);
            cell(4) = cell(5) = 90.0f;
            cell(6) = 120.0f;
            break;
        case 13:
        case 14:
            cell(2) = cell(3) = cell(1);
            cell(4) = cell(5) = cell(6) = 90.0f;
            break;
        default:
            break;
    }
    auto& codes = Phase_Pattern_Params.Phase_Param_Codes;
    float* const cell_codes[6] = {
        &codes(phase, phase_slot::Cell_A, pattern), &codes(phase, phase_slot::Cell_B, pattern),
        &codes(phase, phase_slot::Cell_C, pattern), &codes(phase, phase_slot::Cell_D, pattern),
        &codes(phase, phase_slot::Cell_E, pattern), &codes(phase, phase_slot::Cell_F, pattern)};
    Tie_Cell_Codes(laue, axis, cell_codes);

    // A cell that the metrics refuse is kept all the same: nothing here reports.
    quarnel::Cell_Type metrics;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{cell(1), cell(2), cell(3)}},
                                quarnel::Vec3{{cell(4), cell(5), cell(6)}}, metrics, "A");
    auto& metric = Run_Controls.Work_Metric;
    metric(1, 1) = metrics.GR(1, 1);
    metric(2, 2) = metrics.GR(2, 2);
    metric(3, 3) = metrics.GR(3, 3);
    metric(1, 2) = 2.0f * metrics.GR(1, 2);
    metric(1, 3) = 2.0f * metrics.GR(1, 3);
    metric(2, 3) = 2.0f * metrics.GR(2, 3);
    // The cell of the first pattern for which the phase is set up is the phase's cell.
    if (!Phase_Flags.Phase_Cell_Ready(phase)) {
        Phase_Flags.Phase_Cell(phase) = metrics;
        Phase_Flags.Phase_Cell_Ready(phase) = true;
    }
}

}  // namespace engine
