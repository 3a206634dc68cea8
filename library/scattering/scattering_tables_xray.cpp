/*
 * Fills the X-ray form-factor table from its built-in text, finds rows by key, and evaluates a row
 * as four Gaussians in s squared plus a constant. Loading comes before the search; the evaluation
 * works on the row it is given and reads no shared state.
 */
#include "scattering/scattering_tables_xray.h"

#include <cmath>
#include <cstddef>

#include "numerics/fixed_text.h"
#include "scattering/scattering_tables_core.h"

extern const char quarnel_data_xray_form_factors_txt[];
extern const std::size_t quarnel_data_xray_form_factors_txt_size;

namespace quarnel {

namespace sd = scattering_detail;

void Load_Xray_Factor_Table() {
    constexpr std::string_view name = "xray_form_factors.txt";
    const auto rows = sd::Read_Table_Text(
        name, {quarnel_data_xray_form_factors_txt, quarnel_data_xray_form_factors_txt_size});
    // key, Z, then the pairs (a_i, b_i) and c
    sd::Check_Table_Shape(name, rows, Xray_Factor_Table_Rows, 11);
    if (!Xray_Factor_Table.allocated()) Xray_Factor_Table.resize(Xray_Factor_Table_Rows);
    for (int n = 1; n <= Xray_Factor_Table_Rows; ++n) {
        const sd::Table_Row& row = rows[static_cast<std::size_t>(n - 1)];
        Xray_Factor_Entry& e = Xray_Factor_Table(n);
        e.Symbol = sd::Text_Field(row, 0, Xray_Factor_Key_Length);
        e.Z = sd::Integer_Field(row, 1);
        // The pairs are interleaved after key and Z: i = 1 reads fields 2 and 3, i = 4 reads 8 and
        // 9, which leaves field 10 for C.
        for (int i = 1; i <= 4; ++i) {
            e.A(i) = sd::Real_Field(row, 2 * i);
            e.B(i) = sd::Real_Field(row, 2 * i + 1);
        }
        e.C = sd::Real_Field(row, 10);
    }
}

void Free_Xray_Factor_Table() {
    Xray_Factor_Table.release();
}

int Find_Xray_Factor_Row(std::string_view key) {
    // The key is compared without the change of case that Find_Dispersion_Row makes, so the caller
    // must pass it in the table's own case.
    for (int n = 1; n <= Xray_Factor_Table.ubound(); ++n)
        if (Same_Text(Xray_Factor_Table(n).Symbol, key)) return n;
    return 0;
}

float Eval_Xray_Form_Factor(const Xray_Factor_Entry& row, float s) {
    const float x = s * s;
    float f = row.C;
    // At s = 0 each exponential is 1, so the result is C plus the sum of the A values. A zero
    // amplitude skips its exponential.
    for (int i = 1; i <= 4; ++i)
        if (row.A(i) != 0.0f) f += row.A(i) * std::exp(-row.B(i) * x);
    return f;
}

}  // namespace quarnel
