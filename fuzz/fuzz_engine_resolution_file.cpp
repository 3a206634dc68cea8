// The instrumental resolution file: the first byte chooses the resolution type (Res 1 to 8, or
// -1) and the variable of the pattern (Uni 0 to 2), the rest is the file.
#include <cstddef>
#include <cstdint>

#include "fuzz_engine_support.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::Scratch_Directory scratch;
    const int choice = data[0] % 9;
    const int res = choice == 0 ? -1 : choice;
    const int uni = (data[0] / 9) % 3;
    fuzz::Write_File("res.irf", fuzz::Text(data + 1, size - 1));
    fuzz::Prepare_Job(1);
    engine::Resolution_File_Names(1) = "res.irf";
    engine::Pattern_Block.Res(1) = res;
    engine::Pattern_Block.Uni(1) = uni;
    engine::Pattern_Block.Job(1) = uni == 1 ? -1 : 0;
    fuzz::Guarded([] { engine::Read_Resolution_File(1); });
    return 0;
}
