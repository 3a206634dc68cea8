// layrex's reader of its stacking-fault input (Read_Stacking_Input: the sections, their
// numbers and codes, the numbering of the refined quantities) on whole .lrx files.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "stacking_input.h"
#include "stacking_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    fuzz::Write_File("job.lrx", fuzz::Text(data, size));
    layrex::Reset_Stacking_Core();
    layrex::Reset_Stacking_Program();
    bool ok = false;
    layrex::Read_Stacking_Input("job.lrx", ok);
    quarnel::runtime::Close_All_Units();
    return 0;
}
