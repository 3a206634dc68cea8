// Bond-valence parameter tables: the energy-landscape parameter table.
//
// Per cation, the parameters of the Morse-type pair energy with the oxide anion,
// E(d) = D0 [(exp(Alpha (Rmin - d)) - 1)^2 - 1] (eV, d in angstrom), with the cation's average
// coordination number, its bond-valence parameter R0, the cut-off distance and the reference.
// Each parameter is a list with one element per anion the table covers: only "O-2".
//
// The table holds the 132 cations of the published set in its order. Values the set does not
// give are 0: the average coordination number of all but seven cations, and every value of
// "RE+3"; a reader refuses a cation whose Morse parameters are 0.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Key`, `Nc`, `Ref` of an energy-landscape row: `Bvel_Param_Entry::Cation_Key`, `Av_Coord`,
//   `Reference_Index` (lists of one element: `R0(1)`)
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

constexpr int Bvel_Num_Anions = 1;          // "O-2"
constexpr std::size_t Bvel_Key_Length = 5;  // "LI+1", and ammonium "NH4+1"

struct Bvel_Param_Entry {
    std::string Cation_Key;                       // "LI+1", "FE+3", "NH4+1"
    Vec<float, Bvel_Num_Anions> Av_Coord{};       // average coordination number
    Vec<float, Bvel_Num_Anions> R0{};             // bond-valence parameter, angstrom
    Vec<float, Bvel_Num_Anions> R_Cutoff{};       // angstrom
    Vec<float, Bvel_Num_Anions> D0{};             // depth of the Morse well, eV
    Vec<float, Bvel_Num_Anions> Rmin{};           // distance of the Morse minimum, angstrom
    Vec<float, Bvel_Num_Anions> Alpha{};          // Morse softness, 1/angstrom
    Vec<int, Bvel_Num_Anions> Reference_Index{};  // entry of Bv_Reference_List
};

constexpr int Bvel_Table_Rows = 132;

inline Array<Bvel_Param_Entry, 1> Bvel_Table;

// Creates the table when it is absent, then writes all its rows with their built-in values.
void Load_Bvel_Table();
// Releases the table when it is present.
void Free_Bvel_Table();

// The first row whose Cation_Key equals `key`: "LI+1" finds "LI+1 ", and only the five
// characters "NH4+1" find ammonium.
int Find_Bvel_Row(std::string_view key);

}  // namespace quarnel
