#pragma once
// The magnetic parameters of one magnetic phase in the cycle report: the cycle's shifts applied
// to the magnetic-domain populations and the atoms' magnetic slots 6-15 (angles, phases and
// moduli kept in their ranges, helical moments kept perpendicular), value, standard deviation
// and shift of each refined parameter recorded under its number, and the lines of the listing
// (unit 7), the summary (unit 8) and the run's parameter file (unit 2) in the phase's own
// representation of moments, with the fit of its moment restraints.

#include <vector>

namespace engine {

// What the cycle's restraint evaluation leaves for the moment restraints of the phase: the
// number of terms, Sum{W (Mobs - Mcal)^2} / n and sqrt(Sum{(Mobs - Mcal)^2} / n); with the
// cycle's current reduced chi-square and S2 = Sum{w (yobs - ycal)^2} of the profile.
struct Magnetic_Restraint_Fit {
    int n = 0;
    float mean_weighted_square = 0.0f;
    float rms = 0.0f;
    float chi2 = 0.0f;
    float S2 = 0.0f;
};

// Phase `phase` with `nat` atoms after the `offset` atoms of the phases before it;
// `spherical` 1 when the phase's Jbt is negative. `listing` and `final` are the cycle report's
// OUT and FINAL; `stored` its flags by parameter number (index 0 unused), `out_of_limits` its
// counter of parameters that met a limit.
void Write_Magnetic_Report(int nat, int phase, int offset, int& out_of_limits, int spherical,
                           bool listing, bool final, std::vector<char>& stored,
                           const Magnetic_Restraint_Fit& fit = {});

}  // namespace engine
