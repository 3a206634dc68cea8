// calcora's dialogue: the menus answered line by line by the input, as a user at the console
// would answer them. Answers that name files are left alone when they hold a "/", so that
// nothing is read or written outside the scratch folder the dialogue runs in.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "calcora.h"
#include "fuzz_support.h"
#include "numerics/runtime_units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    static std::FILE* const null_output = std::fopen("/dev/null", "w");
    const std::string_view text = fuzz::Text(data, size);
    if (text.find('/') != std::string_view::npos || size > 4096) return 0;
    std::FILE* input = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), input);
    std::rewind(input);
    quarnel::runtime::Set_Console_Streams(input, null_output);
    calcora::Input_Ended = false;
    calcora::Cell_Given = false;
    calcora::Current_Cell = quarnel::Cell_Type{};
    calcora::Current_Structure = calcora::Current_Structure_Record{};
    calcora::Main_Cryst_Calculator();
    quarnel::runtime::Set_Console_Streams(nullptr, null_output);
    std::fclose(input);
    quarnel::runtime::Close_All_Units();
    return 0;
}
