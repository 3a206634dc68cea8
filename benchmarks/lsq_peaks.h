// The peak-fitting problem of the least-squares benchmarks (lsq_bench.cpp and its double-
// precision MINPACK yardstick lsq_reference_bench.cpp): Gaussian peaks on a constant.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace lsq_bench {

// Observations of `peaks` Gaussians (height, centre, width) on a constant over m points, with
// a fixed pseudo-random noise, and a starting point a few percent away from the truth.
struct Peak_Data {
    int m, peaks;
    std::vector<float> x, y, start;

    Peak_Data(int points, int npeaks) : m(points), peaks(npeaks) {
        const int n = 3 * peaks + 1;
        std::vector<float> truth(static_cast<std::size_t>(n));
        for (int p = 0; p < peaks; ++p) {
            truth[3 * p] = 100.0f + 10.0f * static_cast<float>(p % 7);
            truth[3 * p + 1] = (static_cast<float>(p) + 0.5f) * static_cast<float>(m) / peaks;
            truth[3 * p + 2] = 0.02f * static_cast<float>(m) / peaks + static_cast<float>(p % 3);
        }
        truth[static_cast<std::size_t>(n - 1)] = 10.0f;
        unsigned state = 2024u;
        for (int i = 0; i < m; ++i) {
            x.push_back(static_cast<float>(i));
            state = state * 1664525u + 1013904223u;
            const float noise = static_cast<float>(state >> 9) / 8388608.0f - 0.5f;
            y.push_back(Value<float>(truth.data(), static_cast<float>(i), nullptr) + noise);
        }
        start = truth;
        for (int p = 0; p < peaks; ++p) {
            start[3 * p] *= 0.95f;
            start[3 * p + 1] += 0.3f * start[3 * p + 2];
            start[3 * p + 2] *= 1.08f;
        }
        start[static_cast<std::size_t>(n - 1)] = 8.0f;
    }

    // The model at xv, and its derivatives into der (n of them) when given.
    template <class T>
    T Value(const T* b, T xv, T* der) const {
        T sum = b[3 * peaks];
        for (int p = 0; p < peaks; ++p) {
            const T d = (xv - b[3 * p + 1]) / b[3 * p + 2];
            const T e = std::exp(T(-0.5) * d * d);
            sum += b[3 * p] * e;
            if (der != nullptr) {
                der[3 * p] = e;
                der[3 * p + 1] = b[3 * p] * e * d / b[3 * p + 2];
                der[3 * p + 2] = b[3 * p] * e * d * d / b[3 * p + 2];
            }
        }
        if (der != nullptr) der[3 * peaks] = T(1);
        return sum;
    }
};

}  // namespace lsq_bench
