// The matrices the dense linear algebra is timed on, shared by its benchmark and by the timing
// of the reference library on the same data.
#pragma once

#include <random>

#include "numerics/array.h"

namespace marlinde_bench {

// A random matrix with entries in [-1, 1]; symmetric when asked.
inline quarnel::Array<float, 2> Random_Matrix(int n, bool symmetric) {
    std::mt19937 gen(2024u);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    quarnel::Array<float, 2> a(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) a(i, j) = u(gen);
    if (symmetric)
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i < j; ++i) a(i, j) = a(j, i);
    return a;
}

}  // namespace marlinde_bench
