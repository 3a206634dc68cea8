#include "numerics/math_eigen.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace quarnel::detail {

namespace {

using Complex_Vector = std::vector<std::complex<double>>;

// Column c of the real-form eigenvectors as the complex vector x + iy (x in rows 1..n, y in rows
// n+1..2n), with the accepted vectors of nearly the same eigenvalue projected out.
Complex_Vector Residual(const Array<float, 2>& vectors, const Array<float, 1>& values, int n, int c,
                        const std::vector<Complex_Vector>& kept,
                        const std::vector<int>& kept_column, float window) {
    Complex_Vector z(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) z[k - 1] = {vectors(k, c), vectors(n + k, c)};
    for (std::size_t q = 0; q < kept.size(); ++q) {
        if (std::abs(values(kept_column[q]) - values(c)) > window) continue;
        std::complex<double> overlap = 0.0;
        for (int k = 0; k < n; ++k) overlap += std::conj(kept[q][k]) * z[k];
        for (int k = 0; k < n; ++k) z[k] -= overlap * kept[q][k];
    }
    return z;
}

double Norm(const Complex_Vector& z) {
    double s = 0.0;
    for (const auto& x : z) s += std::norm(x);
    return std::sqrt(s);
}

}  // namespace

void Rotate_Pair(float* __restrict zi, float* __restrict zi1, float s, float c, int n) {
    // Blocks of eight on columns that never overlap let the compiler vectorise at -O2.
    auto rotate = [=](int k) {
        const float t = zi1[k];
        zi1[k] = s * zi[k] + c * t;
        zi[k] = c * zi[k] - s * t;
    };
    int k = 0;
    for (; k + 8 <= n; k += 8)
        for (int q = 0; q < 8; ++q) rotate(k + q);
    for (; k < n; ++k) rotate(k);
}

// Each eigenvalue of a Hermitian matrix occurs twice in its real form, with the real vectors of
// z = x + iy and of iz. Where eigenvalues coincide, the real solver may pair the vectors of the
// multiple eigenspace otherwise, and the first column of each pair may then give two complex
// multiples of one vector (the 2 x 2 identity does so). So the columns are taken in order, the
// vectors already kept for (nearly) the same eigenvalue are projected out, and a column is kept
// when a substantial part of it remains: for a simple eigenvalue that is the first column of its
// pair, as without the projection. The columns being orthonormal, the threshold 0.1 finds every
// vector of an eigenspace of multiplicity below 199; the second pass completes larger ones.
void Select_Hermitian_Vectors(const Array<float, 2>& vectors, const Array<float, 1>& values, int n,
                              Array<float, 1>& e, Array<std::complex<float>, 2>& r) {
    const int n2 = 2 * n;
    float largest = 0.0f;
    for (int c = 1; c <= n2; ++c) largest = std::max(largest, std::abs(values(c)));
    const float window = 1.0e-3f * largest;

    std::vector<Complex_Vector> kept;
    std::vector<int> kept_column;
    std::vector<bool> taken(static_cast<std::size_t>(n2) + 1, false);
    for (const double threshold : {0.1, 1.0e-3}) {
        for (int c = 1; c <= n2 && static_cast<int>(kept.size()) < n; ++c) {
            if (taken[c]) continue;
            Complex_Vector z = Residual(vectors, values, n, c, kept, kept_column, window);
            const double norm = Norm(z);
            if (norm <= threshold) continue;
            for (auto& x : z) x /= norm;
            kept.push_back(std::move(z));
            kept_column.push_back(c);
            taken[c] = true;
        }
    }
    // Keep the descending order of the eigenvalues: a second pass may take an earlier column.
    std::vector<std::size_t> order(kept.size());
    for (std::size_t q = 0; q < order.size(); ++q) order[q] = q;
    std::sort(order.begin(), order.end(),
              [&](std::size_t p, std::size_t q) { return kept_column[p] < kept_column[q]; });
    for (std::size_t j = 0; j < order.size(); ++j) {
        const std::size_t q = order[j];
        e(static_cast<int>(j) + 1) = values(kept_column[q]);
        for (int k = 1; k <= n; ++k)
            r(k, static_cast<int>(j) + 1) = std::complex<float>(kept[q][k - 1]);
    }
}

}  // namespace quarnel::detail

namespace quarnel {

// The forms declared in the header.
template void Diagonalize_SYMM(const Array<float, 2>&, int, Array<float, 1>&, Array<float, 2>*);
template void Diagonalize_HERM(const Array<std::complex<float>, 2>&, int, Array<float, 1>&,
                               Array<std::complex<float>, 2>*);

}  // namespace quarnel
