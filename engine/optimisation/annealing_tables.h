#pragma once
// What makes the structure factors of a global search fast, and what lets one trial value reach
// every slot that carries it: the atom-by-reflection table of scattering factors of a phase
// (kept in the point variances VAR of the pattern, which an integrated-intensity pattern does
// not use), the places where each searched parameter is stored, and the gathering and setting
// of parameter values through those places.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Anneal_Table`: `Point_Arrays.VAR(row, 1)` (scattering factors) and `VAR(row, 2)`
//   (magnetic form factors), row (last - r) Nat + k, filled by `Build_Atom_Reflection_Tables`
// - `Parameter_Locations`, `Occurrence_Count`: `Parameter_Locations.atom`, `.phase`,
//   `.domain`, `.count`

#include <vector>

namespace engine {

// The reciprocal-metric terms A .. F of a phase in a pattern (phase slots Cell_A .. Cell_F):
// 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
struct Reciprocal_Metric {
    float t[6] = {0, 0, 0, 0, 0, 0};
};
Reciprocal_Metric Phase_Reciprocal_Metric(int pat, int ph);
// (sin(theta)/lambda)^2 of real indices h, k, l.
float Metric_S2(const Reciprocal_Metric& m, float h, float k, float l);

// The real indices of reflection slot r of pattern pat of phase ph (the propagation vector of
// the slot added).
void Slot_Indices(int pat, int ph, int r, float (&H)[3]);

// Fills the table for the atoms offset+1 .. offset+Nat(ph) and the reflections last down to
// first, and the extinction factor CORR of each reflection. A table larger than MaxPOINT stops
// the run with the two messages that name the dimension to raise.
void Build_Atom_Reflection_Tables(int pat, int ph, int offset, int last, int first,
                                  const Reciprocal_Metric& metric);
// The table's scattering factor of atom k (1 .. Nat) at reflection r of the range whose highest
// slot is last.
float Table_Scattering_Factor(int last, int r, int Nat, int k);

// Location codes: 65 atom + slot in the atom table, the phase slot in the phase table, d (first
// population) or d + D (second) in the domain table. Positions 1 .. n hold the first
// occurrence of each listed parameter; the further ones follow from n + 1 on, one running
// index shared by the three tables. count(m) > 0: found in atom slots; < 0: in phase slots or
// domain populations; 0: nowhere.
struct Parameter_Location_Tables {
    static constexpr int Atom_Size = 2490, Phase_Size = 830, Domain_Size = 830;
    std::vector<int> atom = std::vector<int>(Atom_Size + 1, 0);
    std::vector<int> phase = std::vector<int>(Phase_Size + 1, 0);
    std::vector<int> domain = std::vector<int>(Domain_Size + 1, 0);
    std::vector<int> count;
    int n = 0;
};
inline Parameter_Location_Tables Parameter_Locations;

// Locates the parameters ILI(1 .. n) of the limits list in phase ph of pattern pat; false (with
// the message already written) when the tables would overflow.
bool Locate_Parameter_Slots(int pat, int ph, int Nat, int offset, int n,
                            Parameter_Location_Tables& loc);
// DVX(v) := the value of the first slot that carries parameter v, for every v of the phase.
void Gather_Parameter_Values(int pat, int ph, int offset, int Nat);
// The first slot that carries v takes x; every later one moves by its multiplier times the
// change of the first.
void Set_Parameter_Value(int pat, int ph, int offset, int Nat, int v, float x);

// The magnetic-domain set of a phase, or nullptr.
struct Mag_Domain_Set_Record;
Mag_Domain_Set_Record* Phase_Domain_Set(int ph);

}  // namespace engine
