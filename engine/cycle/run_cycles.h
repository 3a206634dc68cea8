#pragma once
// The least-squares cycles of a job: each cycle calculates every refined pattern with the normal
// matrix and vector, solves the normal equations, applies the shifts and has the cycle reported
// (the cycle step, cycle_step.h), and stops on convergence, divergence, a user request or after
// the last cycle.

#include "engine/sums/profile_point.h"
#include "numerics/array.h"

namespace engine {

// When set, chooses the routines in place of Profile_Routines_Of: a test's own profile model.
inline Profile_Routines (*Profile_Routine_Choice)(int pat) = nullptr;

// `abnormal_end` becomes 1 when the cycles give up (an unrecoverable divergence, a singular
// matrix); `n` is the number of refined parameters.
void Run_Refinement_Cycles(int& abnormal_end, int n);

// The first steps of cycle `cycle`: the normal matrix and vector cleared, the contributing
// reflections (in every cycle when Ias is 1, else in the first), the backgrounds and every
// refined profile pattern calculated with its share of the normal equations. `negative_widths`
// tells whether the last calculated pattern met a negative squared width.
void Calculate_Profile_Patterns(int cycle, int n, bool& negative_widths);

// The steps of one cycle after the normal equations are accumulated, up to the cycle report:
// the global chi-square, the divergence test, the restraints, the dumps, the solution, the
// covariance and the damping. Returns false when the cycles must end with `abnormal_end` set.
// Kept by the caller from cycle to cycle: the cycle-1 chi-square and the previous shifts.
struct Cycle_Memory {
    float first_chi2 = 0.0f;
    float reference_chi2 = 1.0e38f;
    quarnel::Array<float, 1> previous_shifts{1};
};
bool Solve_Cycle(int cycle, int n, Cycle_Memory& memory, int& abnormal_end);

// The global chi-square of the cycle from the patterns' sums (Global_Chi2 and
// Weighted_SumSq_Total). The profile patterns' sums are formed from the cycle's points, with
// Scor on the final pass (end_code Cycle_End_Code); `compute_sums` false reuses the integrated
// sums the cycle left.
float Calc_Global_Chi2(int cycle, int n, bool compute_sums, int end_code = 0);

// After the cycle report: true when the refinement has converged (the shift test, or with it
// off a settled chi-square). A Dum = 2 divergence stops the run.
bool Test_Convergence(int cycle, int n, Cycle_Memory& memory);

}  // namespace engine
