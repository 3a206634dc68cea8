// A refinement control file: the cell, group and atoms of one of its phases.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/formats_zid.h"
#include "fuzz_structure_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    if (size == 0) return 0;
    fuzz::Structure_Input in(data, size);
    Get_ZID_Structure(in.lines, in.lines.size(), in.cell, in.group, in.atoms, std::nullopt,
                      in.block);
    return 0;
}
