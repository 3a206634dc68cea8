// rigidor's input reader: a QKF file of molecule blocks with their xyz_frame lines and the cell,
// read and checked from a file in a scratch folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "numerics/runtime_units.h"
#include "rigidor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    const std::string file = "job.qkf";
    std::ofstream(file, std::ios::binary) << fuzz::Text(data, size);
    rigidor::State = rigidor::Converter_State{};
    rigidor::State.Input_File_Name = file;
    rigidor::Read_Input_File();
    quarnel::runtime::Close_All_Units();
    return 0;
}
