#include "numerics/math_linalg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace quarnel::detail {

// The columns never overlap; with that promise (__restrict) and blocks of eight the compiler
// forms vector instructions at -O2, each element still computed as in the plain loop.
void Subtract_Multiple(float* __restrict x, const float* __restrict y, float m, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k) x[i + k] -= y[i + k] * m;
    for (; i < count; ++i) x[i] -= y[i] * m;
}

void Add_Multiple(float* __restrict x, const float* __restrict y, float m, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k) x[i + k] += m * y[i + k];
    for (; i < count; ++i) x[i] += m * y[i];
}

float Factored_Determinant(const Work_Block<float>& w, int n, float sign) {
    // Summing logarithms keeps the product of the pivots from overflowing part-way; the sum is
    // kept in double precision and only the result is rounded to single precision.
    double log_sum = 0.0;
    float d = sign;
    for (int i = 1; i <= n; ++i) {
        const float u = w(i, i);
        if (u < 0.0f) d = -d;
        log_sum += std::log(static_cast<double>(std::abs(u)));
    }
    return d * static_cast<float>(std::exp(log_sum));
}

float Work_Determinant(const Work_Block<float>& w, int n) {
    float sign = 1.0f;
    bool singular = false;
    LU_Factor(w, n, sign, singular, No_Pivot_List{});
    return singular ? 0.0f : Factored_Determinant(w, n, sign);
}

namespace {

// Columns of a panel of the blocked LU, and rows of a block of the triangular solves.
constexpr int Block = 32;

// Single-precision lanes; the compiler lowers the operations to the vector instructions of the
// target, each lane computed as the scalar code would. Four lanes are the x86-64 baseline (SSE2);
// where the processor has AVX2 the products run with eight. Neither contracts a product and a
// difference into one rounding, so both give the same results.
using Lanes4 = float __attribute__((vector_size(16)));
using Lanes8 = float __attribute__((vector_size(32)));

// By reference: a vector of eight lanes passed by value would change the calling convention
// between targets with and without AVX.
template <class V>
[[gnu::always_inline]] inline void Load(V& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void Store(float* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}
template <class V>
constexpr int Lanes_Of = sizeof(V) / sizeof(float);

// Columns of the tile of C that the product keeps in registers; its rows are two vectors.
constexpr int Tile_Columns = 6;

// C(2L x 6) -= A(2L x k) B(k x 6), L the lanes of V, from panels packed by Pack_A and Pack_B:
// the tile of C is held in registers while the k products are taken, p = 0 first, so that
// every element of C goes through the same subtractions in the same order as k rank-one
// updates.
template <class V>
[[gnu::always_inline]] inline void Gemm_Tile(int k, const float* __restrict a,
                                             const float* __restrict b, float* __restrict c,
                                             int ldc) {
    constexpr int L = Lanes_Of<V>;
    V lo[Tile_Columns], hi[Tile_Columns];
    for (int q = 0; q < Tile_Columns; ++q) {
        Load(lo[q], c + static_cast<std::ptrdiff_t>(q) * ldc);
        Load(hi[q], c + static_cast<std::ptrdiff_t>(q) * ldc + L);
    }
    for (int p = 0; p < k; ++p) {
        V a0, a1;
        Load(a0, a + 2 * L * p);
        Load(a1, a + 2 * L * p + L);
        const float* bp = b + Tile_Columns * p;
        // The scalar of B is spread over the lanes by the product itself.
        for (int q = 0; q < Tile_Columns; ++q) {
            lo[q] -= a0 * bp[q];
            hi[q] -= a1 * bp[q];
        }
    }
    for (int q = 0; q < Tile_Columns; ++q) {
        Store(c + static_cast<std::ptrdiff_t>(q) * ldc, lo[q]);
        Store(c + static_cast<std::ptrdiff_t>(q) * ldc + L, hi[q]);
    }
}

// The rows of A in strips of mr, each strip row p after row p - 1 (mr values), the rows past
// m zero; and the columns of B in strips of Tile_Columns, likewise.
void Pack_A(int m, int k, const float* a, int lda, int mr, float* out) {
    for (int i = 0; i < m; i += mr) {
        const int rows = std::min(mr, m - i);
        for (int p = 0; p < k; ++p) {
            const float* src = a + static_cast<std::ptrdiff_t>(p) * lda + i;
            int r = 0;
            for (; r < rows; ++r) out[r] = src[r];
            for (; r < mr; ++r) out[r] = 0.0f;
            out += mr;
        }
    }
}

void Pack_B(int n, int k, const float* b, int ldb, float* out) {
    for (int j = 0; j < n; j += Tile_Columns) {
        const int cols = std::min(Tile_Columns, n - j);
        for (int p = 0; p < k; ++p) {
            int q = 0;
            for (; q < cols; ++q) out[q] = b[p + static_cast<std::ptrdiff_t>(j + q) * ldb];
            for (; q < Tile_Columns; ++q) out[q] = 0.0f;
            out += Tile_Columns;
        }
    }
}

template <class V>
[[gnu::always_inline]] inline void Gemm_Tiles(int m, int n, int k, const float* a, int lda,
                                              const float* b, int ldb, float* c, int ldc) {
    constexpr int MR = 2 * Lanes_Of<V>, NR = Tile_Columns;
    // Packed panels, kept between calls: the factorisations call this once per block.
    thread_local std::vector<float> packed_a, packed_b;
    const std::size_t size_a = static_cast<std::size_t>((m + MR - 1) / MR) * MR * k;
    const std::size_t size_b = static_cast<std::size_t>((n + NR - 1) / NR) * NR * k;
    if (packed_a.size() < size_a) packed_a.resize(size_a);
    if (packed_b.size() < size_b) packed_b.resize(size_b);
    Pack_A(m, k, a, lda, MR, packed_a.data());
    Pack_B(n, k, b, ldb, packed_b.data());
    for (int j = 0; j < n; j += NR) {
        const int cols = std::min(NR, n - j);
        const float* bj = packed_b.data() + static_cast<std::ptrdiff_t>(j / NR) * NR * k;
        float* cj = c + static_cast<std::ptrdiff_t>(j) * ldc;
        for (int i = 0; i < m; i += MR) {
            const int rows = std::min(MR, m - i);
            const float* ai = packed_a.data() + static_cast<std::ptrdiff_t>(i / MR) * MR * k;
            if (rows == MR && cols == NR) {
                Gemm_Tile<V>(k, ai, bj, cj + i, ldc);
                continue;
            }
            // A tile at the edge works on a copy; the padded rows and columns are dropped.
            float t[MR * NR] = {};
            for (int q = 0; q < cols; ++q)
                for (int r = 0; r < rows; ++r)
                    t[q * MR + r] = cj[static_cast<std::ptrdiff_t>(q) * ldc + i + r];
            Gemm_Tile<V>(k, ai, bj, t, MR);
            for (int q = 0; q < cols; ++q)
                for (int r = 0; r < rows; ++r)
                    cj[static_cast<std::ptrdiff_t>(q) * ldc + i + r] = t[q * MR + r];
        }
    }
}

void Gemm_Baseline(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c,
                   int ldc) {
    Gemm_Tiles<Lanes4>(m, n, k, a, lda, b, ldb, c, ldc);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void Gemm_Avx2(int m, int n, int k, const float* a, int lda, const float* b,
                                       int ldb, float* c, int ldc) {
    Gemm_Tiles<Lanes8>(m, n, k, a, lda, b, ldb, c, ldc);
}
#endif

// C(m x n) -= A(m x k) B(k x n), all stored by columns with the given leading dimensions; each
// element of C takes its products in the order p = 0 to k - 1.
void Gemm_Subtract(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c,
                   int ldc) {
    if (m <= 0 || n <= 0 || k <= 0) return;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return Gemm_Avx2(m, n, k, a, lda, b, ldb, c, ldc);
#endif
    Gemm_Baseline(m, n, k, a, lda, b, ldb, c, ldc);
}

// Address of element (i, j), counted from 1, of a column-major block.
inline float* At(float* a, int ld, int i, int j) {
    return a + static_cast<std::ptrdiff_t>(j - 1) * ld + (i - 1);
}

// The updates of columns first..n by the steps j0..j1 of a panel: the rows j0..j1 of U by
// forward substitution with the panel's unit lower triangle, then the rank-(j1 - j0 + 1) update
// of the rows below. Every element takes the products of steps j0..j1 in that order, as the
// unblocked elimination gives them.
void Update_Trailing(float* a, int ld, int n, int j0, int j1, int first) {
    if (first > n) return;
    const int cols = n - first + 1;
    for (int k = first; k <= n; ++k)
        for (int r = j0; r <= j1; ++r) {
            const float u = *At(a, ld, r, k);
            for (int q = r + 1; q <= j1; ++q) *At(a, ld, q, k) -= *At(a, ld, q, r) * u;
        }
    if (j1 < n)
        Gemm_Subtract(n - j1, cols, j1 - j0 + 1, At(a, ld, j1 + 1, j0), ld, At(a, ld, j0, first),
                      ld, At(a, ld, j1 + 1, first), ld);
}

}  // namespace

void LU_Factor_Blocked(const Work_Block<float>& w, int n, float& sign, bool& singular, int* pivot,
                       int& steps) {
    singular = false;
    sign = 1.0f;
    steps = 0;
    float* a = w.p;
    const int ld = w.ld;
    std::vector<float> scale(static_cast<std::size_t>(n), 0.0f);
    for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= n; ++i)
            scale[i - 1] = std::max(scale[i - 1], std::abs(*At(a, ld, i, k)));
    for (int i = 1; i <= n; ++i) {
        if (scale[i - 1] <= LU_Tiny) {
            singular = true;
            return;
        }
    }
    for (float& s : scale) s = 1.0f / s;

    for (int j0 = 1; j0 <= n; j0 += Block) {
        const int j1 = std::min(j0 + Block - 1, n);
        // The panel, column by column as the unblocked elimination runs; the rows exchanged
        // across the whole matrix at once.
        for (int j = j0; j <= j1; ++j) {
            int p = j;
            float big = -std::numeric_limits<float>::infinity();
            for (int i = j; i <= n; ++i) {
                const float v = scale[i - 1] * std::abs(*At(a, ld, i, j));
                if (v > big) {
                    big = v;
                    p = i;
                }
            }
            if (p != j) {
                for (int k = 1; k <= n; ++k) std::swap(*At(a, ld, p, k), *At(a, ld, j, k));
                sign = -sign;
                scale[p - 1] = scale[j - 1];
            }
            pivot[j - 1] = p;
            steps = j;
            if (std::abs(*At(a, ld, j, j)) <= LU_Tiny) {
                // The columns after the panel get the steps before this one, as the
                // unblocked elimination leaves them.
                *At(a, ld, j, j) = LU_Tiny;
                singular = true;
                if (j > j0) Update_Trailing(a, ld, n, j0, j - 1, j1 + 1);
                return;
            }
            const float pivot_value = *At(a, ld, j, j);
            for (int i = j + 1; i <= n; ++i) *At(a, ld, i, j) /= pivot_value;
            for (int k = j + 1; k <= j1; ++k)
                if (n > j)
                    Subtract_Multiple(At(a, ld, j + 1, k), At(a, ld, j + 1, j), *At(a, ld, j, k),
                                      n - j);
        }
        Update_Trailing(a, ld, n, j0, j1, j1 + 1);
    }
}

void LU_Invert_Factored(const Work_Block<float>& w, int n, const int* pivot, float* inv) {
    // P A = L U, so A^-1 = U^-1 L^-1 P: M = U^-1 L^-1 by L Y = I (Y lower triangular: a block
    // of rows takes the products of the columns up to its end only) and U M = Y, block row by
    // block row, all columns together; column row[r] of the inverse is column r of M.
    const float* lu = w.p;
    const int ld = w.ld;
    std::fill(inv, inv + static_cast<std::ptrdiff_t>(n) * n, 0.0f);
    for (int r = 1; r <= n; ++r) *At(inv, n, r, r) = 1.0f;
    auto LU = [&](int i, int j) { return lu[static_cast<std::ptrdiff_t>(j - 1) * ld + (i - 1)]; };

    // The rows of a block are worked on as rows, copied out of the columns: the operations that go
    // down a column in the textbook order then run along rows, over all columns at once, each
    // element still taking its products in the same order.
    thread_local std::vector<float> rows;
    rows.resize(static_cast<std::size_t>(Block) * static_cast<std::size_t>(n));
    auto T = [&](int r, int i0) { return rows.data() + static_cast<std::ptrdiff_t>(r - i0) * n; };
    auto copy_out = [&](int i0, int i1, int columns) {
        for (int c = 1; c <= columns; ++c)
            for (int r = i0; r <= i1; ++r) T(r, i0)[c - 1] = *At(inv, n, r, c);
    };
    auto copy_in = [&](int i0, int i1, int columns) {
        for (int c = 1; c <= columns; ++c)
            for (int r = i0; r <= i1; ++r) *At(inv, n, r, c) = T(r, i0)[c - 1];
    };

    for (int i0 = 1; i0 <= n; i0 += Block) {
        const int i1 = std::min(i0 + Block - 1, n);
        // Row q takes the products of the rows r = i0 .. q - 1 in the columns c <= r.
        copy_out(i0, i1, i1);
        for (int r = i0; r <= i1; ++r)
            for (int q = r + 1; q <= i1; ++q) Subtract_Multiple(T(q, i0), T(r, i0), LU(q, r), r);
        copy_in(i0, i1, i1);
        if (i1 < n)
            Gemm_Subtract(n - i1, i1, i1 - i0 + 1,
                          lu + static_cast<std::ptrdiff_t>(i0 - 1) * ld + i1, ld, At(inv, n, i0, 1),
                          n, At(inv, n, i1 + 1, 1), n);
    }
    for (int i1 = n; i1 >= 1; i1 -= Block) {
        const int i0 = std::max(i1 - Block + 1, 1);
        // Row r divided by its pivot once the rows below it are taken, then taken from the rows
        // above.
        copy_out(i0, i1, n);
        for (int r = i1; r >= i0; --r) {
            float* __restrict x = T(r, i0);
            const float u = LU(r, r);
            for (int c = 0; c < n; ++c) x[c] /= u;
            for (int q = i0; q < r; ++q) Subtract_Multiple(T(q, i0), x, LU(q, r), n);
        }
        copy_in(i0, i1, n);
        if (i0 > 1)
            Gemm_Subtract(i0 - 1, n, i1 - i0 + 1, lu + static_cast<std::ptrdiff_t>(i0 - 1) * ld, ld,
                          At(inv, n, i0, 1), n, At(inv, n, 1, 1), n);
    }

    std::vector<int> row(static_cast<std::size_t>(n) + 1);
    for (int r = 1; r <= n; ++r) row[r] = r;
    for (int i = 1; i <= n; ++i) std::swap(row[i], row[pivot[i - 1]]);
    std::vector<float> m(inv, inv + static_cast<std::ptrdiff_t>(n) * n);
    for (int r = 1; r <= n; ++r)
        std::copy_n(m.data() + static_cast<std::ptrdiff_t>(r - 1) * n, n, At(inv, n, 1, row[r]));
}

}  // namespace quarnel::detail

namespace quarnel {

// The forms declared in the header.
template void LU_Decompose_Pivot(Array<float, 2>&, float&, bool&, Array<int, 1>*);
template void Matrix_Determinant(const Array<float, 2>&, int, float&);
template void Invert_Matrix_LU(const Array<float, 2>&, Array<float, 2>&, bool&, Array<int, 1>*);
template void LU_Back_Substitution(const Array<float, 2>&, const Array<int, 1>&, Array<float, 1>&);
template void Invert_Matrix_Gauss_Jordan(Array<float, 2>&, int);

}  // namespace quarnel
