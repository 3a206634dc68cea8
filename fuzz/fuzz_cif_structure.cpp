// A CIF text: the structure of one data block and the single-item readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/formats_cif.h"
#include "fuzz_structure_lines.h"

// The whole-structure reader runs first, then the single-item readers on the same lines. No result
// is checked, so an input stands out only by a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    if (size == 0) return 0;
    fuzz::Structure_Input in(data, size);
    Get_CIF_Structure(in.lines, in.lines.size(), in.cell, in.group, in.atoms, std::nullopt,
                      in.block);
    int first = 1, z = 0, count = 0;
    Vec6 values, sigmas;
    Get_CIF_Cell(in.lines, first, in.lines.size(), values, &sigmas);
    std::string text;
    // Set back to 1 before each reader, so that each starts at the first line wherever the one
    // before it ended.
    first = 1;
    Get_CIF_HM(in.lines, first, in.lines.size(), text);
    first = 1;
    Get_CIF_Title(in.lines, first, in.lines.size(), text);
    first = 1;
    Get_CIF_ChemName(in.lines, first, in.lines.size(), text);
    first = 1;
    Get_CIF_Z(in.lines, first, in.lines.size(), z);
    Array<std::string, 1> words(6);
    Array<float, 1> counts(6);
    first = 1;
    Get_CIF_Formula(in.lines, first, in.lines.size(), count, words, &counts);
    first = 1;
    // words still holds what the formula reader left in its six places.
    Get_CIF_Symops(in.lines, first, in.lines.size(), count, words);
    return 0;
}
