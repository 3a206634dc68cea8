#pragma once
// The least-squares cycles of a job: each cycle calculates every refined pattern with the normal
// matrix and vector, solves the normal equations, applies the shifts and has the cycle reported
// (the cycle step, cycle_step.h), and stops on convergence, divergence, a user request or after
// the last cycle.

#include <vector>

#include "engine/sums/profile_point.h"
#include "numerics/array.h"

namespace engine {

// When set, chooses the routines in place of Profile_Routines_Of: a test's own profile model.
inline Profile_Routines (*Profile_Routine_Choice)(int pat) = nullptr;

// `abnormal_end` becomes 1 when the cycles give up (an unrecoverable divergence, a singular
// matrix); `n` is the number of refined parameters.
void Run_Refinement_Cycles(int& abnormal_end, int n);

// The first steps of cycle `cycle`: the normal matrix and vector cleared, the contributing
// reflections (in every cycle when Ias is 1 and `new_windows` is set, else in the first), the
// backgrounds and every refined profile pattern calculated with its share of the normal
// equations. `negative_widths` tells whether the last calculated pattern met a negative squared
// width.
void Calculate_Profile_Patterns(int cycle, int n, bool& negative_widths, bool new_windows = true);

// The steps of one cycle after the normal equations are accumulated, up to the cycle report:
// the global chi-square, the divergence test, the restraints, the dumps, the solution, the
// covariance and the damping. A parameter without any derivative is held for the cycle with a
// warning naming it. Returns false when the cycles must end with `abnormal_end` set.
// Kept by the caller from cycle to cycle: the cycle-1 chi-square and the previous shifts.
//
// With `check_steps` set (the cycles set it; a memory of its own leaves it off), a step is not
// taken as it is when a parameter that had derivatives at the last accepted point has none at
// the point reached (the step left the range where it acts, as a Gaussian width fixed at zero
// does), when the chi-square is not finite, or, with `compare_chi2`, when it rose by more than
// Chi2_Rise of that of the last accepted point (Chi2_Rise_Moving_Windows with Ias 1: the peak
// windows of a cycle follow the widths of the cycle before, so that the chi-square at the same
// parameters moves with them; a cycle that goes back keeps the windows of the cycle before). The
// cycle then solves nothing, reports the point with the accepted point's covariance and goes back
// to the accepted point plus half of the step (VX is minus half of it), at most Max_Halvings
// times in a row; the point reached then is accepted as it is, unless parameters still lose their
// derivatives or the chi-square is not finite: the next cycle then goes back to the accepted
// point itself, and the cycle after holds the parameters that lost their derivatives (`hold`).
// `going_back` tells the caller that the cycle went back (the convergence test is then skipped).
struct Cycle_Memory {
    float first_chi2 = 0.0f;
    float reference_chi2 = 1.0e38f;
    quarnel::Array<float, 1> previous_shifts{1};
    bool check_steps = false, compare_chi2 = false;
    bool going_back = false;
    float accepted_chi2 = 0.0f;  // 0 before the first point is accepted
    int halvings = 0;
    // Of the accepted point: which parameters had derivatives, the step taken from it (VX) and
    // the covariance (RJAC, n by n by columns).
    std::vector<char> acting;
    std::vector<float> step, covariance;
    std::vector<int> hold;  // held in the next solution
};
inline constexpr float Chi2_Rise = 0.01f, Chi2_Rise_Moving_Windows = 0.05f;
inline constexpr int Max_Halvings = 5;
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
