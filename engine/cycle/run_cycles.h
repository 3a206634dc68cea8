#pragma once
// The least-squares cycles of a job: each cycle calculates every refined pattern with the normal
// matrix and vector, solves the normal equations, applies the shifts and has the cycle reported
// (the cycle step, cycle_step.h), and stops on convergence, divergence, a user request or after
// the last cycle.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cycle/lsq_solver.h"
#include "engine/cycle/model_snapshot.h"
#include "engine/storage/run_arrays.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_point.h"
#include "numerics/array.h"

namespace engine {

// When set, chooses the routines in place of Profile_Routines_Of: a test's own profile model.
inline Profile_Routines (*Profile_Routine_Choice)(int pat) = nullptr;

// When set, called once the job is set up, before its first cycle: a test looks at the job's
// starting point there.
inline void (*Before_First_Cycle)() = nullptr;

// Off, the cycles take every step as it comes (the rule of Solve_Cycle below left out): what a
// test compares the rule with.
inline bool Step_Rule_On = true;

// `abnormal_end` becomes 1 when the cycles give up (an unrecoverable divergence, a singular
// matrix) and Abnormal_Far_From_Fit when they end far from a fit (Far_From_A_Fit below); `n` is
// the number of refined parameters.
inline constexpr int Abnormal_Far_From_Fit = 2;
void Run_Refinement_Cycles(int& abnormal_end, int n);

// One calculation of the model as it stands: the normal matrix and vector cleared, every refined
// profile pattern calculated point by point with its share of them (its background first), in
// the peak windows (KR) the patterns hold, made afresh first where `make_windows` (from the peaks
// that the last calculation left). Given `windows_for_point`, the peaks of every reflection of the
// model are found first and it chooses the windows from them (it may make them for these peaks)
// before the patterns are calculated. Integrated data are not calculated here.
// `negative_widths` tells whether the last calculated pattern met a negative squared width;
// `cycle` is that of the calculation (the cycles number it).
void Calculate_Patterns(int cycle, int n, bool make_windows, bool& negative_widths,
                        const std::function<void()>& windows_for_point = {});

// The calculation of a cycle as the cycles without the rule take it: the windows made in the
// first cycle, and in every cycle where Ias is 1 and `new_windows` is set.
void Calculate_Profile_Patterns(int cycle, int n, bool& negative_widths, bool new_windows = true);

// The function the cycles minimise at the point last calculated: the weighted sum of squares
// Sum{W_PAT w (yobs - ycal)**2} over the points of the refined profile patterns outside their
// excluded regions, in double precision. It is a function of the model and the windows alone:
// the same point calculated in the same windows gives the same sum, whatever was calculated
// before it.
double Weighted_Sum_Of_Squares();

// The peak windows of the refined profile patterns: each point's code (KR), the order of the
// reflections and the quadrature orders of their asymmetries. Two calculations in equal windows
// are calculations of the same function.
struct Peak_Windows {
    std::vector<int> kr, order, asym_orders;
    bool operator==(const Peak_Windows&) const = default;
};
Peak_Windows Current_Peak_Windows();

// The windows in place: each reflection's (Reflection_Windows) and the reflections of each point
// (KR, listed as Current_Peak_Windows lists them).
struct Held_Windows {
    std::array<std::vector<Reflection_Window>, NPATT + 1> reflections;
    Peak_Windows points;
};

// The step rule (Solve_Cycle with `check_steps` set; the cycles set it from Step_Rule_On).
//
// The function. A point is judged by the weighted sum of squares (Weighted_Sum_Of_Squares), the
// function the normal equations minimise, in the windows its calculation chose from its own peaks
// (found first, before its points): with Ias 1 windows made for them, so that the sum is a
// function of the point; with Ias 0 the windows held while the peaks move, made anew where their
// widths are no longer those the peaks need (Windows_Fit_Peaks): a width that moved by more than
// Window_Width_Change of itself (a start far from its widths does not end fitting peaks cut to
// the widths it started with), or another quadrature order of the axial divergence (a growing S_L
// or D_L widens the asymmetric tail without moving the width). One calculation with its equations a
// trial: an accepted trial's equations are the next step's. Where the sum is not the function the
// cycles minimise (restraints, integrated data, a Fourier-filtered background: `compare_sums`
// off) every point with a finite sum is accepted and the steps are the plain cycles'.
//
// The steps, as MINPACK's lmder takes them: each step from the accepted point lies within a trust
// radius, measured in the standard deviations of its normal equations (the matrix scaled to a
// unit diagonal): the Gauss-Newton step where it is that short, otherwise the step with the
// Marquardt factor that makes it as long as the radius (Trust_Region_Step). The first step is
// Gauss-Newton's and sets the first radius. Each trial is rated by the ratio of the fall of the
// sum it brought to the fall its step foretold (2 g.s - s'N s): a ratio at most Poor_Ratio
// shrinks the radius to between a tenth and a half of the step and raises the factor as much, a
// ratio of at least Good_Ratio (or any ratio above Poor_Ratio of a Gauss-Newton step) lets the
// next step be twice as long and halves the factor, a middling one keeps both; so a good step is
// followed by a longer one, not by a refused one.
//
// Acceptance. A point is accepted where its sum is below that of the accepted point by at least
// Minimum_Ratio of the fall its step foretold, and every parameter that had derivatives there
// still has some (a step that takes a parameter out of the range where it acts, as a Gaussian
// width held at zero, is refused). A refused point sends the cycles back to the accepted point,
// whose kept equations (and windows) give the next step within the shrunk radius: a refused step
// is never tried again. With Ias 0, a trial in windows made for it that is not below the accepted
// point is calculated once more in the accepted point's windows, the function its step was
// foretold on, and judged there (the windows alone may have raised its sum); accepted there, it
// keeps them.
//
// The end. The cycles end at the accepted point (the model back there, calculated once more in
// windows made for its peaks, whatever Ias is, so that every figure of the end of the run is that
// of a calculation of the point it writes; reported with its own covariance and no shift):
// - converged, by the shift test of its Gauss-Newton step (Test_Convergence), or shown a minimum:
//   that step foretells a fall of at most Minimum_Fall of the sum, and the point a step from it
//   reached changed the sum by at most Minimum_Fall of it (the one below it is then the point);
// - stuck, not converged: a step from it changes no parameter while the Gauss-Newton step
//   foretells more (nothing a step can take is worth a cycle);
// - in the last cycle, or after a finish request.
// A run that did not converge says so; one that ends far from a fit (Far_From_A_Fit) fails.
// The ranges. A step keeps every slot that the update would reset, and the axial-divergence
// ratios S_L and D_L, inside their ranges (Profile_Step_Range, Global_Slot_Range): a slot that the
// step would take out goes half way to the edge, and S_L and D_L at most Axial_Ratio_Growth times
// as far from it as they stand. It keeps the squared Gaussian width of every reflection of a
// constant-wavelength pattern whose Gaussian width is at least 1 / Gaussian_Share of its Lorentzian
// (a peak mostly Gaussian) above 0: a step that would take one below, where the profile holds the
// width at its floor, is shortened as a whole so that it goes half way to 0. A peak mostly
// Lorentzian may lose its Gaussian part, as the peaks at high angles often do.
inline constexpr float Gaussian_Share = 0.5f;
inline constexpr double Minimum_Ratio = 1.0e-4, Poor_Ratio = 0.25, Good_Ratio = 0.75;
// The cycles from a step across the floor of the peak widths (Floor_Probe_Steps) that may pass
// before they reach a sum below that of the point at the floor they started from.
inline constexpr int Floor_Branch_Cycles = 3;
// How often a run makes its reflection lists again where its cell brought reflections into or out
// of a pattern's range.
inline constexpr int Most_List_Remakes = 3;
// Two points whose sums differ by this part of themselves or less are the same to the rule's
// tests; it stands three orders of magnitude above the rounding of the sum (its single-precision
// calculated counts), so that no test decides on rounding.
inline constexpr double Minimum_Fall = 1.0e-5;
// A step that shows a minimum is taken where the Gauss-Newton step foretells at most this fall:
// beyond it a short step that brings nothing says only that the equations do not hold so far.
inline constexpr double Minimum_Plain_Fall = 1.0e-2;
inline constexpr float Window_Width_Change = 0.01f;
// The covariance that the shift test scales by the chi-square takes it up to Chi2_Far only, so
// that a chi-square far above its expected 1 does not make every shift look small.
inline constexpr float Chi2_Far = 100.0f;

// A run ends far from a fit (status 1, the control file untouched) when it converged or could not
// go on, or used its cycles at a best sum that fell by less than Stalled_Fall of itself in its last
// Settled_Cycles cycles, while its phases explain less than Explained_Far of the weighted counts
// above the background of a pattern, 1 - Sum{w(y-ycal)**2}/Sum{w(y-bkg)**2}, at a chi-square
// above Chi2_Misfit (what is left is no noise): a good fit of data with understated sigmas has a
// chi-square far above 1 but explains nearly all the counts; a phase whose scale fell to a few
// per cent of its start over a pattern it was meant to explain leaves most of them.
inline constexpr int Settled_Cycles = 3;
inline constexpr float Stalled_Fall = 0.1f;
// A run far from a fit while the peaks of a phase are broader than a Broad_Peak_Share of the
// pattern's range (their median width) ends as soon as its best sum fell by less than
// Stalled_Fall in one cycle (Broad_Settled_Cycles): peaks that broad are one with the
// background, whose terms follow features of that size, each cycle over them costs many ordinary
// ones, and its further cycles would only refine how far from a fit it is. Starts merely far off
// (a cell a per cent away, widths thirty times their refined ones) have peaks of their own width
// and may stall a while and go on to their fit.
inline constexpr double Broad_Peak_Share = 0.1;
inline constexpr int Broad_Settled_Cycles = 1;
inline constexpr float Explained_Far = 0.75f, Chi2_Misfit = 10.0f;

// How the rule ended the cycles: converged by the shift test, at a minimum, unable to go on (no
// step lowers the sum, at a point that is not shown a minimum), settled far from a fit with peaks
// as broad as the pattern (Broad_Peak_Share), or in the last cycle.
enum class Rule_End { None, Converged, Minimum, Stuck, Settled, Last_Cycle };

// The end of the cycles claims a minimum ("Convergence reached") at one kind of point only, by
// one rule (Judge_End, End_Verdict_Of): one where every refined parameter had derivatives (none
// held for want of one) and every slot the steps keep within a range stands inside it
// (Profile_Step_Range, Global_Slot_Range), and where
// - the shift test holds on the Gauss-Newton step of a normal matrix that is positive definite
//   (the test's standard deviations are those of that matrix: where it is singular they mean
//   nothing, and any shift passes), or
// - no step lowers the sum further and that step foretells a fall of at most one unit of the
//   chi-square (the sum's own scale of one standard deviation).
// Where a width of a peak stood at its floor there, its derivatives are gone, and the equations
// say nothing of what lifting it does to the sum: the point is a minimum only where, besides, its
// normal matrix is positive definite and no step across the floor (Floor_Probe_Steps) leads to a
// lower sum. Those are tried first: the point of each step, which the cycles go on from where it
// lowers the sum; then, where none did, the cycles go on from the lowest of them as from a start,
// and keep going where they reach a sum below the point's within Floor_Branch_Cycles cycles;
// otherwise they go back to the point, and it is judged. Anywhere else the cycles end there unconverged, and the ending names what the rule
// found.
// A point at the floor from which no step across it can be taken (each would make a peak too
// broad) is not shown a minimum either (Floor_Unlooked).
enum class End_Fault {
    None,
    Held,
    Out_Of_Range,
    Floored,
    Floor_Untried,
    Floor_Unlooked,
    Singular,
    Gradient
};
struct End_Verdict {
    End_Fault fault = End_Fault::None;
    int parameter = 0;        // the held parameter, or the one whose slot stands out of its range
    int pattern = 0;          // the first pattern whose widths stood at their floor
    double fall = 0.0;        // the fall of the sum the Gauss-Newton step foretells, relative to it
    bool shift_test = false;  // judged where the shift test held
};

// What the rule judges a point by.
struct End_Facts {
    int held = 0;                // the first parameter held for want of a derivative (0: none)
    int out_of_range = 0;        // the first parameter whose ranged slot stands outside (0: none)
    // The first pattern whose widths stood at their floor, where a refined parameter reaches them
    // (0: none).
    int floored = 0;
    bool floor_untried = false;  // steps across the floor remain to be tried from the point
    bool floor_looked = false;   // the steps across the floor were tried from the point
    bool positive_definite = true;
    bool shift_test = false;
    double fall = 0.0;           // the fall the Gauss-Newton step foretells, relative to the sum
    double sum = 0.0, chi2 = 0.0;
};
End_Verdict End_Verdict_Of(const End_Facts& f);

// Whether the normal matrix (n by n, by columns) is positive definite: its Cholesky factor, in
// double precision and scaled to a unit diagonal, has every pivot above Singular_Pivot.
inline constexpr double Singular_Pivot = 1.0e-6;
bool Positive_Definite(const std::vector<float>& normal, int n);
// The Cholesky factor L L' = A of a symmetric matrix (n by n, by rows), in place in the lower
// triangle. A pivot not above `floor` ends it (false) where `dropped` is null; otherwise the
// pivot's direction is marked in `dropped` (n entries) and left out, its column of L set to 0.
bool Cholesky_Lower(std::vector<double>& a, std::size_t n, double floor,
                    std::vector<char>* dropped);

// A step across the floor of the peak widths (Floor_Probe_Steps): the pattern whose widths it
// lifts and the one parameter it moves.
// A `joint` step moves every refined width term of the phase in the pattern together.
struct Floor_Probe {
    int pattern = 0, parameter = 0;
    std::vector<double> step;
    bool joint = false;
    int phase = 0;
};

struct Cycle_Memory {
    float first_chi2 = 0.0f;
    float reference_chi2 = 1.0e38f;
    // The previous shifts of the damping of oscillating Gauss-Newton steps.
    quarnel::Array<float, 1> previous_shifts{1};
    bool check_steps = false, compare_sums = false;
    // The cycle's point was refused (the report applies a new step from the accepted point), or
    // the report goes back to the accepted point, where the cycles end.
    bool going_back = false, back_to_best = false;
    // The report of this cycle applied no step: the model is the accepted point as calculated.
    bool at_point = false;
    Rule_End end = Rule_End::None;
    // What kept the point where the cycles end from being shown a minimum, and the first
    // parameter the last solution held for want of a derivative (0: none).
    End_Verdict verdict;
    int held = 0;
    // The widths the accepted point's calculation held at their floor, the steps across the floor
    // from it still to try (Floor_Probe_Steps, the next first), whether the point last calculated
    // is the trial of one, whether all were tried without a lower sum, and whether the next
    // accepted point is to be looked at across the floor before any other step (the shift test
    // held where its widths stood at their floor).
    std::vector<profile::Floored_Width> accepted_floored_widths;
    std::vector<Floor_Probe> floor_probes;
    bool floor_probes_made = false, probing = false, floor_probed = false, probe_next = false;
    // The memory of the point at the floor while the cycles look across it (its steps across the
    // floor still to try among it), the step tried, the sums of the points of those tried, whether
    // the next trial is the lowest of them, from which the cycles go on as from a start, and the
    // cycles they went on so far: back to the point unless they reach a sum below its own within
    // Floor_Branch_Cycles cycles.
    std::shared_ptr<const Cycle_Memory> floor_point;
    Floor_Probe trying;
    std::vector<std::pair<double, Floor_Probe>> probe_sums;
    bool branch_start = false;
    int branch_cycles = 0;
    // Marquardt's factor of the last step and the trust radius of the next (0 before the first
    // step), in standard deviations of the normal equations.
    double marquardt = 0.0, radius = 0.0;
    // The accepted point (none before the first): its sum, which parameters had derivatives
    // there, its normal matrix (n by n, by columns) and vector as they were solved, its
    // covariance (RJAC after the solution), its Gauss-Newton step and the relative fall of the
    // sum that step foretells, and its model.
    bool accepted = false;
    double accepted_sum = 0.0;
    // The accepted point's chi-square, and the first pattern whose calculation there met a width
    // at its floor (0: none).
    float accepted_chi2 = 0.0f;
    int accepted_floored = 0;
    // The least part of a misfit pattern's counts above the background its phases explain there,
    // and whether the peaks of a phase there are broader than Broad_Peak_Share of a pattern.
    double accepted_explained = 1.0;
    bool accepted_broad = false;
    std::vector<char> acting;
    std::vector<float> normal, vector, covariance, gauss_newton;
    double plain_fall = 0.0;
    // The step taken from the accepted point: its scaled length, the relative fall of the sum it
    // foretells and the slope of the sum along it (g.s over the sum).
    double step_length = 0.0, foretold = 0.0, slope = 0.0;
    // The scales of the steps: for each parameter the largest square root of its diagonal of the
    // normal matrix at the accepted points so far (MINPACK's scaling), so that a parameter whose
    // derivatives have faded where it stands is not sent as far as its faded scale allows.
    std::vector<double> scales;
    Model_Snapshot accepted_model;
    // The windows the accepted point was calculated in.
    Held_Windows accepted_windows;
    // The Gaussian widths of the accepted point that the steps keep above 0: each reflection of a
    // constant-wavelength pattern whose peak is mostly Gaussian there, with its squared Gaussian
    // width, the first of the slots its U, V and W are taken from and its tan theta.
    struct Kept_Width {
        int pattern = 0, phase = 0, u_slot = 0;
        float hg2 = 0.0f, tan_t = 0.0f;
    };
    std::vector<Kept_Width> gaussian_widths;
    // Whether the point last calculated was calculated in windows made for it.
    bool trial_windows_made = false;
    // The best sum after each cycle's judgement.
    std::vector<double> best_sums;
    // The last convergence test: the largest ratio of shift to Eps sigma with its parameter, or
    // with the shift test off the change of the chi-square.
    bool tested = false;
    Shift_Ratio last_ratio;
    float last_chi2_change = 0.0f;
};

// The steps of one cycle after its calculation, up to the cycle report: the global chi-square,
// the divergence test, the step rule, the restraints, the dumps, the solution, the covariance and
// the step. A parameter without any derivative is held for the cycle with a warning naming it.
// Returns false when the cycles must end with `abnormal_end` set. Kept by the caller from cycle
// to cycle: the memory.
bool Solve_Cycle(int cycle, int n, Cycle_Memory& memory, int& abnormal_end);

// The global chi-square of the cycle from the patterns' sums (Global_Chi2 and
// Weighted_SumSq_Total). The profile patterns' sums are formed from the cycle's points, with
// Scor on the final pass (end_code Cycle_End_Code); `compute_sums` false reuses the integrated
// sums the cycle left.
float Calc_Global_Chi2(int cycle, int n, bool compute_sums, int end_code = 0);

// After the cycle report: true when the refinement has converged (the shift test on the
// Gauss-Newton step of the accepted point, or with the shift test off a settled chi-square). A
// Dum = 2 divergence stops the run.
bool Test_Convergence(int cycle, int n, Cycle_Memory& memory);

// The rule of the end (above) at the accepted point of `m`: whether a point from which no step
// lowers the sum further is a minimum (`shift_test` false), or whether one where the shift test
// holds may claim convergence (`shift_test` true: only a held parameter keeps it from it).
End_Verdict Judge_End(const Cycle_Memory& m, int n, bool shift_test);
// What the verdict names, for the ending's line: "<name> has no derivative there", ...; empty for
// a minimum.
std::string End_Fault_Text(const End_Verdict& v);

// The first pattern of the last calculation (Calculate_Patterns) whose widths stood at their floor
// somewhere (a negative squared Gaussian or Lorentzian width), 0 for none.
inline int Floored_Width_Pattern = 0;

// When set, called at the point where the cycles end once it is calculated, before its final
// report: the normal matrix (RJAC, its upper triangle) and vector (VX) are those of that point,
// and `claimed` tells whether the end claims convergence. A test checks the claim there.
inline void (*Check_End_Point)(int n, bool claimed) = nullptr;

// Whether a run that ended as `end` (converged, or stalled per `stalled`) at the point last
// calculated is far from a fit: its phases explain less than Explained_Far of the counts above
// the background of a pattern at a chi-square above Chi2_Misfit. Writes the lines that say so.
bool Far_From_A_Fit(int n);

// Whether the shift test may claim convergence at the point the cycle reached: not where the
// report goes back to the accepted point (its step was refused, or the cycles end there), not
// after an ending that said the cycles end there (a point no step moves, a minimum shown, a
// point stuck), and not while the cycles look across the floor of the peak widths.
bool Shift_Test_May_Claim(const Cycle_Memory& m);

}  // namespace engine
