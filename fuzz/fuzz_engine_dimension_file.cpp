// The dimension file marlinde.dim: every dimension it leaves must be usable (at least 1).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/storage/engine_dimensions.h"
#include "fuzz_engine_support.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    fuzz::Write_File("marlinde.dim", fuzz::Text(data, size));
    fuzz::Guarded([] {
        engine::Read_Dimension_File();
        const auto& d = engine::Dimensions;
        if (d.MaxPOINT < 1 || d.MaxREFLX < 1 || d.MaxPARAM < 1 || d.MaxOVERL < 1) std::abort();
    });
    return 0;
}
