// A QKF keyword text: the structure and job of one phase block, and the transformation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/formats_qkf.h"
#include "fuzz_structure_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    if (size == 0) return 0;
    fuzz::Structure_Input in(data, size);
    Job_Description job;
    Get_QKF_Structure(in.lines, in.lines.size(), in.cell, in.group, in.atoms, std::nullopt,
                      in.block, &job);
    Mat3 matrix;
    Vec3 origin;
    Get_QKF_Transform(in.lines, 1, in.lines.size(), matrix, origin);
    return 0;
}
