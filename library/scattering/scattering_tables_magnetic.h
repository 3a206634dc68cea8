// Chemical and scattering data tables: the magnetic form-factor tables.
//
// Seven coefficients A, a, B, b, C, c, D per ion for the radial integrals <j0>, <j2>, <j4>
// and <j6> of the magnetic electrons. Row i of the <j0> table (key "M" + ion code, e.g. "MFE3")
// has partner rows i of the <j2> and <j4> tables for i <= 97 and row i - 58 of the <j6> table
// for 59 <= i <= 97 (ion code, e.g. "FE3"); rows 98 to 119 ("MO1", the null scatterers "MXX1"
// and "MXX2", the "J" rows) have none. The tables exist only between
// Load_Magnetic_Factor_Tables and Free_Magnetic_Factor_Tables; users read their rows in place.
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

struct Magnetic_Factor_Entry {
    std::string Key;        // capitals, up to 4 characters: "MFE3", "JHO2", "FE3"
    Vec<float, 7> Coeff{};  // A, a, B, b, C, c, D; a, b, c in square angstrom
};

constexpr int Magnetic_J0_Rows = 119;
constexpr int Magnetic_J2_Rows = 97;
constexpr int Magnetic_J4_Rows = 97;
constexpr int Magnetic_J6_Rows = 39;
constexpr std::size_t Magnetic_Key_Length = 4;

inline Array<Magnetic_Factor_Entry, 1> Magnetic_J0_Table;
inline Array<Magnetic_Factor_Entry, 1> Magnetic_J2_Table;
inline Array<Magnetic_Factor_Entry, 1> Magnetic_J4_Table;
inline Array<Magnetic_Factor_Entry, 1> Magnetic_J6_Table;

// Allocates each of the four tables that is not allocated, then refills all their rows.
void Load_Magnetic_Factor_Tables();
// Releases the four tables; a table that is not allocated is left alone.
void Free_Magnetic_Factor_Tables();

// The first row of the <j0> table whose key equals `key` exactly (capitals, trailing blanks not
// significant), 0 when none matches or the table is not loaded.
int Find_Magnetic_J0_Row(std::string_view key);
// The partner rows of <j0> row j0_row in the <j2> and <j4> tables, and in the <j6> table; 0 for
// none.
int Magnetic_J2_J4_Partner(int j0_row);
int Magnetic_J6_Partner(int j0_row);

// A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D: any row of the <j0> table.
float Eval_Magnetic_J0(const Magnetic_Factor_Entry& row, float s);
// s^2 (A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D): a row of the <j2>, <j4> or <j6> table.
float Eval_Magnetic_Jn(const Magnetic_Factor_Entry& row, float s);

}  // namespace quarnel
