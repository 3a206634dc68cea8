#pragma once
// The least-squares cycles of a job: each cycle calculates every refined pattern with the normal
// matrix and vector, solves the normal equations, applies the shifts and has the cycle reported
// (the cycle step, cycle_step.h), and stops on convergence, divergence, a user request or after
// the last cycle.

#include <vector>

#include "engine/cycle/lsq_solver.h"
#include "engine/cycle/model_snapshot.h"
#include "engine/sums/profile_point.h"
#include "numerics/array.h"

namespace engine {

// When set, chooses the routines in place of Profile_Routines_Of: a test's own profile model.
inline Profile_Routines (*Profile_Routine_Choice)(int pat) = nullptr;

// Off, the cycles take every step as it comes (the rule of Solve_Cycle below left out): what a
// test compares the rule with.
inline bool Step_Rule_On = true;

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
// the global chi-square, the divergence test, the step rule, the restraints, the dumps, the
// solution, the covariance and the damping. A parameter without any derivative is held for the
// cycle with a warning naming it. Returns false when the cycles must end with `abnormal_end`
// set. Kept by the caller from cycle to cycle: the cycle-1 chi-square and the previous shifts.
//
// The step rule, with `check_steps` set (the cycles set it; a memory of its own leaves it off).
// It judges a point by the weighted sum of squares Sum{w(yobs-ycal)**2} (Weighted_SumSq_Total),
// the function the normal equations minimise; the reduced chi-square divides it by the points
// with Bragg contributions, whose count follows the peak windows. The point a cycle has reached
// is refused when a parameter that had derivatives at the accepted point has none there (the
// step took it out of the range where it acts, as a Gaussian width fixed at zero), when its
// chi-square or sum is not finite or, with `compare_chi2`, when its sum rose by more than
// Chi2_Rise above that of the accepted point (Chi2_Rise_Moving_Windows with Ias 1: the peak
// windows of a cycle follow the widths of the cycle before, so that the sum at the same
// parameters moves with them a little; a cycle that goes back judges its point in the windows of
// the accepted one). Every other point is accepted: it becomes the accepted point, whose sum is the
// bar of the next one, and its normal equations are kept and solved as always, with the Marquardt
// factor on their diagonal (each diagonal term times 1 + factor) while it is not 0; it falls
// tenfold at each acceptance, to 0 below Marquardt_Start, where the cycles are plain again. A point
// whose sum rose raises the factor (to Marquardt_Start, then tenfold) and the equations kept at the
// accepted point are solved again with it, so that the step turns towards the gradient; the new
// step is, in the scale of the matrix's diagonal, no longer than the refused one times the place
// of the minimum of the parabola through the two sums with the slope of the sum at the accepted
// point along the refused step (a tenth to a half; a tenth when it is not finite). A point that
// only lost derivatives has those parameters held at their accepted values and the others solved
// again from the accepted point. The cycle reports the point with the accepted point's
// covariance and moves to the accepted point plus the new step: the model goes back to the
// accepted point's values (Model_Snapshot) and the report applies the step. No point is accepted
// above the bar by force. In the last cycle a refused point, or an accepted one above the best
// accepted point, has the report go back to the best accepted point instead (`back_to_best`),
// where the cycles end. `going_back` tells the caller that the cycle's point was refused (the
// convergence test is then skipped). The peak windows of the profile patterns (KR) and the order of
// their reflections, kept with a point when the windows follow the widths (Ias 1).
struct Peak_Windows {
    std::vector<int> kr, order;
};

struct Cycle_Memory {
    float first_chi2 = 0.0f;
    float reference_chi2 = 1.0e38f;
    quarnel::Array<float, 1> previous_shifts{1};
    bool check_steps = false, compare_chi2 = false;
    bool going_back = false, back_to_best = false;
    float marquardt = 0.0f;
    // The accepted point (none before the first): its sum, which parameters had derivatives
    // there, its normal matrix (n by n by columns) and vector as they were solved, its covariance
    // (RJAC after the solution, by columns), the step of Gauss-Newton from it (the convergence
    // test reads it while the Marquardt factor shortens the step taken), its model and the step
    // the report took from it (VX).
    bool accepted = false;
    float accepted_sum = 0.0f;
    std::vector<char> acting;
    std::vector<float> normal, vector, covariance, gauss_newton;
    Model_Snapshot accepted_model;
    Peak_Windows accepted_windows;
    std::vector<double> taken;
    // The best accepted point, the one of the lowest sum: sum, covariance and model.
    bool accepted_is_best = false;
    float best_sum = 0.0f;
    std::vector<float> best_covariance;
    Model_Snapshot best_model;
    Peak_Windows best_windows;
    // The last convergence test: the largest ratio of shift to Eps sigma with its parameter, or
    // with the shift test off the change of the chi-square.
    bool tested = false;
    Shift_Ratio last_ratio;
    float last_chi2_change = 0.0f;
};
inline constexpr float Chi2_Rise = 0.01f, Chi2_Rise_Moving_Windows = 0.05f;
inline constexpr float Marquardt_Start = 1.0e-4f;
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
