// irrevo's job reader: the lines of an .smb or QKF input as the run keeps them, and the check
// of the whole input with the parsers of its KVEC, ATOM and SUBL lines and representation
// blocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "irrevo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    for (auto& line : fuzz::Lines(fuzz::Text(data, size))) {
        quarnel::Line_Fault fault = quarnel::Line_Fault::None;
        lines.push_back(irrevo::Prepare_Input_Line(std::move(line), &fault));
        // The run refuses the input at a line that holds a NUL or a carriage return within it.
        if (fault != quarnel::Line_Fault::None) return 0;
    }
    std::vector<std::string> unread;
    irrevo::Check_Irreps_Input(lines, "fuzz.smb", &unread);
    return 0;
}
