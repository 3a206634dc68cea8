/*
 * Turns the built-in ion text into rows of Ion_Properties_Table and finds a row by its key. The
 * text is parsed on the first load and kept for the run; each load copies it over the live table,
 * which a free releases without touching the parsed rows. A search before the first load, or after
 * a free, finds nothing.
 */
#include "bondvalence/bv_tables_ions.h"

#include <cstddef>
#include <vector>

#include "bondvalence/bv_tables_core.h"
#include "numerics/fixed_text.h"
#include "scattering/scattering_tables_core.h"

extern const char quarnel_data_bond_valence_ions_txt[];
extern const std::size_t quarnel_data_bond_valence_ions_txt_size;

namespace quarnel {

namespace sd = scattering_detail;

namespace {

constexpr std::string_view Table_Name = "bond_valence_ions.txt";

std::vector<Ion_Property_Entry> Read_Ion_Properties() {
    const auto rows = sd::Read_Table_Text(
        Table_Name, {quarnel_data_bond_valence_ions_txt, quarnel_data_bond_valence_ions_txt_size});
    // key, atomic number, charge, common oxidation state, mass, quantum number, group, block,
    // radius, softness
    sd::Check_Table_Shape(Table_Name, rows, Ion_Properties_Rows, 10);
    std::vector<Ion_Property_Entry> table;
    table.reserve(rows.size());
    for (const sd::Table_Row& row : rows) {
        Ion_Property_Entry e;
        // Fields are taken by position, and the text puts the key first while the struct starts
        // with the atomic number; a change of column order has to be made here and in the text
        // together.
        e.Ion_Key = sd::Text_Field(row, 0, Bv_Key_Length);
        e.Atomic_Number = sd::Integer_Field(row, 1);
        e.Oxidation_State = sd::Integer_Field(row, 2);
        e.Common_Oxidation_State = sd::Integer_Field(row, 3);
        e.Atomic_Mass = sd::Real_Field(row, 4);
        e.Principal_Quantum_Number = sd::Integer_Field(row, 5);
        e.Periodic_Group = sd::Integer_Field(row, 6);
        e.Block_Code = sd::Integer_Field(row, 7);
        e.Eff_Radius = sd::Real_Field(row, 8);
        e.Softness = sd::Real_Field(row, 9);
        table.push_back(std::move(e));
    }
    return table;
}

}  // namespace

void Load_Ion_Properties_Table() {
    static const std::vector<Ion_Property_Entry> built_in = Read_Ion_Properties();
    // A table already present keeps its size, so it must have room for all the rows written below.
    if (!Ion_Properties_Table.allocated()) Ion_Properties_Table.resize(Ion_Properties_Rows);
    for (int n = 1; n <= Ion_Properties_Rows; ++n)
        Ion_Properties_Table(n) = built_in[static_cast<std::size_t>(n - 1)];
}

void Free_Ion_Properties_Table() {
    Ion_Properties_Table.release();
}

int Find_Ion_Property_Row(std::string_view key) {
    // Linear search in table order, so of two rows with equal keys the lower one wins.
    for (int n = 1; n <= Ion_Properties_Table.ubound(); ++n)
        if (Same_Text(Ion_Properties_Table(n).Ion_Key, key)) return n;
    return 0;
}

}  // namespace quarnel
