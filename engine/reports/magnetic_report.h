#pragma once
// The magnetic parameters of one magnetic phase in the cycle report: the lines of the listing
// (unit 7), the summary (unit 8) and the run's parameter file (unit 2) of the magnetic-domain
// populations and the atoms' magnetic slots P6 .. P15 in the phase's own representation of
// moments, with the fit of its moment restraints, from what the cycle step's update left
// (Atom_Update, reports/update_results.h).

#include <array>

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
// OUT and FINAL.
void Write_Magnetic_Report(int nat, int phase, int offset, int spherical, bool listing, bool final,
                           const Magnetic_Restraint_Fit& fit = {});

// The last magnetic slot of the phase's atoms that the cycle updates and lists (from P6 on).
int Magnetic_Last_Slot(int phase, int spherical);

// The cosines of the angles of the stored cell of the first refined pattern the phase
// contributes to; the phase's own cell when there is none or it holds no angles yet.
std::array<float, 3> Stored_Cell_Cosines(int phase);

}  // namespace engine
