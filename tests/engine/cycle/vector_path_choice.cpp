// The refinement tests run on every vector path the processor has: MARLINDE_TEST_VECTOR_PATH
// (0 the plain instruction set, 1 AVX2, 2 AVX-512) narrows the library's and the engine's vector
// code to that path for the whole run of this executable, before any test starts. CI runs the
// executable once for each path.

#include <cstdlib>
#include <string>

#include "numerics/vector_path.h"

namespace {

[[maybe_unused]] const bool Chosen = [] {
    const char* path = std::getenv("MARLINDE_TEST_VECTOR_PATH");
    if (path == nullptr || *path == '\0') return false;
    const int p = std::atoi(path);
    if (p < 0 || p > 2) return false;
    quarnel::detail::Vector_Path_Limit = static_cast<quarnel::detail::Vector_Path>(p);
    return true;
}();

}  // namespace
