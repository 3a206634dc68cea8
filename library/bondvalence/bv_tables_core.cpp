/*
 * Reads the built-in reference text once, while static objects are being initialised, and turns an
 * anion key into its column number. A reference text of the wrong shape, order or length stops the
 * program at that early point.
 */
#include "bondvalence/bv_tables_core.h"

#include <vector>

#include "numerics/fixed_text.h"
#include "scattering/scattering_tables_core.h"

extern const char quarnel_data_bv_references_txt[];
extern const std::size_t quarnel_data_bv_references_txt_size;

namespace quarnel {

namespace sd = scattering_detail;

namespace {

constexpr std::string_view References_Name = "bv_references.txt";

// The texts point into the built-in blob, which lives for the whole run.
std::array<std::string_view, Bv_Num_References> Read_References() {
    const std::string_view text(quarnel_data_bv_references_txt,
                                quarnel_data_bv_references_txt_size);
    const auto rows = sd::Read_Table_Text(References_Name, text);
    sd::Check_Table_Shape(References_Name, rows, Bv_Num_References, 2);
    std::array<std::string_view, Bv_Num_References> list;
    for (int i = 0; i < Bv_Num_References; ++i) {
        const sd::Table_Row& row = rows[static_cast<std::size_t>(i)];
        // The number in the first field must equal the row's position counted from 0, because the
        // parameter tables cite a reference by its index; two swapped rows would otherwise attach
        // wrong citations silently.
        if (sd::Integer_Field(row, 0) != i)
            sd::Table_Text_Failure(References_Name, row.line, "entries out of order");
        const std::string_view citation = Trimmed(row.fields[1]);
        if (citation.size() > Bv_Reference_Length)
            sd::Table_Text_Failure(References_Name, row.line, "reference text too long");
        list[static_cast<std::size_t>(i)] = citation;
    }
    return list;
}

}  // namespace

// Filled by a dynamic initialiser, so a static object of another source file cannot count on its
// contents during its own construction.
const std::array<std::string_view, Bv_Num_References> Bv_Reference_List = Read_References();

int Bv_Anion_Index(std::string_view key) {
    // "CL-1" stands third and gives 3, at subscript 2.
    for (int j = 1; j <= Bv_Num_Anions; ++j)
        if (Same_Text(Bv_Anion_List[static_cast<std::size_t>(j - 1)], key)) return j;
    return 0;
}

}  // namespace quarnel
