// Wyckoff position table: the special Wyckoff positions of 273 space-group settings.
//
// Each row is keyed by the Hermann-Mauguin symbol of a setting, spelled as the space-group
// information table spells it, and lists one representative coordinate text per special
// position in Wyckoff-letter order (text 1 is position a). The general position is not listed.
// The rows are compiled in from data/wyckoff_positions.txt; no file is read at run time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"

namespace quarnel {

constexpr int Wyckoff_Table_Rows = 273;
// One slot per letter a to z, as in a Wyckoff record.
constexpr int Max_Wyckoff_Orbits = 26;
constexpr std::size_t Wyckoff_Symbol_Length = 12;
constexpr std::size_t Wyckoff_Text_Length = 15;

struct Wyckoff_Table_Entry {
    std::string HM_Symbol;  // 12 characters, upper case
    int Num_Orbits = 0;     // 0 to 26
    // Texts 1 to Num_Orbits hold the representatives, the others are blank (empty).
    Vec<std::string, Max_Wyckoff_Orbits> Representatives;

    friend bool operator==(const Wyckoff_Table_Entry&, const Wyckoff_Table_Entry&) = default;
};

// Rows 1 to 273 once loaded; unallocated before the first load and after a release.
inline Array<Wyckoff_Table_Entry, 1> Wyckoff_Table;

// Allocates the table when it is unallocated and writes all 273 rows. No error path.
void Load_Wyckoff_Table();

// Returns the table to the unallocated state; harmless when it is unallocated already.
void Free_Wyckoff_Table();

// The row whose key equals characters 1 to 12 of a Hermann-Mauguin symbol, compared exactly
// (case and blanks count), the first such row in row order; 0 when the symbol is blank, no
// row matches or the table is not loaded.
int Find_Wyckoff_Row(std::string_view hm_symbol);

namespace detail {
// Reads rows from the table's text form ("key | count | text text ..."; '#' starts a
// comment line). A malformed line (wrong field count, count not 0 to 26 or not equal to the
// number of texts, key or text too long) is skipped; the first problem, with its line
// number, goes to `problem` when given.
std::vector<Wyckoff_Table_Entry> Parse_Wyckoff_Text(std::string_view text,
                                                    std::string* problem = nullptr);
}  // namespace detail

}  // namespace quarnel
