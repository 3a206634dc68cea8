#pragma once
// The cycle report: once per least-squares cycle it applies the cycle's shifts (the solution
// left in VX, relaxed and multiplied by each slot's multiplier) to every refined parameter of
// the active phases, their profile parameters in each pattern and the global parameters of each
// pattern, records value, standard deviation and shift under each parameter number (VALX,
// SVALX, DVX), and writes the cycle's results to the listing (.out), and in the final cycle to
// the summary (.sum) and the parameter file (.rpa).

#include <array>
#include <string>
#include <vector>

#include "engine/storage/engine_limits.h"

namespace engine {

// `status` 0 in an ordinary cycle; Cycle_End_Code (123) in the cycle where convergence was
// found, whose shifts are all zero.
void Write_Cycle_Report(int cycle, int status);

// State of the report, rebuilt at the start of every call.
struct Cycle_Report_State {
    bool OUT = false;    // the listing of this cycle is written
    bool FINAL = false;  // the summary and the parameter file are written
    int Out_Of_Limits = 0;
    // By parameter number: VALX, SVALX and DVX already hold this cycle's entry.
    std::vector<char> Stored_Param_Flags;
    std::array<std::string, NPATT + 1> Pattern_Method_Tags;
    // Shift and printed standard deviation of each slot of the item being reported.
    std::array<float, MPAR + 1> Slot_Shift{}, Slot_Sigma{};
    // The same of each propagation-vector component of the phase in the pattern being reported
    // (component c of vector v at 3 (v - 1) + c - 1).
    std::array<float, 3 * N_EQ> Kvec_Shift{}, Kvec_Sigma{};
    // The report's profile-matching phase was the last one of the phase loop.
    bool Last_Phase_Profile_Matching = false;
};
inline Cycle_Report_State Cycle_Report;

// The update step every section shares, for one slot carrying parameter n with multiplier m:
// the new value (through the limits when the job has some), the slot's shift and standard
// deviation, and the first store of the cycle under n when m > 0 (`stored` tells whether this
// slot made it).
struct Slot_Update {
    float shift = 0.0f, sigma = 0.0f;
    bool stored = false;
};
Slot_Update Update_Refined_Slot(float& value, float multiplier, int n, float relaxation);

// A value reset after its store (a safety reset): the entry under n follows it when this slot
// made the store, so that the later reports and the end-of-run outputs see the value in use.
void Follow_Reset(int n, bool stored, float value);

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

// The global parameters of pattern p with their listing lines and its reliability factors.
void Report_Pattern_Globals(int p, int cycle);

}  // namespace engine
