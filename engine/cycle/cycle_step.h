#pragma once
// The step of a least-squares cycle after its solution: the shifts applied and the cycle
// reported, section by section in the report's order (reports/cycle_report.h), each section's
// shifts applied before the section writes them, then the cycle's Bragg R-factors and the
// Fourier-filtered backgrounds.

#include <limits>
#include <span>
#include <vector>

namespace engine {

// `status` 0 in an ordinary cycle; Cycle_End_Code (123) in the cycle where convergence was
// found, whose shifts are all zero; Cycle_Back_Code when the shifts take the parameters back to
// the best accepted point; Cycle_Final_Code in the final report of cycles that end early without
// converging (reports/cycle_report.h).
void Write_Cycle_Report(int cycle, int status);

// A test's hand in the final report (the report's FINAL): called with the number of refined
// parameters once the report knows it is the final one and before its sections take their
// standard deviations from RJAC, so that a test can give the end of a run a covariance of its
// own and look at every output of the run.
inline void (*Before_Final_Report)(int n) = nullptr;

// The profile parameters of phase `phase` in pattern `pattern`, updated and listed with the
// report's OUT and FINAL: the slot update with its resets, the amplitudes and the pattern
// header, the scale, extinction, absorption and orientation resets, the propagation vectors,
// the cell rebuilt from the refined metric, then the profile lines.
void Write_Profile_Report(int pattern, int phase);

// The two halves of the update. The slots: shift, standard deviation and the resets of
// unphysical widths and shapes, with the bound of the amplitudes in pattern 1.
void Update_Profile_Slots(int pattern, int phase);
// After the pattern header: the scale, extinction, absorption and orientation resets, the
// propagation vectors (into Kvec_Shift and Kvec_Sigma) and the cell from the refined metric
// (its shifts into Slot_Shift 6-11).
void Finish_Profile_Update(int pattern, int phase);

// The atoms of phase `phase` (after `offset` atoms of the phases before it), before the phase's
// report: the cycle's shifts of the atom table, the atom-model blocks and the magnetic slots
// in the report's order, what each block leaves kept in Atom_Update (reports/update_results.h).
void Update_Atom_Slots(int phase, int offset);

// The blocks after the atom table: displacement sets, betas or rigid-body coordinates,
// form-factor parameters, each when the phase qualifies, with the report's flags of stored
// parameters, its counter of limited ones and its work arrays of slot shifts and deviations.
void Update_Atom_Model_Slots(int phase, int offset, bool beta_mark, std::vector<char>& stored,
                             int& out_of_limits, std::span<float> slot_shift,
                             std::span<float> slot_sigma);

// The magnetic-domain populations and the magnetic slots of the `nat` atoms of a magnetic
// phase (`spherical` 1 when its Jbt is negative): angles, phases and moduli kept in their
// ranges, the positions of a linked symmetry-mode phase, the imaginary part of a moment kept
// perpendicular to its real part (Hel 1).
void Update_Magnetic_Slots(int nat, int phase, int offset, int spherical, std::vector<char>& stored,
                           int& out_of_limits);

// The range the update keeps a refined slot in: a value below Low or above High it resets (to a
// value inside, or back where the cycle found it) and halves the slot's multiplier. A step that
// keeps its slots inside their ranges meets none of the resets.
struct Kept_Range {
    float Low = -std::numeric_limits<float>::infinity();
    float High = std::numeric_limits<float>::infinity();
};
// Of profile slot `slot` of phase `phase` in pattern `pattern` (Update_Profile_Slots and
// Finish_Profile_Update), and of global slot `slot` of pattern `pattern`
// (Update_Pattern_Global_Slots).
Kept_Range Profile_Slot_Range(int pattern, int phase, int slot);
Kept_Range Global_Slot_Range(int pattern, int slot);

// Where the steps of the cycles may take a refined profile slot: inside the range of its resets
// (Profile_Slot_Range) and inside the range where the model gives it a meaning, which no reset
// keeps. So far that is the axial divergence of a constant-wavelength peak of code 7 or 12: the
// ratios S/L and D/L (each the slot plus the reflection's instrumental term) are half widths over
// the goniometer's radius, not below 0, and D/L at least the 1e-6 below which the profile reads
// the two slots as a sum and a difference. Near that edge the profile's change goes with the
// square of the ratio and its derivative fades with it, so that the linear model of the normal
// equations holds only over steps of the order of the ratio itself: a step takes the ratio at most
// `Growth` times as far from the edge as it stands.
struct Step_Range {
    Kept_Range range;
    float Growth = std::numeric_limits<float>::infinity();
};
inline constexpr float Axial_Ratio_Growth = 3.0f, Axial_Ratio_Separate = 1.0e-6f;
Step_Range Profile_Step_Range(int pattern, int phase, int slot);
// The edge of the ratio of slot S_L or D_L in a pattern: 0 less the smallest instrumental term of
// its reflections (none counted above 0), and for D/L Axial_Ratio_Separate above that.
float Axial_Ratio_Edge(int pattern, int slot);

// The global parameters of pattern p, before its section of the report: the shifts, the
// microabsorption resets (Globals_Update), the refined wavelengths and the time-of-flight or
// energy constants that follow from them.
void Update_Pattern_Global_Slots(int p);

}  // namespace engine
