#pragma once
// The sections of the cycle report, which the cycle step (cycle/cycle_step.h) runs in their
// order once per least-squares cycle: they write the cycle's results to the listing (.out), and
// in the final cycle to the summary (.sum) and the parameter file (.rpa), and record value,
// standard deviation and shift under each parameter number (VALX, SVALX, DVX). The cycle step
// applies the shifts (the solution left in VX, relaxed and multiplied by each slot's multiplier)
// before each section, which only writes.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Coord_Factors` (cycle report): `Atom_Report_Plan::factors`
// - shifts and deviations of the propagation-vector components (profile update):
//   `Cycle_Report.Kvec_Shift`, `Kvec_Sigma`
// - `Stored_Param_Flags`, `Slot_Shift`, `Slot_Sigma`, `Pattern_Method_Tags`:
//   `Cycle_Report.Stored_Param_Flags`, `.Slot_Shift`, `.Slot_Sigma`, `.Pattern_Method_Tags`

#include <array>
#include <string>
#include <vector>

#include "engine/storage/engine_limits.h"

namespace engine {

// The head of the report of cycle `cycle`: the report's state (OUT, FINAL, the method tags,
// the stored flags, the out-of-limits counter), the cycle line, the convergence note and the
// expected R-factors of the profile patterns. `status` 0 in an ordinary cycle; Cycle_End_Code
// (123) in the cycle where convergence was found, whose shifts are all zero; Cycle_Back_Code in
// the last cycle when its shifts take the parameters back to the best point the cycles accepted
// (the final report follows, at that point); Cycle_Final_Code in the final report of cycles that
// end before their last without converging (no step could move the point, or the user stopped
// them): like the last cycle's, it goes to the summary.
void Begin_Cycle_Report(int cycle, int status);
constexpr int Cycle_Back_Code = 124, Cycle_Final_Code = 125;
// Phase u (its atoms start after `offset` atoms of the phases before it): the banners, the
// atom table with the atom-model blocks, the restraints and the magnetic parameters.
void Write_Phase_Report(int u, int offset);
// The end: the general linear restraints, the out-of-limits warning and the global chi-square.
void End_Cycle_Report();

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

// The global parameters of pattern p, as the cycle step's update left them, with their listing
// lines and its reliability factors.
void Report_Pattern_Globals(int p, int cycle);

// How the cycle's update and report treat the atoms of phase u (after `offset` atoms): its kind
// of atoms, the slots of its atom table and the print factors of its coordinates.
struct Atom_Report_Plan {
    bool magnetic = false;
    bool atom_table = false;
    bool rigid_body = false;  // |Jbt| 4: the orientation angles THETA and PHI
    bool spherical = false;
    bool beta_mark = false;  // a magnetic phase with an atom of N_t 3 lists its betas
    bool any_refined = false;
    int slots = 5;  // the atom table's slots, from X on
    std::array<float, 3> factors{1.0f, 1.0f, 1.0f};
};
Atom_Report_Plan Plan_Atom_Report(int u, int offset);

}  // namespace engine
