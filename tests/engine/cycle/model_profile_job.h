// The job of the tests whose profile model is their own (chosen through the cycle loop's hook,
// Profile_Routine_Choice): one refined constant-wavelength pattern of equal steps from `thmin`,
// least squares on its profile points with every reflection reaching every point, and one phase
// of `reflections` reflections and no atoms in a cubic cell of 10 A. The tests fill in the
// reflections, the points and the refined parameters.
#pragma once

#include <vector>

#include "engine/storage/data_model.h"
#include "engine/support/cycle_test_job.h"

namespace cycle_test {

// Records `point` on `path` once per calculation: a calculation reaches its first reflection
// twice, for its windows and then for its points (a path begun afresh records its first).
template <class Point>
void Record_Once_Per_Calculation(std::vector<Point>& path, const Point& point) {
    static int recorded = -1;
    if (path.empty() || engine::Run_Controls.Model_Calculation != recorded) path.push_back(point);
    recorded = engine::Run_Controls.Model_Calculation;
}

inline void Set_Model_Profile_Job(int ncy, float thmin, float step, int points, int reflections,
                                  const char* name) {
    using namespace engine;
    auto& pb = Pattern_Block;
    auto& rc = Run_Controls;
    rc.Cry = 0;
    rc.NCY = ncy;
    rc.Eps = 0.1f;
    rc.R_at = rc.R_pr = rc.R_gl = 1.0f;
    pb.Pattern_Flags(1) = 1;
    pb.W_PAT(1) = 1.0f;
    pb.Job(1) = 1;
    pb.Uni(1) = 0;
    pb.Calculation_Mode(1) = 0;
    pb.Nba(1) = 7;  // an analytic model that needs no point outside the peaks
    pb.Nba_Sign(1) = -1;
    pb.Constant_Step(1) = 1;
    pb.Thmin(1) = thmin;
    pb.Step(1) = step;
    pb.NPTS(1) = points;
    pb.Thmax(1) = thmin + step * static_cast<float>(points - 1);
    pb.Wdt(1) = 40.0f;  // every reflection reaches every point
    pb.Phase_Contribution(1, 1) = 1;
    pb.Phase_Npr(1, 1) = 5;
    pb.Phase_Refl_Count(1, 1) = reflections;
    Phase_Flags.Nph = 1;
    Phase_Flags.Nat(1) = 0;
    Phase_Flags.Phase_Name(1) = name;
    Set_Phase_Cell(1, 1, 10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f);
}

}  // namespace cycle_test
