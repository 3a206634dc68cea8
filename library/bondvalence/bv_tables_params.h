// Bond-valence parameter tables: the bond-valence and soft bond-valence parameter tables.
//
// One row per cation key, with per-anion lists indexed 1 to 14 by the anions of Bv_Anion_List.
// A reader takes the first row whose key equals the cation's (no fallback from a charge to the
// "+9" row of the element, which holds for any oxidation state) and column Bv_Anion_Index of
// the anion; an empty slot is copied as stored.
#pragma once

#include <string>
#include <string_view>

#include "bondvalence/bv_tables_core.h"
#include "numerics/array.h"

namespace quarnel {

// d0 and B0 of s = exp((d0 - d) / B0).
struct Bond_Valence_Entry {
    std::string Key;                 // "AC+3", "B+3", "AG+9"
    Vec<float, Bv_Num_Anions> D0{};  // angstrom; 0 in an empty slot
    Vec<float, Bv_Num_Anions> B0{};  // angstrom; 0.37 in an empty slot
    Vec<int, Bv_Num_Anions> Ref{};   // entry of Bv_Reference_List; 0 in an empty slot
};

// R0 and b of s = exp((R0 - d) / b), with coordination number and cut-off; all five are 0 in an
// empty slot, and Nc may be 0 (not given) in a filled one.
struct Soft_Bond_Valence_Entry {
    std::string Key;                       // "AG+1", "B+3"
    Vec<float, Bv_Num_Anions> R0{};        // angstrom
    Vec<float, Bv_Num_Anions> B{};         // angstrom
    Vec<float, Bv_Num_Anions> Nc{};        // average coordination number by the anion
    Vec<float, Bv_Num_Anions> R_Cutoff{};  // angstrom
    Vec<int, Bv_Num_Anions> Ref{};         // entry of Bv_Reference_List
};

// The bond-valence table stores a second "CF+3" row (row 43), which the first-match rule never
// reaches.
constexpr int Bond_Valence_Rows = 247;
constexpr int Soft_Bond_Valence_Rows = 168;

inline Array<Bond_Valence_Entry, 1> Bond_Valence_Table;
inline Array<Soft_Bond_Valence_Entry, 1> Soft_Bond_Valence_Table;

// Each creates its table when it is absent, then writes all its rows with their built-in values.
void Load_Bond_Valence_Table();
void Load_Soft_Bond_Valence_Table();
// Each releases its table when it is present.
void Free_Bond_Valence_Table();
void Free_Soft_Bond_Valence_Table();

// The first row whose Key equals `key`.
int Find_Bond_Valence_Row(std::string_view key);
int Find_Soft_Bond_Valence_Row(std::string_view key);

}  // namespace quarnel
