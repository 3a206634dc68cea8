// PANalytical and Philips files (code 13): XRDML, CSV, UDF and JCP. The first byte chooses the
// format, the rest is the data file.
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_engine_patterns.h"

namespace {

constexpr std::array<fuzz::Pattern_Format, 4> Formats = {
    {{13, ".xrdml"}, {13, ".csv"}, {13, ".udf"}, {13, ".jcp"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Read_Pattern_Input(Formats, data, size);
    return 0;
}
