// Bond-valence parameter tables: what the four tables share.
//
// The tables (ionic properties, energy-landscape, bond-valence and soft bond-valence parameters)
// are built in from texts under data/. Each is absent until its loader runs (an unallocated
// Array) and present with all its rows afterwards; its allocated() is the presence query. A
// loader creates an absent table and rewrites every row of a present one; a free routine
// releases a present table and leaves an absent one alone. Loaders and free routines report
// nothing; a built-in text that does not read as its table is a defect of the build and stops
// the program, as a failed allocation does.
//
// Readers compare keys as the tables store them: capitals, case significant, trailing blanks not
// ("O-2" finds "O-2 "). The Find_* routines apply that rule and return the first equal row, 0
// on a miss or when the table is absent.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Bv_References` (bond-valence table module): `Bv_Reference_List`
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quarnel {

// Species and table keys: element symbol in capitals, sign, charge digit ("FE+3", "O-2").
constexpr std::size_t Bv_Key_Length = 4;

// The anions of the bond-valence tables; the order numbers the per-anion columns from 1.
constexpr int Bv_Num_Anions = 14;
inline constexpr std::array<std::string_view, Bv_Num_Anions> Bv_Anion_List = {
    "O-2",  "F-1", "CL-1", "BR-1", "I-1", "S-2", "SE-2",
    "TE-2", "N-3", "P-3",  "AS-3", "H-1", "O-1", "SE-1"};

// Column of anion `key` in the per-anion lists (1 to 14), 0 for an anion not in the list.
int Bv_Anion_Index(std::string_view key);

// Literature references cited by the reference columns of the tables, entries 0 to 35 without
// trailing blanks; entry 0 is "Unknown", the reference of every empty slot.
constexpr int Bv_Num_References = 36;
constexpr std::size_t Bv_Reference_Length = 80;
extern const std::array<std::string_view, Bv_Num_References> Bv_Reference_List;

}  // namespace quarnel
