// Synchrotron scans and variable counting time (codes 4, -4, 11). The first byte chooses the
// format, the rest is the data file.
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_engine_patterns.h"

namespace {

constexpr std::array<fuzz::Pattern_Format, 3> Formats = {{{4, ".dat"}, {-4, ".dat"}, {11, ".dat"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Read_Pattern_Input(Formats, data, size);
    return 0;
}
