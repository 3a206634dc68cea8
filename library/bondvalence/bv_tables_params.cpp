/*
 * Reads the two built-in parameter texts, whose rows list only the anions they have values for,
 * into entries with one slot per anion. Both readers share Read_Slots for the row layout, and both
 * tables share Fill_Table and Find_Row, which work on any entry type with a Key. Each text is
 * parsed at its first load and copied into the live table at every load, so edits to a live table
 * last until the next one.
 */
#include "bondvalence/bv_tables_params.h"

#include <cstddef>
#include <vector>

#include "numerics/fixed_text.h"
#include "scattering/scattering_tables_core.h"

extern const char quarnel_data_bond_valence_txt[];
extern const std::size_t quarnel_data_bond_valence_txt_size;
extern const char quarnel_data_soft_bond_valence_txt[];
extern const std::size_t quarnel_data_soft_bond_valence_txt_size;

namespace quarnel {

namespace sd = scattering_detail;

namespace {

constexpr std::string_view Bv_Name = "bond_valence.txt";
constexpr std::string_view Soft_Name = "soft_bond_valence.txt";
// Goes with a D0 of 0 in a slot the text does not fill; the D0, not this value, tells that the
// slot is empty.
constexpr float Empty_B0 = 0.37f;

// A row is its key followed by one group per filled slot: the anion, then `values` numbers.
// Calls fill(j, first_field) for each group, j being the anion's column.
template <class Fill>
void Read_Slots(std::string_view name, const sd::Table_Row& row, int values, Fill fill) {
    const int n = static_cast<int>(row.fields.size());
    // With 3 values a group takes 4 fields, so a key with two anions has 9 fields and (9 - 1) % 4
    // is 0. A key alone also passes and leaves every slot empty.
    if (n < 1 || (n - 1) % (values + 1) != 0)
        sd::Table_Text_Failure(name, row.line, "incomplete anion group");
    Vec<bool, Bv_Num_Anions> seen{};
    for (int f = 1; f < n; f += values + 1) {
        const int j = Bv_Anion_Index(row.fields[static_cast<std::size_t>(f)]);
        // The test for 0 comes first because seen has no element 0. A repeated anion is refused,
        // as its second group would overwrite the first.
        if (j == 0 || seen(j)) sd::Table_Text_Failure(name, row.line, "unknown or repeated anion");
        seen(j) = true;
        // The group's numbers start one field after its anion: with 3 values the calls pass first
        // fields 2, 6, 10 and so on.
        fill(j, f + 1);
    }
}

std::vector<Bond_Valence_Entry> Read_Bond_Valence() {
    const auto rows = sd::Read_Table_Text(
        Bv_Name, {quarnel_data_bond_valence_txt, quarnel_data_bond_valence_txt_size});
    if (static_cast<int>(rows.size()) != Bond_Valence_Rows)
        sd::Table_Text_Failure(Bv_Name, rows.empty() ? 0 : rows.back().line, "wrong row count");
    std::vector<Bond_Valence_Entry> table;
    table.reserve(rows.size());
    for (const sd::Table_Row& row : rows) {
        Bond_Valence_Entry e;
        e.Key = sd::Text_Field(row, 0, Bv_Key_Length);
        // Has to precede Read_Slots, which overwrites the filled slots alone.
        for (float& b0 : e.B0) b0 = Empty_B0;
        Read_Slots(Bv_Name, row, 3, [&](int j, int f) {
            e.D0(j) = sd::Real_Field(row, f);
            e.B0(j) = sd::Real_Field(row, f + 1);
            e.Ref(j) = sd::Integer_Field(row, f + 2);
        });
        table.push_back(std::move(e));
    }
    return table;
}

std::vector<Soft_Bond_Valence_Entry> Read_Soft_Bond_Valence() {
    const auto rows = sd::Read_Table_Text(
        Soft_Name, {quarnel_data_soft_bond_valence_txt, quarnel_data_soft_bond_valence_txt_size});
    if (static_cast<int>(rows.size()) != Soft_Bond_Valence_Rows)
        sd::Table_Text_Failure(Soft_Name, rows.empty() ? 0 : rows.back().line, "wrong row count");
    std::vector<Soft_Bond_Valence_Entry> table;
    table.reserve(rows.size());
    for (const sd::Table_Row& row : rows) {
        Soft_Bond_Valence_Entry e;
        e.Key = sd::Text_Field(row, 0, Bv_Key_Length);
        // Five values and the anion make groups of 6 fields, so a row with one anion has 7.
        // Unfilled slots keep the zeros of the entry's initialisers.
        Read_Slots(Soft_Name, row, 5, [&](int j, int f) {
            e.R0(j) = sd::Real_Field(row, f);
            e.B(j) = sd::Real_Field(row, f + 1);
            e.Nc(j) = sd::Real_Field(row, f + 2);
            e.R_Cutoff(j) = sd::Real_Field(row, f + 3);
            e.Ref(j) = sd::Integer_Field(row, f + 4);
        });
        table.push_back(std::move(e));
    }
    return table;
}

template <class Entry>
void Fill_Table(Array<Entry, 1>& table, const std::vector<Entry>& built_in) {
    const int rows = static_cast<int>(built_in.size());
    // Only an absent table gets its size here; one already present must hold at least as many rows
    // as built_in.
    if (!table.allocated()) table.resize(rows);
    for (int n = 1; n <= rows; ++n) table(n) = built_in[static_cast<std::size_t>(n - 1)];
}

template <class Entry>
int Find_Row(const Array<Entry, 1>& table, std::string_view key) {
    for (int n = 1; n <= table.ubound(); ++n)
        if (Same_Text(table(n).Key, key)) return n;
    return 0;
}

}  // namespace

void Load_Bond_Valence_Table() {
    static const std::vector<Bond_Valence_Entry> built_in = Read_Bond_Valence();
    Fill_Table(Bond_Valence_Table, built_in);
}

void Load_Soft_Bond_Valence_Table() {
    static const std::vector<Soft_Bond_Valence_Entry> built_in = Read_Soft_Bond_Valence();
    Fill_Table(Soft_Bond_Valence_Table, built_in);
}

void Free_Bond_Valence_Table() {
    Bond_Valence_Table.release();
}

void Free_Soft_Bond_Valence_Table() {
    Soft_Bond_Valence_Table.release();
}

int Find_Bond_Valence_Row(std::string_view key) {
    return Find_Row(Bond_Valence_Table, key);
}

int Find_Soft_Bond_Valence_Row(std::string_view key) {
    return Find_Row(Soft_Bond_Valence_Table, key);
}

}  // namespace quarnel
