// Chemical and scattering data tables: the anomalous-dispersion table.
//
// f' and f'' (electrons) of the elements H to Bk at Cr, Fe, Cu, Mo and Ag K-alpha (columns 1-5).
// Row Z is the element of atomic number Z for Z = 1 to 97; row 98 is the null scatterer "ze".
// The table exists only between Load_Dispersion_Table and Free_Dispersion_Table; users read its
// rows in place, by atomic number or through Find_Dispersion_Row.
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

struct Dispersion_Entry {
    std::string Symbol;    // chemical symbol, lower case: "h", "fe", "ze"
    Vec<float, 5> Dfp{};   // f' at Cr, Fe, Cu, Mo, Ag K-alpha
    Vec<float, 5> Dfpp{};  // f'' at the same wavelengths
};

constexpr int Dispersion_Table_Rows = 98;
constexpr std::size_t Dispersion_Symbol_Length = 2;

inline Array<Dispersion_Entry, 1> Dispersion_Table;

// Allocates the table when it is not allocated, then refills every row with the built-in values.
void Load_Dispersion_Table();
// Releases the table; does nothing when it is not allocated.
void Free_Dispersion_Table();

// The first row whose symbol equals `symbol` in lower case (trailing blanks not significant),
// 0 when none does or the table is not loaded: "C" finds row 6, "fe+3" finds nothing.
int Find_Dispersion_Row(std::string_view symbol);

}  // namespace quarnel
