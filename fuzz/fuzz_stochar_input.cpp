// stochar's job reader: a QKF job (the structure, the cost directives, the driver's keys, the
// refinement directives and the SIM_ANN block) and, after a line "%%", the observation file
// obs.hkl it may name, read and checked in a scratch folder. Inputs that name a file with a "/"
// are left alone, so that the reader sees only the files of that folder.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "numerics/runtime_units.h"
#include "stochar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    const std::string_view text = fuzz::Text(data, size);
    for (const std::string& line : fuzz::Lines(text, 100000)) {
        std::string upper;
        for (char c : line) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool names_file = upper.find("HKL-OBS") != std::string::npos ||
                                upper.find("PROFILE-OBS") != std::string::npos ||
                                upper.find("RESTR_FILE") != std::string::npos;
        if (names_file && line.find('/') != std::string::npos) return 0;
    }
    const std::size_t split = text.find("\n%%\n");
    std::ofstream("job.qkf", std::ios::binary) << text.substr(0, split);
    std::ofstream("obs.hkl", std::ios::binary)
        << (split == std::string_view::npos ? std::string_view() : text.substr(split + 4));
    quarnel::Annealing_Conditions conditions;
    stochar::Read_Stochar_Job("job", conditions);
    quarnel::runtime::Close_All_Units();
    return 0;
}
