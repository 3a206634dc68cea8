// A QKF keyword text: the structure and job of one phase block, and the transformation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/formats_qkf.h"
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
    Job_Description job;
    Get_QKF_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, 1 + bytes % 22, &job);
    Mat3 matrix;
    Vec3 origin;
    Get_QKF_Transform(lines, 1, lines.size(), matrix, origin);
    return 0;
}
