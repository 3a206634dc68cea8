#pragma once
// The soft distance and angle restraints of a phase in the cycle report: each restraint with its
// observed and calculated value and its deviation in standard deviations, then the weighted sum,
// its share of the cost against the profile residuals and the r.m.s. deviation, to the listing
// (unit 7) and the summary (unit 8).

#include <span>

namespace engine {

// The statistics the cycle's restraint evaluation leaves for one kind of restraint of a phase:
// the number of terms counted, Sum{W (obs - calc)^2} / n and sqrt(Sum{(obs - calc)^2} / n).
struct Restraint_Fit_Values {
    int n = 0;
    float mean_weighted_square = 0.0f;
    float rms = 0.0f;
};

// Phase `phase`: the calculated distances and angles of its restraints (restraint r at index
// r - 1; missing entries count as 0), their statistics, the cycle's global chi-square and
// S2 = Sum{w (yobs - ycal)^2}. `out` and `final` are the cycle report's OUT and FINAL.
void Write_Restraint_Report(int phase, bool out, bool final, std::span<const float> distances,
                            std::span<const float> angles, const Restraint_Fit_Values& dist,
                            const Restraint_Fit_Values& ang, float chi2, float S2);

}  // namespace engine
