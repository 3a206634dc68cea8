#pragma once
// The ranked store of configurations that both global searches keep (rank 1 the lowest cost),
// and the three operations on the model that go with it: draw a random configuration, enter the
// model's configuration at a rank, load the best one back. A configuration is the set of values
// of the searched parameters (NUMPAR(n) != 0).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `SOLUC`(n, s): `Parameter_Arrays.SOLUC(n, s)`; `Solution_Costs`(s): `Solution_Costs[s]`
// - `NSOL`: `Stored_Solutions`

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace engine {

inline constexpr int Stored_Solutions = 10;
inline std::array<float, Stored_Solutions + 1> Solution_Costs{};  // entry 0 unused

// Every searched parameter takes a value drawn uniformly between its limits, through the atom
// and phase slots of the phase (not the domain populations).
void Draw_Random_Configuration(int pat, int ph, int offset, int Nat);
// Enters the model's configuration at rank k with the cost, moving ranks k .. Nsolu-1 one down
// (the last drops out); with `list` the configuration is written to the message window.
void List_Configuration(int pat, int k, int config, int ph, int offset, int Nat, float cost,
                        int list);
// The rank-1 configuration into the model (atom slots, phase slots and domain populations).
void Load_Configuration(int pat, int ph, int offset, int Nat);
// Configuration s into the atom slots of the phase only (the solutions file).
void Load_Configuration_Atoms(int s, int offset, int Nat);

// The grouped parameter table of the reports: names (optional), numbers and values of the
// searched parameters in groups of eight (t/8 + 1 groups, so a multiple of eight ends with an
// empty group); every line starts with two blanks. rows(m) gives the value of line m.
std::vector<std::string> Parameter_Table_Lines(bool names,
                                                const std::vector<std::function<float(int)>>& rows);

}  // namespace engine
