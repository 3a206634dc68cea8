#pragma once
// Flipping ratios of polarised-neutron single-crystal data: for one reflection of a phase of
// kind 10 whose data in the pattern are flipping ratios, the nuclear structure factor F_N (from
// the atoms' nuclear scattering lengths, or given with the data), the magnetic structure factor
// F_M of the "MPOL" and spin-density atoms times the reflection's magnetic scale, and R = I+ / I-
// with the phase's extinction correction; with derivatives by the magnetic scale, the extinction
// parameters and the form-factor parameters.

#include <array>

#include "engine/data/integrated_file.h"
#include "engine/storage/engine_limits.h"
#include "numerics/array.h"

namespace engine {

// Flip_Polarisation_Plus, Flip_Polarisation_Minus and Flip_Nuclear_Given are the values read with
// the flipping-ratio data (engine/data/integrated_file.h).

void Calc_Flip_Ratio_SF(int ipat, int iref, int iph, int nops, int Nat, int offset, int cen,
                        const quarnel::Vec3& hkl, float s2, float& R);

// The extinction factors y+, y-, y0 of the spin-up, spin-down and non-interfering magnetic
// intensities; dy+, dy-, dy0 by the extinction parameters (phase slots 13-18); dyF the
// derivatives of y+, y-, y0 by F_M' and F_M'' in pairs. No extinction for reflection 0 0 0 or
// for the powder peak clusters of the phase in the pattern (|iPow| of 2 or more).
void Calc_Flip_Extinction(int ipat, int iref, int iph, const quarnel::Vec3& hkl, float s2,
                          float FNr, float FNi, float FMr, float FMi, float& yp, float& ym,
                          float& y0, std::array<float, 6>& dyp, std::array<float, 6>& dym,
                          std::array<float, 6>& dy0, std::array<float, 6>& dyF);

// The simulated intensities or flipping ratios of the integrated phases of pattern pat (every
// phase in a simulation job): FF and CORR of every slot and of the half-wavelength partners,
// without derivatives in use; in a simulation job (Cry 4) the observed flipping ratios are
// replaced by the calculated ones. Ratio_Obs_Calc(phase) becomes the ratio of the observed to
// the calculated sum of the phase's observations (0 without a positive calculated sum).
void Simulate_Flipping_Ratios(int pat);
inline std::array<float, 17> Ratio_Obs_Calc{};  // by phase, entry 0 unused

// Before the cycles of a refinement with one pattern, no twin domains and no data-type-10 sets:
// a first calculation of the integrated phases (Simulate_Flipping_Ratios), and the starting
// values of every phase whose observed sum is more than half away from the calculated one
// (|Ratio_Obs_Calc - 1| > 0.5) brought to the data: its refined scales times the ratio, or, with
// the scale fixed, the refined moment components of its atoms (kinds 1 and 10) times the
// ratio's square root (a ratio of 0, nothing observed or calculated, changes nothing). A line
// of the listing names each change. Nothing is done for a job
// without phases of integrated intensities, nor for a simulation (Cry 4).
void Carry_Over_Integrated_Scales();

}  // namespace engine
