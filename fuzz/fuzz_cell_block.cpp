// The cell block of binary map and diagram files.
#include <cstddef>
#include <cstdint>

#include "crystal/cell_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    Cell_Type cell;
    if (cell_detail::Unpack_Cell_Block(data, size, cell)) cell_detail::Pack_Cell_Block(cell);
    return 0;
}
