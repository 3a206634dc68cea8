// A SHELX instruction or result text: cell, group and atoms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/formats_shelx.h"
#include "fuzz_structure_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    if (size == 0) return 0;
    fuzz::Structure_Input in(data, size);
    Get_SHELX_Structure(in.lines, in.lines.size(), in.cell, in.group, in.atoms);
    return 0;
}
