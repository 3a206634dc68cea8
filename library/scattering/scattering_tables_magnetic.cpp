/*
 * Fills the four magnetic tables from one text and evaluates their rows. The loader checks the
 * whole text once, then Fill_Table takes consecutive blocks of it through a shared running index.
 * A caller finds a <j0> row by key, turns its number into partner row numbers, and passes the rows
 * to the evaluators. The partner functions work on row numbers alone and do not look at the
 * tables.
 */
#include "scattering/scattering_tables_magnetic.h"

#include <cmath>
#include <cstddef>

#include "numerics/fixed_text.h"
#include "scattering/scattering_tables_core.h"

extern const char quarnel_data_magnetic_form_factors_txt[];
extern const std::size_t quarnel_data_magnetic_form_factors_txt_size;

namespace quarnel {

namespace sd = scattering_detail;

namespace {

constexpr std::string_view Table_Name = "magnetic_form_factors.txt";
constexpr int J6_Offset = 58;  // <j6> row i - 58 is <j0> row i

// Fills `table` from the next `count` rows, which must all be tagged `tag`.
void Fill_Table(Array<Magnetic_Factor_Entry, 1>& table, std::string_view tag, int count,
                const std::vector<sd::Table_Row>& rows, std::size_t& next) {
    if (!table.allocated()) table.resize(count);
    // next belongs to the caller and is left on the first row of the following block. The row
    // total checked by the loader keeps rows[next] in range.
    for (int n = 1; n <= count; ++n, ++next) {
        const sd::Table_Row& row = rows[next];
        // The total can be right while the blocks are not; the tag catches a row that sits in
        // another table's block.
        if (row.fields[0] != tag)
            sd::Table_Text_Failure(Table_Name, row.line, "row of the wrong table");
        Magnetic_Factor_Entry& e = table(n);
        e.Key = sd::Text_Field(row, 1, Magnetic_Key_Length);
        // Fields 0 and 1 are the tag and the key, so coefficient i is field i + 1.
        for (int i = 1; i <= 7; ++i) e.Coeff(i) = sd::Real_Field(row, i + 1);
    }
}

// A exp(-a x) + B exp(-b x) + C exp(-c x) + D; zero amplitudes add nothing at any x.
float Gaussian_Sum(const Magnetic_Factor_Entry& row, float x) {
    float f = row.Coeff(7);
    // i takes 1, 3 and 5: the amplitude is at i, its exponent at i + 1, and the constant at 7.
    for (int i = 1; i <= 5; i += 2)
        if (row.Coeff(i) != 0.0f) f += row.Coeff(i) * std::exp(-row.Coeff(i + 1) * x);
    return f;
}

}  // namespace

void Load_Magnetic_Factor_Tables() {
    const auto rows = sd::Read_Table_Text(
        Table_Name,
        {quarnel_data_magnetic_form_factors_txt, quarnel_data_magnetic_form_factors_txt_size});
    // table tag, key, seven coefficients
    sd::Check_Table_Shape(Table_Name, rows,
                          Magnetic_J0_Rows + Magnetic_J2_Rows + Magnetic_J4_Rows + Magnetic_J6_Rows,
                          9);
    // The calls must follow the order of the blocks in the text. Counted from 0, <j0> takes rows 0
    // to 118, <j2> 119 to 215, <j4> 216 to 312 and <j6> 313 to 351.
    std::size_t next = 0;
    Fill_Table(Magnetic_J0_Table, "j0", Magnetic_J0_Rows, rows, next);
    Fill_Table(Magnetic_J2_Table, "j2", Magnetic_J2_Rows, rows, next);
    Fill_Table(Magnetic_J4_Table, "j4", Magnetic_J4_Rows, rows, next);
    Fill_Table(Magnetic_J6_Table, "j6", Magnetic_J6_Rows, rows, next);
}

void Free_Magnetic_Factor_Tables() {
    Magnetic_J0_Table.release();
    Magnetic_J2_Table.release();
    Magnetic_J4_Table.release();
    Magnetic_J6_Table.release();
}

int Find_Magnetic_J0_Row(std::string_view key) {
    for (int n = 1; n <= Magnetic_J0_Table.ubound(); ++n)
        if (Same_Text(Magnetic_J0_Table(n).Key, key)) return n;
    return 0;
}

int Magnetic_J2_J4_Partner(int j0_row) {
    return j0_row >= 1 && j0_row <= Magnetic_J2_Rows ? j0_row : 0;
}

int Magnetic_J6_Partner(int j0_row) {
    // Row 59 gives 1 and row 97 gives 39; rows 58 and 98 fall outside and give 0.
    return j0_row > J6_Offset && j0_row <= J6_Offset + Magnetic_J6_Rows ? j0_row - J6_Offset : 0;
}

float Eval_Magnetic_J0(const Magnetic_Factor_Entry& row, float s) {
    return Gaussian_Sum(row, s * s);
}

float Eval_Magnetic_Jn(const Magnetic_Factor_Entry& row, float s) {
    const float x = s * s;
    // The factor x makes the result 0 at s = 0, whatever the coefficients sum to.
    return x * Gaussian_Sum(row, x);
}

}  // namespace quarnel
