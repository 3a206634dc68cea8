// The observed-data readers under a fuzz target: the first byte of the input chooses one of the
// target's formats (instrument code and file extension; bit 7 asks for a time-of-flight job,
// Job -1, where the code reads both), the rest is the data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_engine_support.h"
#include "fuzz_support.h"

namespace fuzz {

struct Pattern_Format {
    int ins;
    const char* extension;
};

inline void Read_Pattern_Input(std::span<const Pattern_Format> formats, const std::uint8_t* data,
                               std::size_t size) {
    if (size < 1) return;
    Scratch_Directory scratch;
    const Pattern_Format& f = formats[data[0] % formats.size()];
    const int job = (data[0] & 0x80) != 0 ? -1 : 0;
    Write_File(std::string("pattern") + f.extension, Text(data + 1, size - 1));
    Prepare_Job(1);
    engine::Run_File_Names(1) = "pattern";
    engine::Data_File_Extensions(1) = f.extension;
    engine::Pattern_Block.Ins(1) = f.ins;
    engine::Pattern_Block.Job(1) = job;
    Guarded([] { engine::Read_Pattern_Data(1); });
}

}  // namespace fuzz
