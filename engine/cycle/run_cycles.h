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
// matrix) and Abnormal_Far_From_Fit when they end far from a fit: converged or stalled, at a point
// whose phases explain almost nothing of a pattern (Explained_Far, Chi2_Misfit below), or after
// all their cycles without converging, stalled at a chi-square above Chi2_Far (a best sum that
// fell by less than Stalled_Fall of itself in the last Settled_Cycles cycles); `n` is the number
// of refined parameters.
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
// when its sum is above that of the accepted point, which is the best point the cycles reached:
// no point is accepted above it. Two points are judged on the same terms: their sums are taken
// over the points whose peak windows (KR) are the same at both (with Ias 1 the windows follow the
// widths, and a point's sum moves with them even where the parameters do not); a point within
// Window_Noise of the accepted one there whose sum over all points fell is accepted too (the
// windows its widths give lowered the sum where they moved). A point is refused
// too when a parameter that had derivatives at the accepted point has none there (the step took
// it out of the range where it acts, as a Gaussian width fixed at zero), unless its sum is below
// Lost_Derivative_Gain times the accepted one: such a point is accepted and the parameter held
// there. Every other point is accepted.
//
// The step from the accepted point is that of its normal equations, with the Marquardt factor on
// their diagonal (each diagonal term times 1 + factor) while it is not 0 and no longer, in the
// scale of the matrix's diagonal, than the step bound while there is one. A refused rise raises
// the factor (to Marquardt_Start, then tenfold) and bounds the step by the refused one times the
// place of the minimum of the parabola through the two sums with the slope of the sum at the
// accepted point along the refused step (a tenth to a half; a tenth when it is not finite); the
// equations kept at the accepted point are solved again so. An accepted point lowers the factor
// tenfold (to 0 below Marquardt_Start); where the sum did not fall at all (a parameter held at a
// limit whose derivatives say it acts), the bound becomes half the step, and where it fell by at
// least Good_Gain of the fall its equations foretold, the bound doubles, or goes when the step was
// inside it. The shifts are not halved where they turn, as the plain cycles halve them: the
// refusals and the bound take that place. Without a refusal or a step that brings nothing the
// cycles take the plain steps. A point that only lost derivatives has those parameters held at
// their accepted values and the others solved again from the accepted point, the steps after it
// bounded by half the refused one. The cycle reports the point with the accepted point's
// covariance and moves to the accepted point plus the new step: the model goes back to the
// accepted point's values (Model_Snapshot) and the report applies the step. In the last cycle a
// refused point has the report go back to the accepted point instead (`back_to_best`), where the
// cycles end. `going_back` tells the caller that the cycle's point was refused.
//
// The windows of the first cycle serve the cycles after it, made again from the widths of an
// accepted point where a width moved since they were made by more than Window_Width_Follow of
// itself with Ias 1 (they follow the widths) or Window_Width_Change with Ias 0 (a start far from
// its widths does not end fitting peaks cut to the widths it started with), also when the
// refinement converged: the cycles then go on in the new windows. Between two renewals every point
// is judged in the same windows.
//
// Convergence means a minimum. It is tested only at an accepted point, one that a step reached
// (never in the first cycle of parameters that are refined, never at a refused point). The shift
// test judges the plain Gauss-Newton step of that point, undamped and unshortened, whatever step
// the cycle takes; its standard deviations are scaled by the chi-square up to Chi2_Far only, so
// that a chi-square far above its expected 1 does not make every shift look small. Where the
// shifts do not become small (derivatives that foretell a fall no step gives, a width at its
// limit), the point is shown a minimum as least-squares libraries show it: the step the cycle
// takes foretells a fall of at most Minimum_Fall of the sum (the plain step is taken as it is
// where it foretells that little; a shortened one tells only while the plain step foretells at
// most Minimum_Plain_Fall: far from it, a short step that brings nothing says only that the
// equations do not hold so far), and the sum the next point has, judged on the same terms, fell
// by less than Minimum_Gain of what that step foretold, or rose by at most Minimum_Fall of it
// (`probing`, then `minimum_shown`): the refinement has converged at the accepted point, where the
// cycles end. A step that brings what it foretold shows no minimum, however little that is (the
// shift test ends such runs); a sum that merely stops falling is no convergence.
//
// The peak windows of the profile patterns (KR) and the order of their reflections.
struct Peak_Windows {
    std::vector<int> kr, order;
};

// Each point's weighted squared residual w (yobs - ycal)^2 times its pattern's weight, with its
// peak window code (KR) and the order of the reflections, pattern after pattern: what two points
// are judged by.
struct Point_Residuals {
    Peak_Windows windows;
    std::vector<double> residual;
};

// The widths (FWHM) of the reflections in their order (IREFS), that fixed windows were made for.
struct Window_Widths {
    std::vector<int> order;
    std::vector<float> fwhm;
};

struct Cycle_Memory {
    float first_chi2 = 0.0f;
    float reference_chi2 = 1.0e38f;
    // The previous shifts of the plain cycles' damping (the rule leaves that damping out).
    quarnel::Array<float, 1> previous_shifts{1};
    bool check_steps = false, compare_chi2 = false;
    bool going_back = false, back_to_best = false;
    float marquardt = 0.0f;
    // The bound of the step's length in the scale of the matrix's diagonal (none while it is
    // infinite), and whether the step taken from the accepted point met it or was shortened by
    // the Marquardt factor.
    double bound = std::numeric_limits<double>::infinity();
    // `held` tells that the step was solved again with parameters held for lost derivatives.
    bool bounded = false, shortened = false, held = false;
    // The step taken from the accepted point foretells a fall within Minimum_Fall (`foretold`,
    // relative to the sum); `minimum_shown` once the point it reached showed the accepted point a
    // minimum.
    bool probing = false, minimum_shown = false;
    double foretold = 0.0;
    // The accepted point, the best the cycles reached (none before the first): its sum, which
    // parameters had derivatives there, its normal matrix (n by n by columns) and vector as they
    // were solved, its covariance (RJAC after the solution, by columns), the step of Gauss-Newton
    // from it (the convergence test reads it), its model, its points' residuals with their
    // windows, and the step the report took from it (VX); its sum after each cycle's judgement.
    bool accepted = false;
    float accepted_sum = 0.0f;
    std::vector<char> acting;
    std::vector<float> normal, vector, covariance, gauss_newton;
    Model_Snapshot accepted_model;
    Point_Residuals accepted_residuals;
    std::vector<double> taken;
    std::vector<float> best_sums;
    // With Ias 0, the widths the windows in use were made for.
    Window_Widths window_widths;
    // The last convergence test: the largest ratio of shift to Eps sigma with its parameter, or
    // with the shift test off the change of the chi-square.
    bool tested = false;
    Shift_Ratio last_ratio;
    float last_chi2_change = 0.0f;
};
inline constexpr float Marquardt_Start = 1.0e-4f;
inline constexpr float Lost_Derivative_Gain = 0.1f;
inline constexpr double Good_Gain = 0.75;
inline constexpr float Chi2_Far = 100.0f;
// A fall of the sum, relative to the sum, that shows no minimum (Minimum_Fall); the plain step
// foretells at most Minimum_Plain_Fall where a shortened one may show a minimum.
inline constexpr double Minimum_Fall = 1.0e-4, Minimum_Plain_Fall = 1.0e-2, Minimum_Gain = 0.25;
// Two sums over the same points whose windows were made for other widths (Ias 1) that agree to
// this part of themselves are the same sum: the sums over all points decide between them.
inline constexpr double Window_Noise = 1.0e-4;
// A run that did not converge has stalled when its best sum fell by less than Stalled_Fall of
// itself in its last Settled_Cycles cycles.
inline constexpr int Settled_Cycles = 3;
inline constexpr float Stalled_Fall = 0.1f;
// A run of the rule ends far from a fit, converged or stalled, when its phases explain less than
// Explained_Far of the weighted counts above the background of a pattern, 1 -
// Sum{w(y-ycal)**2}/Sum{w(y-bkg)**2}, while that pattern's chi-square is above Chi2_Misfit (the
// misfit is no noise).
inline constexpr float Explained_Far = 0.5f, Chi2_Misfit = 10.0f;
// A run still on its way ends far from a fit there too where a phase's scale fell below this part
// of its start: the phases gave up explaining the pattern.
inline constexpr float Scale_Fall = 1.0e-4f;
// The windows of a refinement whose sum is judged are made again at an accepted point where a
// width moved by more than this part of itself since they were made: Window_Width_Follow with
// Ias 1 (they follow the widths), Window_Width_Change with Ias 0 (a start far from its widths).
inline constexpr float Window_Width_Follow = 0.01f, Window_Width_Change = 0.1f;
bool Solve_Cycle(int cycle, int n, Cycle_Memory& memory, int& abnormal_end);

// The global chi-square of the cycle from the patterns' sums (Global_Chi2 and
// Weighted_SumSq_Total). The profile patterns' sums are formed from the cycle's points, with
// Scor on the final pass (end_code Cycle_End_Code); `compute_sums` false reuses the integrated
// sums the cycle left.
float Calc_Global_Chi2(int cycle, int n, bool compute_sums, int end_code = 0);

// After the cycle report: true when the refinement has converged (the shift test, or with it
// off a settled chi-square; with the step rule only at the best accepted point, as its comment
// above says). A Dum = 2 divergence stops the run.
bool Test_Convergence(int cycle, int n, Cycle_Memory& memory);

}  // namespace engine
