// Runs a test body once for each instruction-set path of the library's vector code that the
// processor has (detail::Vector_Path_Limit), failures naming the path, then restores the widest.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "numerics/math_linalg.h"

namespace marlinde_test {

template <class Body>
void For_Each_Vector_Path(Body body) {
    using quarnel::detail::Vector_Path;
    const int widest = static_cast<int>(quarnel::detail::Widest_Vector_Path());
    for (int path = 0; path <= widest; ++path) {
        quarnel::detail::Vector_Path_Limit = static_cast<Vector_Path>(path);
        SCOPED_TRACE("vector path " + std::to_string(path));
        body();
    }
    quarnel::detail::Vector_Path_Limit = Vector_Path::Avx512;
}

}  // namespace marlinde_test
