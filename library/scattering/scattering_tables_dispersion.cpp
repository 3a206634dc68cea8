/*
 * Fills the shared Dispersion_Table from its built-in text, finds rows by symbol and picks the
 * column for a wavelength. The symbol search needs the table loaded; the column search reads the
 * constant Anode_Wavelengths and works without it.
 */
#include "scattering/scattering_tables_dispersion.h"

#include <cmath>
#include <cstddef>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "scattering/scattering_tables_core.h"

extern const char quarnel_data_anomalous_dispersion_txt[];
extern const std::size_t quarnel_data_anomalous_dispersion_txt_size;

namespace quarnel {

namespace sd = scattering_detail;

void Load_Dispersion_Table() {
    constexpr std::string_view name = "anomalous_dispersion.txt";
    const auto rows = sd::Read_Table_Text(
        name, {quarnel_data_anomalous_dispersion_txt, quarnel_data_anomalous_dispersion_txt_size});
    // symbol, five f', five f''
    sd::Check_Table_Shape(name, rows, Dispersion_Table_Rows, 11);
    if (!Dispersion_Table.allocated()) Dispersion_Table.resize(Dispersion_Table_Rows);
    for (int n = 1; n <= Dispersion_Table_Rows; ++n) {
        const sd::Table_Row& row = rows[static_cast<std::size_t>(n - 1)];
        Dispersion_Entry& e = Dispersion_Table(n);
        e.Symbol = sd::Text_Field(row, 0, Dispersion_Symbol_Length);
        for (int i = 1; i <= 5; ++i) {
            e.Dfp(i) = sd::Real_Field(row, i);
            // The f'' values follow the five f' values, so column 3 comes from fields 3 and 8.
            e.Dfpp(i) = sd::Real_Field(row, i + 5);
        }
    }
}

void Free_Dispersion_Table() {
    Dispersion_Table.release();
}

int Find_Dispersion_Row(std::string_view symbol) {
    const std::string key = Lower_Case(symbol);
    for (int n = 1; n <= Dispersion_Table.ubound(); ++n)
        if (Same_Text(Dispersion_Table(n).Symbol, key)) return n;
    return 0;
}

int Nearest_Dispersion_Column(float lambda) {
    // The start value doubles as the cutoff. For 1.6 the distances begin 0.690, 0.336, 0.059, and
    // the later ones are larger, so column 3 results. A NaN wavelength fails each comparison and
    // gives 0.
    float best = 1000.0f;
    int column = 0;
    // The loop ends at the table's columns, not at the end of Anode_Wavelengths: 1.79 gives column
    // 2 (FE), although the CO line is nearer.
    for (int k = 1; k <= Dispersion_Columns; ++k) {
        const float distance =
            std::fabs(lambda - Anode_Wavelengths[static_cast<std::size_t>(k - 1)].K_Alpha1);
        if (distance < best) {
            best = distance;
            column = k;
        }
    }
    return column;
}

}  // namespace quarnel
