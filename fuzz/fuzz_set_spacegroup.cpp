// The construction of a space group from a text: the first byte chooses the mode (or none),
// the first line is the symbol, the other lines are the operator texts of GEN and FIX.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "symmetry/symmetry_construct.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    if (size == 0) return 0;
    constexpr std::string_view modes[] = {"HMS", "ITC", "HAL", "GEN", "FIX", "hms", "xyz"};
    const int choice = data[0] % 8;
    const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data + 1, size - 1), 200);
    Array<std::string, 1> gen(static_cast<int>(lines.size()) - 1);
    for (int k = 1; k <= gen.size(); ++k) gen(k) = lines[static_cast<std::size_t>(k)];
    const std::optional<std::string_view> mode =
        choice < 7 ? std::optional<std::string_view>(modes[choice]) : std::nullopt;
    SpaceGroup_Record g;
    Set_SpaceGroup(lines[0], g, gen.size() > 0 ? &gen : nullptr,
                   gen.size() > 0 ? std::optional<int>(gen.size()) : std::nullopt, mode);
    return 0;
}
