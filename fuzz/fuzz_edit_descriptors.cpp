// Edit-descriptor formats: the first line is a format, the rest a record. The record is read
// with the format into items of each kind and the items are written back with it; the record
// is also read in free format.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "numerics/runtime_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel::runtime;
    const std::string_view text = fuzz::Text(data, size);
    const std::size_t cut = text.find('\n');
    const std::string_view format = text.substr(0, cut);
    const std::string_view record =
        cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    int i = 0;
    float x = 0.0f;
    double d = 0.0;
    std::string s;
    bool b = false;
    std::complex<float> c;
    Read_Formatted(record, format, i, x, d, s, b, c);
    std::string out;
    Format_Text_Checked(out, format, i, x, d, s, b, c);
    Format_Text_Checked(out, format, -7, 1.0e30f, -2.5e-300, "text", true);
    Read_List(record, i, x, d, s);
    return 0;
}
