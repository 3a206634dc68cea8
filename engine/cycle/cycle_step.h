#pragma once
// The step of a least-squares cycle after its solution: the shifts applied and the cycle
// reported, section by section in the report's order (reports/cycle_report.h), then the
// cycle's Bragg R-factors and the Fourier-filtered backgrounds.

namespace engine {

// `status` 0 in an ordinary cycle; Cycle_End_Code (123) in the cycle where convergence was
// found, whose shifts are all zero.
void Write_Cycle_Report(int cycle, int status);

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

}  // namespace engine
