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

namespace {

[[gnu::always_inline]] inline void Reduce_Columns(const Work_Block<float>& w, int n, float* d,
                                                  float* e, bool with_q) {
    // The lower triangle is read by rows in the textbook form, a stride of the leading dimension
    // between elements. Here row i, the Householder vector, is copied out, and the product of
    // the symmetric block with it and the rank-two update run down the columns: the sums over
    // k <= j of each element j are taken column by column and continued down column j, and the
    // update of each element uses the same terms, so every result is bit for bit the same.
    auto a = [&w](int i, int j) -> float& { return w(i, j); };
    std::vector<float> u(static_cast<std::size_t>(n)), g(static_cast<std::size_t>(n));
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        float h = 0.0f;
        float scale = 0.0f;
        if (l > 1)
            for (int k = 1; k <= l; ++k) scale += std::abs(a(i, k));
        if (l == 1 || scale <= Eigen_Tiny) {
            e[i - 1] = a(i, l);
        } else {
            for (int k = 1; k <= l; ++k) {
                a(i, k) /= scale;
                h += a(i, k) * a(i, k);
            }
            const float f = a(i, l);
            const float gi = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
            e[i - 1] = scale * gi;
            h -= f * gi;
            a(i, l) = f - gi;
            float* __restrict uv = u.data();
            float* __restrict gv = g.data();
            float* __restrict ev = e;
            for (int k = 1; k <= l; ++k) uv[k - 1] = a(i, k);
            if (with_q)
                for (int j = 1; j <= l; ++j) a(j, i) = uv[j - 1] / h;
            std::fill(gv, gv + l, 0.0f);
            for (int k = 1; k <= l; ++k) {
                const float uk = uv[k - 1];
                const float* __restrict column = &a(1, k);
                for (int j = k; j <= l; ++j) gv[j - 1] += column[j - 1] * uk;
            }
            // Each sum continues down its own column in the order of k; eight columns at a time
            // give eight independent sums once the triangle at the head of the block is done.
            int j0 = 1;
            for (; j0 + 7 <= l; j0 += 8) {
                float s[8];
                const float* column[8];
                for (int b = 0; b < 8; ++b) {
                    column[b] = &a(1, j0 + b);
                    s[b] = gv[j0 + b - 1];
                    for (int k = j0 + b + 1; k <= j0 + 7; ++k) s[b] += column[b][k - 1] * uv[k - 1];
                }
                for (int k = j0 + 8; k <= l; ++k) {
                    const float uk = uv[k - 1];
                    for (int b = 0; b < 8; ++b) s[b] += column[b][k - 1] * uk;
                }
                for (int b = 0; b < 8; ++b) ev[j0 + b - 1] = s[b] / h;
            }
            for (int j = j0; j <= l; ++j) {
                float s = gv[j - 1];
                const float* __restrict column = &a(1, j);
                for (int k = j + 1; k <= l; ++k) s += column[k - 1] * uv[k - 1];
                ev[j - 1] = s / h;
            }
            float ff = 0.0f;
            for (int j = 1; j <= l; ++j) ff += ev[j - 1] * uv[j - 1];
            const float hh = ff / (h + h);
            for (int j = 1; j <= l; ++j) ev[j - 1] = ev[j - 1] - hh * uv[j - 1];
            for (int k = 1; k <= l; ++k) {
                const float ek = ev[k - 1], uk = uv[k - 1];
                float* __restrict column = &a(1, k);
                for (int j = k; j <= l; ++j)
                    column[j - 1] = column[j - 1] - uv[j - 1] * ek - ev[j - 1] * uk;
            }
        }
        d[i - 1] = h;
    }
}

void Reduce_Baseline(const Work_Block<float>& w, int n, float* d, float* e, bool with_q) {
    Reduce_Columns(w, n, d, e, with_q);
}

#if defined(__x86_64__)
// Eight lanes where the processor has them; no contraction into fused products either way, so
// both give the same results.
[[gnu::target("avx2")]] void Reduce_Avx2(const Work_Block<float>& w, int n, float* d, float* e,
                                         bool with_q) {
    Reduce_Columns(w, n, d, e, with_q);
}
#endif

}  // namespace

void Householder_Reduce_Block(const Work_Block<float>& w, int n, float* d, float* e, bool with_q) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return Reduce_Avx2(w, n, d, e, with_q);
#endif
    Reduce_Baseline(w, n, d, e, with_q);
}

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
