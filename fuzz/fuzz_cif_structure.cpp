// A CIF text: the structure of one data block and the single-item readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/formats_cif.h"
#include "fuzz_support.h"
#include "numerics/fixed_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    if (size == 0) return 0;
    // The first byte chooses the block or phase; the rest is the file, in the loader's lines.
    const unsigned bytes = data[0];
    const auto texts = fuzz::Lines(fuzz::Text(data + 1, size - 1));
    Array<std::string, 1> lines(static_cast<int>(texts.size()));
    for (int i = 1; i <= lines.size(); ++i) Set_Text(lines(i), texts[i - 1], Reader_Line_Width);
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Clear_Format_Error();
    int block = 1 + bytes % 22;
    Get_CIF_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, block);
    int first = 1, z = 0, count = 0;
    Vec6 values, sigmas;
    Get_CIF_Cell(lines, first, lines.size(), values, &sigmas);
    std::string text;
    first = 1;
    Get_CIF_HM(lines, first, lines.size(), text);
    first = 1;
    Get_CIF_Title(lines, first, lines.size(), text);
    first = 1;
    Get_CIF_ChemName(lines, first, lines.size(), text);
    first = 1;
    Get_CIF_Z(lines, first, lines.size(), z);
    Array<std::string, 1> words(6);
    Array<float, 1> counts(6);
    first = 1;
    Get_CIF_Formula(lines, first, lines.size(), count, words, &counts);
    first = 1;
    Get_CIF_Symops(lines, first, lines.size(), count, words);
    return 0;
}
