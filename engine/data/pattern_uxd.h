#pragma once
// The count of items of a line as the Socabim UXD reader counts them.

#include <string_view>

#include "patterns/pattern_numbers.h"

namespace engine {

// The number of blank-separated items of a line (an empty line counts 1).
inline int Count_Line_Items(std::string_view line) {
    return quarnel::pattern_numbers::Count_Line_Items(line);
}

}  // namespace engine
