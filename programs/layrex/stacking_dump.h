// Stacking-fault core: the echo of every input parameter into the run's listing, as the core
// holds them after the set-up (positions still in cell fractions).
#pragma once

#include <string_view>

namespace layrex {

void DUMP(std::string_view infile, int unit);

}  // namespace layrex
