// valoria's keyword reader: the lines of a QKF file (TITL, BVPAR, QVS_CMD, BVELPAR, DMAX, TOL,
// the map requests and the flags) into the run's settings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "valoria.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto lines = fuzz::Lines(fuzz::Text(data, size));
    quarnel::File_Lines file;
    file.Number_Of_Lines = static_cast<int>(lines.size());
    file.Lines = quarnel::Array<std::string, 1>(std::max(1, file.Number_Of_Lines));
    for (int i = 1; i <= file.Number_Of_Lines; ++i)
        file.Lines(i) = lines[static_cast<std::size_t>(i - 1)];
    valoria::Settings = valoria::Valoria_Settings{};
    valoria::Settings.code = "fuzz";
    std::string error;
    valoria::Read_Valoria_Keywords(file, error);
    return 0;
}
