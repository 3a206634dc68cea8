// Checks and index helpers shared by the units of the density-map module.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "maps/maps.h"

namespace quarnel::maps_detail {

// Periodic wrap of a grid index into 1..n.
inline int Wrap(int m, int n) {
    int r = (m - 1) % n;
    if (r < 0) r += n;
    return r + 1;
}

// Rounding half away from zero.
inline int Nint(float x) {
    return static_cast<int>(std::lround(x));
}

inline void Fail(std::string_view routine, std::string_view what) {
    Maps_Error_State.Set(std::string(routine) + ": " + std::string(what));
}

// Positive periods that the array covers and finite values at every grid point; raises the
// module's error otherwise.
inline bool Grid_Is_Valid(const Array<float, 3>& Rho, const IVec3& Ngrid,
                          std::string_view routine) {
    for (int d = 1; d <= 3; ++d) {
        if (Ngrid(d) < 1) {
            Fail(routine, "grid extents must be positive");
            return false;
        }
        if (Rho.extent(d) < Ngrid(d)) {
            Fail(routine, "the grid array is smaller than its extents");
            return false;
        }
    }
    for (int k = 1; k <= Ngrid(3); ++k)
        for (int j = 1; j <= Ngrid(2); ++j)
            for (int i = 1; i <= Ngrid(1); ++i)
                if (!std::isfinite(Rho(i, j, k))) {
                    Fail(routine, "the grid holds a value that is not finite");
                    return false;
                }
    return true;
}

}  // namespace quarnel::maps_detail
