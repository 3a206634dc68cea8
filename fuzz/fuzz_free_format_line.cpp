// The free-format line reader: the first line names the field types, the second is the data
// line; the format found is then used to read the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 2);
    if (lines.size() < 2) return 0;
    std::string line = lines[1];
    std::string format;
    Reset_FindFMT();
    FindFMT(0, line, lines[0].substr(0, 40), format);
    if (FindFMT_Error_Code == 0) {
        int i = 0;
        float x = 0.0f;
        std::string s;
        runtime::Read_Formatted(line, format, i, x, s);
    }
    return 0;
}
