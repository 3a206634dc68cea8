// Two-axis formats with counter columns and fixed cells (codes 1, 2, 3, 6). The first byte chooses
// the format, the rest is the data file.
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_engine_patterns.h"

namespace {

constexpr std::array<fuzz::Pattern_Format, 4> Formats = {
    {{1, ".dat"}, {2, ".dat"}, {3, ".dat"}, {6, ".dat"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Read_Pattern_Input(Formats, data, size);
    return 0;
}
