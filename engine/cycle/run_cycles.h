#pragma once
// The least-squares cycles of a job: each cycle calculates every refined pattern with the normal
// matrix and vector, solves the normal equations, applies the shifts and has the cycle reported
// (the cycle step, cycle_step.h), and stops on convergence, divergence, a user request or after
// the last cycle.

#include <limits>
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
// matrix) and Abnormal_Far_From_Fit when they used their cycles without converging and stalled
// far from a fit (a chi-square above Chi2_Far whose best sum fell by less than Stalled_Fall of
// itself in the last Settled_Cycles cycles); `n` is the number of refined parameters.
inline constexpr int Abnormal_Far_From_Fit = 2;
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
// with Bragg contributions, whose count follows the peak windows.
//
// The bar. A point is refused when its chi-square or sum is not finite or, with `compare_chi2`,
// when its sum is above that of the best accepted point by more than Chi2_Rise
// (Chi2_Rise_Moving_Windows with Ias 1: the peak windows of a cycle follow the widths of the cycle
// before, so that the sum at the same parameters moves with them a little; a cycle that goes back
// judges its point in the windows of the accepted one). The bar is the best point's, never the
// last accepted one's, so that accepted rises cannot chain: the accepted sum stays within the
// tolerance of the best in total. A point is refused too when a parameter that had derivatives at
// the accepted point has none there (the step took it out of the range where it acts, as a
// Gaussian width fixed at zero), unless its sum is below Lost_Derivative_Gain times the accepted
// one: such a point is accepted and the parameter held there. Every other point is accepted.
//
// The step from an accepted point is that of its normal equations, with the Marquardt factor on
// their diagonal (each diagonal term times 1 + factor) while it is not 0 and no longer, in the
// scale of the matrix's diagonal, than the step bound while there is one. A refused rise raises
// the factor (to Marquardt_Start, then tenfold) and bounds the step by the refused one times the
// place of the minimum of the parabola through the two sums with the slope of the sum at the
// accepted point along the refused step (a tenth to a half; a tenth when it is not finite); the
// equations kept at the accepted point are solved again so. An accepted point lowers the factor
// tenfold (to 0 below Marquardt_Start) and, where the sum fell as its equations foretold (at
// least Good_Gain of the fall they predict), doubles the bound, or drops it when the step was
// inside it; an accepted point that rose, Alternation_Cycles or fewer cycles after another
// accepted rise, halves the bound below its step, which ends an alternation between two points.
// Without a refusal or an accepted rise the cycles stay plain. A point that only lost derivatives
// has those parameters held at their accepted values and the others solved again from the accepted
// point, the steps after it bounded by half the refused one. The cycle reports the point with the
// accepted point's covariance and moves to the accepted point plus the new step: the model goes
// back to the accepted point's values (Model_Snapshot) and the report applies the step. In the last
// cycle a refused point, or an accepted one above the best accepted point, has the report go back
// to the best accepted point instead (`back_to_best`), where the cycles end. `going_back` tells the
// caller that the cycle's point was refused.
//
// Convergence (Test_Convergence) is tested only at a point that a step reached and the rule
// accepted, never in the first cycle of parameters that are refined. The shift test judges the
// step the cycle takes or, where the rule shortened it, the plain Gauss-Newton step of the
// accepted point; its standard deviations are scaled by the chi-square up to Chi2_Far only, so
// that a chi-square far above its expected 1 does not make every shift look small. Where the
// shifts cannot become small (the rule has refused or shortened steps, or widths went negative),
// the refinement has converged too when the best sum fell by no more than Settled_Fall of itself
// over the last Settled_Cycles cycles, none of them refused, while the best chi-square is within
// Chi2_Far. The peak
// windows of the profile patterns (KR) and the order of their reflections, kept with a point when
// the windows follow the widths (Ias 1).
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
    // The bound of the step's length in the scale of the matrix's diagonal (none while it is
    // infinite), whether the step taken from the accepted point met it or was shortened by the
    // Marquardt factor, and whether the rule has refused a point or seen an accepted rise.
    double bound = std::numeric_limits<double>::infinity();
    // `held` tells that the step was solved again with parameters held for lost derivatives.
    bool bounded = false, shortened = false, ruled = false, held = false;
    // The cycles of the last accepted rise and of the last refused point (0 for none).
    int last_rise = 0, last_refusal = 0;
    // Whether the last calculated pattern met negative squared widths (set by the cycles).
    bool negative_widths = false;
    // The accepted point (none before the first): its sum, which parameters had derivatives
    // there, its normal matrix (n by n by columns) and vector as they were solved, its covariance
    // (RJAC after the solution, by columns), the step of Gauss-Newton from it (the convergence
    // test reads it while the rule shortens the step taken), its model and the step
    // the report took from it (VX).
    bool accepted = false;
    float accepted_sum = 0.0f;
    std::vector<char> acting;
    std::vector<float> normal, vector, covariance, gauss_newton;
    Model_Snapshot accepted_model;
    Peak_Windows accepted_windows;
    std::vector<double> taken;
    // The best accepted point, the one of the lowest sum: sum, chi-square, covariance and model;
    // and its sum after each cycle's judgement.
    bool accepted_is_best = false;
    float best_sum = 0.0f, best_chi2 = 0.0f;
    std::vector<float> best_sums;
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
inline constexpr float Lost_Derivative_Gain = 0.1f;
inline constexpr double Good_Gain = 0.75;
inline constexpr int Alternation_Cycles = 4;
inline constexpr float Chi2_Far = 100.0f;
inline constexpr int Settled_Cycles = 3;
inline constexpr float Settled_Fall = 1.0e-4f, Stalled_Fall = 0.1f;
bool Solve_Cycle(int cycle, int n, Cycle_Memory& memory, int& abnormal_end);

// The global chi-square of the cycle from the patterns' sums (Global_Chi2 and
// Weighted_SumSq_Total). The profile patterns' sums are formed from the cycle's points, with
// Scor on the final pass (end_code Cycle_End_Code); `compute_sums` false reuses the integrated
// sums the cycle left.
float Calc_Global_Chi2(int cycle, int n, bool compute_sums, int end_code = 0);

// After the cycle report: true when the refinement has converged (the shift test, or with it
// off a settled chi-square; with the step rule as its comment above says). A Dum = 2 divergence
// stops the run.
bool Test_Convergence(int cycle, int n, Cycle_Memory& memory);

}  // namespace engine
