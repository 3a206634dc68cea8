// Writes the scattering-factor data file of the stacking-fault program (data.sfc) from the
// library's X-ray form-factor and element tables: one line per X-ray table row, the name in
// columns 1-4, the nine X-ray coefficients and the neutron scattering length of the element in
// ten fields of 11 columns, the atomic number in columns 115-117.
#include <cstdio>
#include <string>

#include "numerics/runtime_format.h"
#include "scattering/scattering_tables_elements.h"
#include "scattering/scattering_tables_xray.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layrex_sfc <output file>\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "layrex_sfc: cannot create %s\n", argv[1]);
        return 1;
    }
    quarnel::Load_Xray_Factor_Table();
    quarnel::Load_Element_Table();
    for (int r = 1; r <= quarnel::Xray_Factor_Table_Rows; ++r) {
        const auto& row = quarnel::Xray_Factor_Table(r);
        std::string name = row.Symbol;
        for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string element;
        for (char c : name) {
            if (!std::isalpha(static_cast<unsigned char>(c)) || element.size() == 2) break;
            element += c;
        }
        float length = 0.0f;
        quarnel::Lookup_Scattering_Length(element, length);
        const std::string line = quarnel::runtime::Format_Text(
            "(a4,10f11.6,i3)", name, row.A(1), row.B(1), row.A(2), row.B(2), row.A(3), row.B(3),
            row.A(4), row.B(4), row.C, length, row.Z);
        std::fprintf(out, "%s\n", line.c_str());
    }
    quarnel::Free_Xray_Factor_Table();
    quarnel::Free_Element_Table();
    return std::fclose(out) == 0 ? 0 : 1;
}
