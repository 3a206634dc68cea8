#pragma once
// The steps of the cycles kept where the profile model gives their parameters a meaning (the
// ranges of the step rule, run_cycles.h): each slot that the update would reset and the
// axial-divergence ratios S_L and D_L inside their ranges, and the squared Gaussian width of each
// mostly Gaussian peak above 0.

#include <vector>

#include "engine/cycle/run_cycles.h"

namespace engine {

// The Gaussian widths of the point last calculated that the steps from it keep above 0: those of
// the reflections of constant-wavelength patterns whose peaks are mostly Gaussian (the Lorentzian
// width at most Gaussian_Share of the Gaussian).
std::vector<Cycle_Memory::Kept_Width> Positive_Gaussian_Widths();

// The step of the accepted point's kept equations within `radius` (0: Gauss-Newton's, or the
// steepest descent where the equations give none) that keeps every ranged slot inside its range
// (a parameter whose step would take a slot out goes half way to the edge, S_L and D_L at most
// Axial_Ratio_Growth times as far from theirs, and the others are solved again with that step
// fixed), shortened as a whole where it would take a kept Gaussian width below 0 so that the
// width goes half way to 0. `lambda` as Trust_Region_Step takes and gives it.
std::vector<double> Kept_Step(const Cycle_Memory& m, int n, double radius, double& lambda);

// The first refined parameter whose ranged slot (Profile_Step_Range, Global_Slot_Range) stands
// outside its range, 0 for none.
int Parameter_Out_Of_Range(int n);

// Before the first cycle: the refined axial-divergence ratios S_L and D_L of each phase of code 7
// or 12 in a constant-wavelength pattern whose pair has no meaning as axial divergence (a ratio
// below 0, read either as the two ratios or as their sum and difference) or no derivative (both
// at 0), each started at Axial_Ratio_Start above the edge of its range, and the listing told. The
// profile goes with their square there: at the edge no step can move them, below it a step may
// settle them anywhere.
inline constexpr float Axial_Ratio_Start = 1.0e-4f;
void Axial_Ratios_Into_Range(int n);

// The step solved again after a refusal: the model back at the accepted point of `m`, whose values
// the ranges of its slots are judged at, and its kept equations' step within `radius`
// (Kept_Step).
std::vector<double> Step_From_Accepted(const Cycle_Memory& m, int n, double radius, double& lambda);

// The steps that look across the floor of the peak widths from the accepted point of `m`, from the
// widths its calculation held at their floor (Floored_Width, `m.accepted_floored_widths`), of any
// kind of data: for the Gaussian widths and for the Lorentzian widths of each phase in each
// pattern that had them there, each refined parameter that reaches all of them (W, V, U and
// GauSiz; Y and X; the time-of-flight Sig-2, Sig-1, Sig-0 and Gam-2, Gam-1, Gam-0; the
// energy-dispersive terms) moves alone, as a user would move it: a small lift, so far that the
// width least below its floor comes back above it (to twice the pattern's step, or half the
// peak's other width where that is less), and a full one, so far that every width reaches the
// peak's other width (and at least comes out of the floor); and back to 0 where it stands below
// it and the model has it positive. Before those, all of them together, as least squares moves
// them so that every width comes to half the peak's other width (Floor_Probe::joint). Beyond the floor no derivative reaches a width,
// and a sum that falls there is one the equations cannot see. No step lifts a width beyond
// Broad_Peak_Share of the pattern's range. The parameters that lift their widths most evenly (the
// least spread of the lifts they ask for) come first, and of each the shortest step first; phases
// that share a parameter share its steps.
std::vector<Floor_Probe> Floor_Probe_Steps(const Cycle_Memory& m, int n);

// Whether a refined parameter reaches a width the accepted point of `m` held at its floor: where
// none does, the floor bounds nothing the cycles move.
bool Floor_Reached(const Cycle_Memory& m, int n);

// The length of a step in the scales of the steps.
double Scaled_Length(const Cycle_Memory& m, const std::vector<double>& step, int n);

}  // namespace engine
