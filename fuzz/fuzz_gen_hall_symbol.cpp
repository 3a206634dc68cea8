// Generalised Hall symbols of generator lists, one text per line.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "symmetry/symmetry_genhall.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    const std::vector<std::string> texts = fuzz::Lines(fuzz::Text(data, size), 48);
    std::string symbol;
    // The span only views texts, which must stay alive through the call; the count passed is its
    // full length, so both describe the same generators.
    Build_Gen_Hall_Symbol(std::span<const std::string>(texts), static_cast<int>(texts.size()),
                          symbol);
    return 0;
}
