/*
 * Parses the built-in energy-landscape text into a private vector once and copies that vector into
 * the shared Bvel_Table on every load. Changes made to the live table are therefore lost at the
 * next load, while freeing it leaves the parsed copy ready for another. Searches see the live
 * table only.
 */
#include "bondvalence/bv_tables_energy.h"

#include <cstddef>
#include <vector>

#include "numerics/fixed_text.h"
#include "scattering/scattering_tables_core.h"

extern const char quarnel_data_bond_valence_energy_txt[];
extern const std::size_t quarnel_data_bond_valence_energy_txt_size;

namespace quarnel {

namespace sd = scattering_detail;

namespace {

constexpr std::string_view Table_Name = "bond_valence_energy.txt";

std::vector<Bvel_Param_Entry> Read_Bvel_Params() {
    const auto rows = sd::Read_Table_Text(Table_Name, {quarnel_data_bond_valence_energy_txt,
                                                       quarnel_data_bond_valence_energy_txt_size});
    // key, then Nc R0 cut-off D0 Rmin alpha reference for "O-2"
    sd::Check_Table_Shape(Table_Name, rows, Bvel_Table_Rows, 8);
    std::vector<Bvel_Param_Entry> table;
    table.reserve(rows.size());
    for (const sd::Table_Row& row : rows) {
        Bvel_Param_Entry e;
        e.Cation_Key = sd::Text_Field(row, 0, Bvel_Key_Length);
        // Subscript 1 is the single anion column; the field numbers follow the column order of the
        // text, so a column inserted there shifts all that come after it.
        e.Av_Coord(1) = sd::Real_Field(row, 1);
        e.R0(1) = sd::Real_Field(row, 2);
        e.R_Cutoff(1) = sd::Real_Field(row, 3);
        e.D0(1) = sd::Real_Field(row, 4);
        e.Rmin(1) = sd::Real_Field(row, 5);
        e.Alpha(1) = sd::Real_Field(row, 6);
        e.Reference_Index(1) = sd::Integer_Field(row, 7);
        table.push_back(std::move(e));
    }
    return table;
}

}  // namespace

void Load_Bvel_Table() {
    // Parsed at the first call only, so a malformed text stops the program here and not at
    // start-up.
    static const std::vector<Bvel_Param_Entry> built_in = Read_Bvel_Params();
    if (!Bvel_Table.allocated()) Bvel_Table.resize(Bvel_Table_Rows);
    for (int n = 1; n <= Bvel_Table_Rows; ++n)
        Bvel_Table(n) = built_in[static_cast<std::size_t>(n - 1)];
}

void Free_Bvel_Table() {
    Bvel_Table.release();
}

int Find_Bvel_Row(std::string_view key) {
    // Rows count from 1, which leaves 0 free to mean a miss.
    for (int n = 1; n <= Bvel_Table.ubound(); ++n)
        if (Same_Text(Bvel_Table(n).Cation_Key, key)) return n;
    return 0;
}

}  // namespace quarnel
