// Chemical and scattering data tables: the anomalous-dispersion table.
//
// f' and f'' (electrons) of the elements H to Bk at Cr, Fe, Cu, Mo and Ag K-alpha (columns 1-5).
// Row Z is the element of atomic number Z for Z = 1 to 97; row 98 is the null scatterer "ze".
// The table exists only between Load_Dispersion_Table and Free_Dispersion_Table; users read its
// rows in place, by atomic number or through Find_Dispersion_Row.
#pragma once

#include <array>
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
constexpr int Dispersion_Columns = 5;
constexpr std::size_t Dispersion_Symbol_Length = 2;

inline Array<Dispersion_Entry, 1> Dispersion_Table;

// Allocates the table when it is not allocated, then refills every row with the built-in values.
void Load_Dispersion_Table();
// Releases the table; does nothing when it is not allocated.
void Free_Dispersion_Table();

// X-ray tube lines in angstrom: anode symbol, K-alpha1, K-alpha2, K-beta. The first five rows
// are the anodes of the dispersion table's columns, in column order (the structure-factor module
// calls them its tube lines); the workbench and the editor offer all seven.
struct Anode_Wavelength_Entry {
    std::string_view Symbol;
    float K_Alpha1;
    float K_Alpha2;
    float K_Beta;
};

inline constexpr std::array<Anode_Wavelength_Entry, 7> Anode_Wavelengths{{
    {"CR", 2.28988f, 2.29428f, 2.08480f},
    {"FE", 1.93631f, 1.94043f, 1.75650f},
    {"CU", 1.54059f, 1.54431f, 1.39220f},
    {"MO", 0.70932f, 0.71360f, 0.63225f},
    {"AG", 0.55942f, 0.56380f, 0.49708f},
    {"CO", 1.78919f, 1.79321f, 1.62083f},
    {"NI", 1.65805f, 1.66199f, 1.50017f},
}};

// The dispersion column (1 to 5) of the tube line whose K-alpha1 lies nearest to `lambda`, the
// earlier line on a tie; 0 when every line is 1000 angstrom or more away.
int Nearest_Dispersion_Column(float lambda);

// The first row whose symbol equals `symbol` in lower case (trailing blanks not significant),
// 0 when none does or the table is not loaded: "C" finds row 6, "fe+3" finds nothing.
int Find_Dispersion_Row(std::string_view symbol);

}  // namespace quarnel
