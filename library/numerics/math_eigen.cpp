#include "numerics/math_eigen.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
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

// Rows of one panel of the blocked reduction: their transformations are gathered and applied
// to the rest of the matrix as one symmetric rank-2k update.
constexpr int Reduce_Panel = 32;

// y(0..l-1) = S u for the symmetric S of order l held in the upper triangle (on and above the
// diagonal) of the columns of a: two columns at a time, each read once for its share of both
// the column sums (y) and the row sums (its own dot product).
template <class V>
[[gnu::always_inline]] inline void Symmetric_Product(const float* a, int ld, int l,
                                                     const float* __restrict u,
                                                     float* __restrict y) {
    constexpr int L = sizeof(V) / sizeof(float);
    std::fill(y, y + l, 0.0f);
    auto sum_lanes = [](const V& v) __attribute__((always_inline)) {
        float s = 0.0f;
        for (int q = 0; q < L; ++q) s += v[q];
        return s;
    };
    int k = 0;
    for (; k + 1 < l; k += 2) {
        const float* __restrict c0 = a + static_cast<std::ptrdiff_t>(k) * ld;
        const float* __restrict c1 = c0 + ld;
        const float u0 = u[k], u1 = u[k + 1];
        V s0 = {}, s1 = {};
        int j = 0;
        for (; j + L <= k; j += L) {
            V x0, x1, uj, yj;
            std::memcpy(&x0, c0 + j, sizeof(V));
            std::memcpy(&x1, c1 + j, sizeof(V));
            std::memcpy(&uj, u + j, sizeof(V));
            std::memcpy(&yj, y + j, sizeof(V));
            yj += x0 * u0 + x1 * u1;
            s0 += x0 * uj;
            s1 += x1 * uj;
            std::memcpy(y + j, &yj, sizeof(V));
        }
        float t0 = sum_lanes(s0), t1 = sum_lanes(s1);
        for (; j < k; ++j) {
            y[j] += c0[j] * u0 + c1[j] * u1;
            t0 += c0[j] * u[j];
            t1 += c1[j] * u[j];
        }
        // The corner: a(k, k), a(k, k + 1) and a(k + 1, k + 1).
        y[k] += t0 + c0[k] * u0 + c1[k] * u1;
        y[k + 1] += t1 + c1[k] * u0 + c1[k + 1] * u1;
    }
    if (k < l) {
        const float* __restrict c0 = a + static_cast<std::ptrdiff_t>(k) * ld;
        const float u0 = u[k];
        float t0 = 0.0f;
        for (int j = 0; j < k; ++j) {
            y[j] += c0[j] * u0;
            t0 += c0[j] * u[j];
        }
        y[k] += t0 + c0[k] * u0;
    }
}

template <class V>
[[gnu::always_inline]] inline float Dot(const float* __restrict x, const float* __restrict y,
                                        int count) {
    constexpr int L = sizeof(V) / sizeof(float);
    V s = {};
    int j = 0;
    for (; j + L <= count; j += L) {
        V a, b;
        std::memcpy(&a, x + j, sizeof(V));
        std::memcpy(&b, y + j, sizeof(V));
        s += a * b;
    }
    float t = 0.0f;
    for (int q = 0; q < L; ++q) t += s[q];
    for (; j < count; ++j) t += x[j] * y[j];
    return t;
}

// The Householder tridiagonalisation of the published method (last row first, each row scaled),
// by panels of rows as LAPACK's blocked reduction takes them. The lower triangle is first
// mirrored into the upper, whose columns then hold the rows of the method, so that every vector
// is contiguous. Within a panel the matrix is not updated: the row about to be reduced takes the
// updates of the panel's earlier steps, and its product with the matrix is corrected by them;
// at the end of the panel the rest takes them all at once, A - V W^T - W V^T, with V the
// Householder vectors (left in the columns of the panel) and W their vectors q = p - K u.
template <class V>
[[gnu::always_inline]] inline void Reduce_Panels(const Work_Block<float>& w, int n, float* d,
                                                 float* e, bool with_q) {
    float* a = w.p;
    const int ld = w.ld;
    auto col = [a, ld](int j) __attribute__((always_inline)) {
        return a + static_cast<std::ptrdiff_t>(j - 1) * ld;
    };
    for (int j = 2; j <= n; ++j)
        for (int i = 1; i < j; ++i) col(j)[i - 1] = col(i)[j - 1];

    const std::size_t rows = static_cast<std::size_t>(std::max(n, 1));
    thread_local std::vector<float> panel_w, y;
    panel_w.assign(rows * Reduce_Panel, 0.0f);
    y.resize(rows);
    float t1[Reduce_Panel], t2[Reduce_Panel];
    for (int i_hi = n; i_hi >= 2; i_hi -= Reduce_Panel) {
        const int i_lo = std::max(i_hi - Reduce_Panel + 1, 2);
        // Column i - i_lo of W belongs to the step of row i, as column i of a holds its V.
        auto wcol = [&](int i) __attribute__((always_inline)) {
            return panel_w.data() + static_cast<std::size_t>(i - i_lo) * rows;
        };
        for (int i = i_hi; i >= i_lo; --i) {
            float* __restrict x = col(i);
            for (int c = i_hi; c > i; --c) {
                const float* __restrict vc = col(c);
                const float* __restrict wc = wcol(c);
                const float wi = wc[i - 1], vi = vc[i - 1];
                for (int r = 0; r < i; ++r) x[r] -= vc[r] * wi + wc[r] * vi;
            }
            const int l = i - 1;
            float* __restrict wt = wcol(i);
            float h = 0.0f;
            float scale = 0.0f;
            if (l > 1)
                for (int k = 0; k < l; ++k) scale += std::abs(x[k]);
            if (l == 1 || scale <= Eigen_Tiny) {
                e[i - 1] = x[l - 1];
                std::fill(wt, wt + l, 0.0f);
                d[i - 1] = h;
                continue;
            }
            for (int k = 0; k < l; ++k) {
                x[k] /= scale;
                h += x[k] * x[k];
            }
            const float f = x[l - 1];
            const float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
            e[i - 1] = scale * g;
            h -= f * g;
            x[l - 1] = f - g;
            // u / h goes to row i, the strict lower triangle being free; the vectors are put in
            // their places at the end.
            if (with_q)
                for (int k = 1; k <= l; ++k) col(k)[i - 1] = x[k - 1] / h;
            float* __restrict p = y.data();
            Symmetric_Product<V>(a, ld, l, x, p);
            const int steps = i_hi - i;
            for (int c = 0; c < steps; ++c) {
                t1[c] = Dot<V>(wcol(i_hi - c), x, l);
                t2[c] = Dot<V>(col(i_hi - c), x, l);
            }
            for (int c = 0; c < steps; ++c) {
                const float* __restrict vc = col(i_hi - c);
                const float* __restrict wc = wcol(i_hi - c);
                const float s1 = t1[c], s2 = t2[c];
                for (int r = 0; r < l; ++r) p[r] -= vc[r] * s1 + wc[r] * s2;
            }
            for (int r = 0; r < l; ++r) p[r] /= h;
            const float hh = Dot<V>(p, x, l) / (h + h);
            for (int r = 0; r < l; ++r) wt[r] = p[r] - hh * x[r];
            d[i - 1] = h;
        }
        // The rest, rows and columns 1..i_lo - 1, on and above the diagonal, by blocks of
        // columns.
        const int m = i_lo - 1, k = i_hi - i_lo + 1;
        constexpr int Columns = 64;
        for (int c0 = 1; c0 <= m; c0 += Columns) {
            const int c1 = std::min(c0 + Columns - 1, m);
            Gemm_Subtract_Transposed(c1, c1 - c0 + 1, k, col(i_lo), ld, wcol(i_lo) + (c0 - 1),
                                     static_cast<int>(rows), col(c0), ld);
            Gemm_Subtract_Transposed(c1, c1 - c0 + 1, k, wcol(i_lo), static_cast<int>(rows),
                                     col(i_lo) + (c0 - 1), ld, col(c0), ld);
        }
    }
    // Row i holds u / h and column i above the diagonal u; the accumulation of Q takes them the
    // other way round.
    if (with_q)
        for (int j = 2; j <= n; ++j)
            for (int i = 1; i < j; ++i) std::swap(col(j)[i - 1], col(i)[j - 1]);
}

// Q from the Householder vectors as the published accumulation builds it, row i holding u and
// column i u / h: for i = 1..n the leading block Q of order i - 1 becomes Q - (u / h)(u^T Q),
// column by column (the sum of column j and its update depend on column j alone), four
// columns at a time; then row and column i become those of the identity.
template <class V>
[[gnu::always_inline]] inline void Accumulate_Columns(const Work_Block<float>& w, int n, float* d) {
    constexpr int L = sizeof(V) / sizeof(float);
    float* a = w.p;
    const int ld = w.ld;
    auto col = [a, ld](int j) __attribute__((always_inline)) {
        return a + static_cast<std::ptrdiff_t>(j - 1) * ld;
    };
    thread_local std::vector<float> row;
    row.resize(static_cast<std::size_t>(std::max(n, 1)));
    d[0] = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const int l = i - 1;
        if (std::abs(d[i - 1]) > Eigen_Tiny) {
            float* __restrict u = row.data();
            for (int k = 1; k <= l; ++k) u[k - 1] = col(k)[i - 1];
            const float* __restrict wv = col(i);
            int j = 1;
            for (; j + 3 <= l; j += 4) {
                float* __restrict q0 = col(j);
                float* __restrict q1 = col(j + 1);
                float* __restrict q2 = col(j + 2);
                float* __restrict q3 = col(j + 3);
                V s0 = {}, s1 = {}, s2 = {}, s3 = {};
                int k = 0;
                for (; k + L <= l; k += L) {
                    V uk, x0, x1, x2, x3;
                    std::memcpy(&uk, u + k, sizeof(V));
                    std::memcpy(&x0, q0 + k, sizeof(V));
                    std::memcpy(&x1, q1 + k, sizeof(V));
                    std::memcpy(&x2, q2 + k, sizeof(V));
                    std::memcpy(&x3, q3 + k, sizeof(V));
                    s0 += uk * x0;
                    s1 += uk * x1;
                    s2 += uk * x2;
                    s3 += uk * x3;
                }
                float g0 = 0.0f, g1 = 0.0f, g2 = 0.0f, g3 = 0.0f;
                for (int q = 0; q < L; ++q) {
                    g0 += s0[q];
                    g1 += s1[q];
                    g2 += s2[q];
                    g3 += s3[q];
                }
                for (; k < l; ++k) {
                    g0 += u[k] * q0[k];
                    g1 += u[k] * q1[k];
                    g2 += u[k] * q2[k];
                    g3 += u[k] * q3[k];
                }
                for (k = 0; k < l; ++k) {
                    q0[k] -= g0 * wv[k];
                    q1[k] -= g1 * wv[k];
                    q2[k] -= g2 * wv[k];
                    q3[k] -= g3 * wv[k];
                }
            }
            for (; j <= l; ++j) {
                float* __restrict q0 = col(j);
                const float g0 = Dot<V>(u, q0, l);
                for (int k = 0; k < l; ++k) q0[k] -= g0 * wv[k];
            }
        }
        d[i - 1] = col(i)[i - 1];
        col(i)[i - 1] = 1.0f;
        for (int k = 1; k <= l; ++k) {
            col(k)[i - 1] = 0.0f;
            col(i)[k - 1] = 0.0f;
        }
    }
}

using Lanes4 = float __attribute__((vector_size(16)));
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes16 = float __attribute__((vector_size(64)));

void Reduce_Baseline(const Work_Block<float>& w, int n, float* d, float* e, bool with_q) {
    Reduce_Panels<Lanes4>(w, n, d, e, with_q);
}

void Accumulate_Baseline(const Work_Block<float>& w, int n, float* d) {
    Accumulate_Columns<Lanes4>(w, n, d);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void Reduce_Avx2(const Work_Block<float>& w, int n, float* d, float* e,
                                         bool with_q) {
    Reduce_Panels<Lanes8>(w, n, d, e, with_q);
}

[[gnu::target("avx512f")]] void Reduce_Avx512(const Work_Block<float>& w, int n, float* d, float* e,
                                              bool with_q) {
    Reduce_Panels<Lanes16>(w, n, d, e, with_q);
}

[[gnu::target("avx2")]] void Accumulate_Avx2(const Work_Block<float>& w, int n, float* d) {
    Accumulate_Columns<Lanes8>(w, n, d);
}

[[gnu::target("avx512f")]] void Accumulate_Avx512(const Work_Block<float>& w, int n, float* d) {
    Accumulate_Columns<Lanes16>(w, n, d);
}
#endif

}  // namespace

void Householder_Reduce_Block(const Work_Block<float>& w, int n, float* d, float* e, bool with_q) {
#if defined(__x86_64__)
    const Vector_Path path = Vector_Path_In_Use();
    if (path == Vector_Path::Avx512) return Reduce_Avx512(w, n, d, e, with_q);
    if (path == Vector_Path::Avx2) return Reduce_Avx2(w, n, d, e, with_q);
#endif
    Reduce_Baseline(w, n, d, e, with_q);
}

void Householder_Accumulate_Block(const Work_Block<float>& w, int n, float* d) {
    if (n == 0) return;
#if defined(__x86_64__)
    const Vector_Path path = Vector_Path_In_Use();
    if (path == Vector_Path::Avx512) return Accumulate_Avx512(w, n, d);
    if (path == Vector_Path::Avx2) return Accumulate_Avx2(w, n, d);
#endif
    Accumulate_Baseline(w, n, d);
}

// The rotations of the eigenvectors are also built for AVX2 and AVX-512 and the one of the path
// in use is taken; each element takes the same operations in every variant.

[[gnu::always_inline]] inline void Rotate_Pair_Body(float* __restrict zi, float* __restrict zi1,
                                                    float s, float c, int n) {
    // Blocks of eight on columns that never overlap let the compiler vectorise.
    auto rotate = [=](int k) __attribute__((always_inline)) {
        const float t = zi1[k];
        zi1[k] = s * zi[k] + c * t;
        zi[k] = c * zi[k] - s * t;
    };
    int k = 0;
    for (; k + 8 <= n; k += 8)
        for (int q = 0; q < 8; ++q) rotate(k + q);
    for (; k < n; ++k) rotate(k);
}

QUARNEL_VECTOR_VARIANTS(void, Rotate_Pair, Rotate_Pair_Body,
                        (float* __restrict zi, float* __restrict zi1, float s, float c, int n),
                        (zi, zi1, s, c, n))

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
