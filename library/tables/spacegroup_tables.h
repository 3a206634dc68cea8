// Space-group tables: the built-in generator table, the table of the 612 named settings of the
// 230 space groups, their Laue-class and point-group names, the generator lookup and the release
// of the allocatable tables. The module's error state lives here.
//
// The rows are compiled in from data/spacegroup_info.txt and data/it_generators.txt; no file is
// read at run time.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Number` field of a space-group table row: `SpaceGroup_Table_Entry::Group_Number`
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// Error state of the tables module. Only Lookup_IT_Generators sets the flag; it clears it at
// the start of every call and writes the message only on failure, so the message of an earlier
// failure survives later successful calls.
inline Error_State Tables_Error_State;
inline bool& Tables_Error = Tables_Error_State.Flag;
inline std::string& Tables_Error_Text = Tables_Error_State.Text;  // up to 150 characters

// Declared lengths of the fixed texts, for callers that compare or write them padded.
constexpr std::size_t HM_Symbol_Length = 12;
constexpr std::size_t Hall_Symbol_Length = 16;
constexpr std::size_t Setting_Code_Length = 5;
constexpr std::size_t IT_Generator_Row_Length = 120;

constexpr int SpaceGroup_Table_Rows = 612;
constexpr int IT_Generator_Table_Rows = 230;

// One named setting of a space group.
struct SpaceGroup_Table_Entry {
    std::int32_t Group_Number = 0;        // 1 to 230
    std::string HM_Symbol;                // upper case, up to 12 characters
    std::string Hall_Symbol;              // Hall's letter case, up to 16 characters
    std::int32_t Laue_Number = 0;         // index into Laue_Class_Names, 1 to 14
    std::int32_t Point_Group_Number = 0;  // index into Point_Group_Names, 1 to 39
    // Box enclosing the asymmetric unit in 1/24 of the cell edges: lower x, y, z, upper x, y, z.
    Vec<std::int32_t, 6> Asu_Limits;
    std::string Setting_Code;  // up to 5 characters, blank (empty) for most rows

    friend bool operator==(const SpaceGroup_Table_Entry&, const SpaceGroup_Table_Entry&) = default;
};

// The 612 settings, rows 1 to 612 in group-number order, the default setting of each group first.
// Unallocated until Load_SpaceGroup_Table and after Free_SpaceGroup_Table.
inline Array<SpaceGroup_Table_Entry, 1> SpaceGroup_Table;

// One row per space group, in group-number order: the short Hermann-Mauguin symbol in columns 1
// to 10, ":" in column 11, a blank, then the generators separated by semicolons. Held without
// trailing blanks; filled by the first Lookup_IT_Generators and never released.
inline Vec<std::string, IT_Generator_Table_Rows> IT_Generator_Table;
inline bool IT_Generator_Table_Loaded = false;

// Entries 15 and 16 are alternative spellings of 13 and 14; no row of the table points to them.
inline constexpr Vec<std::string_view, 16> Laue_Class_Names{{
    "-1",
    "2/m",
    "mmm",
    "4/m",
    "4/mmm",
    "-3 R",
    "-3m R",
    "-3",
    "-3m1",
    "-31m",
    "6/m",
    "6/mmm",
    "m-3",
    "m-3m",
    "m3",
    "m3m",
}};

// Entries 40 and 41 are alternative spellings of 36 and 39; no row of the table points to them.
inline constexpr Vec<std::string_view, 41> Point_Group_Names{{
    "1",     "-1",  "2",   "m",    "2/m",  "222",  "mm2",   "m2m", "2mm", "mmm",  "4",
    "-4",    "4/m", "422", "4mm",  "-42m", "-4m2", "4/mmm", "3",   "-3",  "32",   "3m",
    "-3m",   "312", "31m", "-31m", "6",    "-6",   "6/m",   "622", "6mm", "-62m", "-6m2",
    "6/mmm", "23",  "m-3", "432",  "-43m", "m-3m", "m3",    "m3m",
}};

// Allocates SpaceGroup_Table when it has no storage, then gives every row its built-in values
// (again at every call, so rows changed by a caller are restored).
void Load_SpaceGroup_Table();

// Fills the 230 rows of IT_Generator_Table and sets IT_Generator_Table_Loaded.
void Load_IT_Generator_Table();

// The generators of a space group given by its short Hermann-Mauguin symbol (letter case and
// trailing blanks ignored, inner and leading blanks significant) or by its number in digits.
// On success `generators` receives columns 12 to 120 of the group's row (a blank, then the
// generators). An unknown number gives the generators of group 1; an unknown symbol leaves
// `generators` unchanged; both set Tables_Error and Tables_Error_Text.
void Lookup_IT_Generators(std::string_view group, std::string& generators);

// Returns SpaceGroup_Table to the state without storage; harmless when it has none.
void Free_SpaceGroup_Table();

}  // namespace quarnel
