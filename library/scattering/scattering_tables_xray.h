// Chemical and scattering data tables: the X-ray form-factor table.
//
// Coefficients of the analytical approximation f(s) = sum_i a_i exp(-b_i s^2) + c of the X-ray
// atomic scattering factor, s = sin(theta)/lambda in 1/angstrom, for 214 keys: the neutral atoms
// and ions from H to Cf, the valence forms "cv" and "siv", then "o-2", the null scatterer "ze"
// and deuterium "d". The table exists only between Load_Xray_Factor_Table and
// Free_Xray_Factor_Table; users read its rows in place.
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

struct Xray_Factor_Entry {
    std::string Symbol;  // key, lower case, up to 4 characters: "fe+3", "o-1", "cv", "ze", "d"
    int Z = 0;           // atomic number of the element (1 for "ze" and "d")
    Vec<float, 4> A{};   // a1 to a4, electrons
    Vec<float, 4> B{};   // b1 to b4, square angstrom
    float C = 0.0f;      // c, electrons
};

constexpr int Xray_Factor_Table_Rows = 214;
constexpr std::size_t Xray_Factor_Key_Length = 4;

inline Array<Xray_Factor_Entry, 1> Xray_Factor_Table;

// Allocates the table when it is not allocated, then refills every row with the built-in values.
void Load_Xray_Factor_Table();
// Releases the table; does nothing when it is not allocated.
void Free_Xray_Factor_Table();

// The row whose key equals `key` exactly (lower case, no charge stripping, trailing blanks not
// significant): the first in row order, 0 when none matches or the table is not loaded.
int Find_Xray_Factor_Row(std::string_view key);

// f(s) of a row. Only s^2 enters, so -s gives f(s); terms of zero amplitude contribute nothing
// at any s, so "ze" is 0 everywhere.
float Eval_Xray_Form_Factor(const Xray_Factor_Entry& row, float s);

}  // namespace quarnel
