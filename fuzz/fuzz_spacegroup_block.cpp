// The space-group block of binary map and diagram files.
#include <cstddef>
#include <cstdint>
#include <span>

#include "symmetry/symmetry_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    SpaceGroup_Record g;
    bool ok = false;
    Decode_SpaceGroup_Block(std::span<const unsigned char>(data, size), g, ok);
    if (ok) Encode_SpaceGroup_Block(g);
    return 0;
}
