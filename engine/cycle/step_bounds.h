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

// The length of a step in the scales of the steps.
double Scaled_Length(const Cycle_Memory& m, const std::vector<double>& step, int n);

}  // namespace engine
