// modusel's reader of its satellite file (Read_Satellite_File: keywords, lists and their
// conversion) on whole .sat files.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "modusel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    fuzz::Write_File("x.sat", fuzz::Text(data, size));
    modusel::Input_File_Name = "x.sat";
    modusel::Read_Satellite_File();
    quarnel::runtime::Close_All_Units();
    return 0;
}
