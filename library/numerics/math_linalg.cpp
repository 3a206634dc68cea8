#include "numerics/math_linalg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "numerics/vector_path.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quarnel::detail {

// The level-2 loops of the factorisation and the inverse are also built for AVX2 and for
// AVX-512 and the variant of the path in use is taken; without fused products every variant gives
// the same results.

namespace {

// x(0..count-1) -= y m on columns that never overlap (__restrict): inlined into each variant, so
// that it is vectorised for the variant's instruction set.
[[gnu::always_inline]] inline void Axpy_Minus(float* __restrict x, const float* __restrict y,
                                              float m, int count) {
    for (int i = 0; i < count; ++i) x[i] -= y[i] * m;
}

}  // namespace

[[gnu::always_inline]] inline void Subtract_Multiple_Body(float* __restrict x,
                                                          const float* __restrict y, float m,
                                                          int count) {
    Axpy_Minus(x, y, m, count);
}

QUARNEL_VECTOR_VARIANTS(void, Subtract_Multiple, Subtract_Multiple_Body,
                        (float* __restrict x, const float* __restrict y, float m, int count),
                        (x, y, m, count))

[[gnu::always_inline]] inline void Add_Multiple_Body(float* __restrict x, const float* __restrict y,
                                                     float m, int count) {
    for (int i = 0; i < count; ++i) x[i] += m * y[i];
}

QUARNEL_VECTOR_VARIANTS(void, Add_Multiple, Add_Multiple_Body,
                        (float* __restrict x, const float* __restrict y, float m, int count),
                        (x, y, m, count))

Work_Block<float> Scratch_Block(int slot, int n) {
    // Grown, never shrunk: the engine inverts a normal matrix of the same order every cycle.
    thread_local std::vector<float> store[2];
    std::vector<float>& v = store[slot];
    const std::size_t size = static_cast<std::size_t>(std::max(n, 1)) * std::max(n, 1);
    if (v.size() < size) v.resize(size);
    return Work_Block<float>{v.data(), std::max(n, 1), n};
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

// Columns of a panel of the blocked LU, and rows of a block of the triangular solves of the
// inverse: the depth of their block products.
constexpr int Block = 64;
// Rows of the substitutions within a block; the rest of the block takes a block product.
constexpr int Sub = 16;

// The block product C -= A B runs on tiles of C held in registers: the rows of A and the columns
// of B are packed in strips of the tile's height and width, and a tile takes the k products of
// its strips, p = 0 first. Where the processor has AVX-512 or AVX2 with FMA the tiles take
// fused products (one rounding per product and difference); the x86-64 baseline takes the
// product and the difference apart. Both are correct to rounding, and their results can differ
// in the last bits.

// The x86-64 baseline (SSE2): four lanes, tiles of 8 x 6.
using Lanes4 = float __attribute__((vector_size(16)));

template <class V>
[[gnu::always_inline]] inline void Load(V& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void Store(float* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

struct Tile_Baseline {
    static constexpr int Rows = 8, Columns = 6;
    static void Run(int k, const float* __restrict a, const float* __restrict b,
                    float* __restrict c, int ldc) {
        Lanes4 lo[Columns], hi[Columns];
        for (int q = 0; q < Columns; ++q) {
            Load(lo[q], c + static_cast<std::ptrdiff_t>(q) * ldc);
            Load(hi[q], c + static_cast<std::ptrdiff_t>(q) * ldc + 4);
        }
        for (int p = 0; p < k; ++p) {
            Lanes4 a0, a1;
            Load(a0, a + Rows * p);
            Load(a1, a + Rows * p + 4);
            const float* bp = b + Columns * p;
            for (int q = 0; q < Columns; ++q) {
                lo[q] -= a0 * bp[q];
                hi[q] -= a1 * bp[q];
            }
        }
        for (int q = 0; q < Columns; ++q) {
            Store(c + static_cast<std::ptrdiff_t>(q) * ldc, lo[q]);
            Store(c + static_cast<std::ptrdiff_t>(q) * ldc + 4, hi[q]);
        }
    }
};

#if defined(__x86_64__)
// AVX2 with FMA: two vectors of eight rows by six columns, twelve of the sixteen registers.
struct Tile_Avx2 {
    static constexpr int Rows = 16, Columns = 6;
    [[gnu::target("avx2,fma")]] static void Run(int k, const float* __restrict a,
                                                const float* __restrict b, float* __restrict c,
                                                int ldc) {
        __m256 lo[Columns], hi[Columns];
#pragma GCC unroll 6
        for (int q = 0; q < Columns; ++q) {
            lo[q] = _mm256_loadu_ps(c + static_cast<std::ptrdiff_t>(q) * ldc);
            hi[q] = _mm256_loadu_ps(c + static_cast<std::ptrdiff_t>(q) * ldc + 8);
        }
        for (int p = 0; p < k; ++p) {
            const __m256 a0 = _mm256_loadu_ps(a + Rows * p);
            const __m256 a1 = _mm256_loadu_ps(a + Rows * p + 8);
            const float* bp = b + Columns * p;
#pragma GCC unroll 6
            for (int q = 0; q < Columns; ++q) {
                const __m256 bq = _mm256_broadcast_ss(bp + q);
                lo[q] = _mm256_fnmadd_ps(a0, bq, lo[q]);
                hi[q] = _mm256_fnmadd_ps(a1, bq, hi[q]);
            }
        }
#pragma GCC unroll 6
        for (int q = 0; q < Columns; ++q) {
            _mm256_storeu_ps(c + static_cast<std::ptrdiff_t>(q) * ldc, lo[q]);
            _mm256_storeu_ps(c + static_cast<std::ptrdiff_t>(q) * ldc + 8, hi[q]);
        }
    }
};

// AVX-512: two vectors of sixteen rows by twelve columns, 24 of the 32 registers.
struct Tile_Avx512 {
    static constexpr int Rows = 32, Columns = 12;
    [[gnu::target("avx512f")]] static void Run(int k, const float* __restrict a,
                                               const float* __restrict b, float* __restrict c,
                                               int ldc) {
        __m512 lo[Columns], hi[Columns];
#pragma GCC unroll 12
        for (int q = 0; q < Columns; ++q) {
            lo[q] = _mm512_loadu_ps(c + static_cast<std::ptrdiff_t>(q) * ldc);
            hi[q] = _mm512_loadu_ps(c + static_cast<std::ptrdiff_t>(q) * ldc + 16);
        }
        for (int p = 0; p < k; ++p) {
            const __m512 a0 = _mm512_loadu_ps(a + Rows * p);
            const __m512 a1 = _mm512_loadu_ps(a + Rows * p + 16);
            const float* bp = b + Columns * p;
#pragma GCC unroll 12
            for (int q = 0; q < Columns; ++q) {
                const __m512 bq = _mm512_set1_ps(bp[q]);
                lo[q] = _mm512_fnmadd_ps(a0, bq, lo[q]);
                hi[q] = _mm512_fnmadd_ps(a1, bq, hi[q]);
            }
        }
#pragma GCC unroll 12
        for (int q = 0; q < Columns; ++q) {
            _mm512_storeu_ps(c + static_cast<std::ptrdiff_t>(q) * ldc, lo[q]);
            _mm512_storeu_ps(c + static_cast<std::ptrdiff_t>(q) * ldc + 16, hi[q]);
        }
    }
};
#endif

// The rows of A in strips of mr, each strip row p after row p - 1 (mr values), the rows past
// m zero; and the columns of B in strips of nr, likewise.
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

// B is given by its transpose (n x k) when transposed is set.
template <bool transposed>
void Pack_B(int n, int k, const float* b, int ldb, int nr, float* out) {
    for (int j = 0; j < n; j += nr) {
        const int cols = std::min(nr, n - j);
        for (int p = 0; p < k; ++p) {
            int q = 0;
            for (; q < cols; ++q)
                out[q] = transposed ? b[j + q + static_cast<std::ptrdiff_t>(p) * ldb]
                                    : b[p + static_cast<std::ptrdiff_t>(j + q) * ldb];
            for (; q < nr; ++q) out[q] = 0.0f;
            out += nr;
        }
    }
}

template <class Tile, bool transposed>
void Gemm_Tiles(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c,
                int ldc) {
    constexpr int MR = Tile::Rows, NR = Tile::Columns;
    // Packed panels, kept between calls: the factorisations call this once per block.
    thread_local std::vector<float> packed_a, packed_b;
    const std::size_t size_a = static_cast<std::size_t>((m + MR - 1) / MR) * MR * k;
    const std::size_t size_b = static_cast<std::size_t>((n + NR - 1) / NR) * NR * k;
    if (packed_a.size() < size_a) packed_a.resize(size_a);
    if (packed_b.size() < size_b) packed_b.resize(size_b);
    Pack_A(m, k, a, lda, MR, packed_a.data());
    Pack_B<transposed>(n, k, b, ldb, NR, packed_b.data());
    for (int j = 0; j < n; j += NR) {
        const int cols = std::min(NR, n - j);
        const float* bj = packed_b.data() + static_cast<std::ptrdiff_t>(j / NR) * NR * k;
        float* cj = c + static_cast<std::ptrdiff_t>(j) * ldc;
        for (int i = 0; i < m; i += MR) {
            const int rows = std::min(MR, m - i);
            const float* ai = packed_a.data() + static_cast<std::ptrdiff_t>(i / MR) * MR * k;
            if (rows == MR && cols == NR) {
                Tile::Run(k, ai, bj, cj + i, ldc);
                continue;
            }
            // A tile at the edge works on a copy; the padded rows and columns are dropped.
            float t[MR * NR] = {};
            for (int q = 0; q < cols; ++q)
                for (int r = 0; r < rows; ++r)
                    t[q * MR + r] = cj[static_cast<std::ptrdiff_t>(q) * ldc + i + r];
            Tile::Run(k, ai, bj, t, MR);
            for (int q = 0; q < cols; ++q)
                for (int r = 0; r < rows; ++r)
                    cj[static_cast<std::ptrdiff_t>(q) * ldc + i + r] = t[q * MR + r];
        }
    }
}

template <bool transposed>
void Gemm_Dispatch(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c,
                   int ldc) {
    if (m <= 0 || n <= 0 || k <= 0) return;
    switch (Vector_Path_In_Use()) {
#if defined(__x86_64__)
        case Vector_Path::Avx512:
            return Gemm_Tiles<Tile_Avx512, transposed>(m, n, k, a, lda, b, ldb, c, ldc);
        case Vector_Path::Avx2:
            return Gemm_Tiles<Tile_Avx2, transposed>(m, n, k, a, lda, b, ldb, c, ldc);
#endif
        default:
            return Gemm_Tiles<Tile_Baseline, transposed>(m, n, k, a, lda, b, ldb, c, ldc);
    }
}

}  // namespace

void Gemm_Subtract(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c,
                   int ldc) {
    Gemm_Dispatch<false>(m, n, k, a, lda, b, ldb, c, ldc);
}

void Gemm_Subtract_Transposed(int m, int n, int k, const float* a, int lda, const float* bt,
                              int ldbt, float* c, int ldc) {
    Gemm_Dispatch<true>(m, n, k, a, lda, bt, ldbt, c, ldc);
}

namespace {

// Address of element (i, j), counted from 1, of a column-major block.
inline float* At(float* a, int ld, int i, int j) {
    return a + static_cast<std::ptrdiff_t>(j - 1) * ld + (i - 1);
}

// The updates of columns first..n by the steps j0..j1 of a panel: the rows j0..j1 of U by
// forward substitution with the panel's unit lower triangle, then the rank-(j1 - j0 + 1) update
// of the rows below.
[[gnu::always_inline]] inline void Update_Trailing_Body(float* a, int ld, int n, int j0, int j1,
                                                        int first) {
    if (first > n) return;
    const int cols = n - first + 1;
    // By blocks of Sub rows: the substitution within a block, a block product below it.
    for (int s0 = j0; s0 <= j1; s0 += Sub) {
        const int s1 = std::min(s0 + Sub - 1, j1);
        for (int k = first; k <= n; ++k)
            for (int r = s0; r < s1; ++r)
                Axpy_Minus(At(a, ld, r + 1, k), At(a, ld, r + 1, r), *At(a, ld, r, k), s1 - r);
        if (s1 < j1)
            Gemm_Subtract(j1 - s1, cols, s1 - s0 + 1, At(a, ld, s1 + 1, s0), ld,
                          At(a, ld, s0, first), ld, At(a, ld, s1 + 1, first), ld);
    }
    if (j1 < n)
        Gemm_Subtract(n - j1, cols, j1 - j0 + 1, At(a, ld, j1 + 1, j0), ld, At(a, ld, j0, first),
                      ld, At(a, ld, j1 + 1, first), ld);
}

QUARNEL_VECTOR_VARIANTS(void, Update_Trailing, Update_Trailing_Body,
                        (float* a, int ld, int n, int j0, int j1, int first),
                        (a, ld, n, j0, j1, first))

// The row interchanges of steps j0..j1 in the columns first..last, column by column.
void Exchange_Rows(float* a, int ld, const int* pivot, int j0, int j1, int first, int last) {
    for (int k = first; k <= last; ++k) {
        float* column = At(a, ld, 1, k);
        for (int j = j0; j <= j1; ++j) {
            const int p = pivot[j - 1];
            if (p != j) std::swap(column[p - 1], column[j - 1]);
        }
    }
}

}  // namespace

[[gnu::always_inline]] inline void LU_Factor_Blocked_Body(const Work_Block<float>& w, int n,
                                                          float& sign, bool& singular, int* pivot,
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
        // The panel, column by column as the unblocked elimination runs. Its rows are exchanged
        // at once in the panel; the columns outside it take the exchanges of the panel together
        // afterwards, which moves the same values (an exchange of rows j and p, both at or
        // below step j, commutes with the updates of the steps before j).
        for (int j = j0; j <= j1; ++j) {
            int p = j;
            float big = -std::numeric_limits<float>::infinity();
            const float* column = At(a, ld, 1, j);
            for (int i = j; i <= n; ++i) {
                const float v = scale[i - 1] * std::abs(column[i - 1]);
                if (v > big) {
                    big = v;
                    p = i;
                }
            }
            if (p != j) {
                for (int k = j0; k <= j1; ++k) std::swap(*At(a, ld, p, k), *At(a, ld, j, k));
                sign = -sign;
                scale[p - 1] = scale[j - 1];
            }
            pivot[j - 1] = p;
            steps = j;
            if (std::abs(*At(a, ld, j, j)) <= LU_Tiny) {
                // The other columns get the interchanges up to this one and the columns after
                // the panel the steps before it, as the unblocked elimination leaves them.
                *At(a, ld, j, j) = LU_Tiny;
                singular = true;
                Exchange_Rows(a, ld, pivot, j0, j, 1, j0 - 1);
                Exchange_Rows(a, ld, pivot, j0, j, j1 + 1, n);
                if (j > j0) Update_Trailing(a, ld, n, j0, j - 1, j1 + 1);
                return;
            }
            const float pivot_value = *At(a, ld, j, j);
            for (int i = j + 1; i <= n; ++i) *At(a, ld, i, j) /= pivot_value;
            for (int k = j + 1; k <= j1; ++k)
                if (n > j)
                    Axpy_Minus(At(a, ld, j + 1, k), At(a, ld, j + 1, j), *At(a, ld, j, k), n - j);
        }
        Exchange_Rows(a, ld, pivot, j0, j1, 1, j0 - 1);
        Exchange_Rows(a, ld, pivot, j0, j1, j1 + 1, n);
        Update_Trailing(a, ld, n, j0, j1, j1 + 1);
    }
}

QUARNEL_VECTOR_VARIANTS(void, LU_Factor_Blocked, LU_Factor_Blocked_Body,
                        (const Work_Block<float>& w, int n, float& sign, bool& singular, int* pivot,
                         int& steps),
                        (w, n, sign, singular, pivot, steps))

[[gnu::always_inline]] inline void LU_Invert_Factored_Body(const Work_Block<float>& w, int n,
                                                           const int* pivot, float* inv,
                                                           int* column) {
    // P A = L U, so A^-1 = U^-1 L^-1 P: M = U^-1 L^-1 by L Y = I (Y lower triangular: a block
    // of rows takes the products of the columns up to its end only) and U M = Y, block row by
    // block row, all columns together; column column[r - 1] of the inverse is column r of M.
    const float* lu = w.p;
    const int ld = w.ld;
    std::fill(inv, inv + static_cast<std::ptrdiff_t>(n) * n, 0.0f);
    for (int r = 1; r <= n; ++r) *At(inv, n, r, r) = 1.0f;
    auto LU = [&](int i, int j) __attribute__((always_inline)) {
        return lu[static_cast<std::ptrdiff_t>(j - 1) * ld + (i - 1)];
    };

    // The rows of a block are worked on as rows, copied out of the columns: the operations that go
    // down a column in the textbook order then run along rows, over all columns at once.
    thread_local std::vector<float> rows;
    rows.resize(static_cast<std::size_t>(Block) * static_cast<std::size_t>(n));
    auto T = [&](int r, int i0) __attribute__((always_inline)) {
        return rows.data() + static_cast<std::ptrdiff_t>(r - i0) * n;
    };
    auto copy_out = [&](int i0, int i1, int columns) __attribute__((always_inline)) {
        for (int c = 1; c <= columns; ++c)
            for (int r = i0; r <= i1; ++r) T(r, i0)[c - 1] = *At(inv, n, r, c);
    };
    auto copy_in = [&](int i0, int i1, int columns) __attribute__((always_inline)) {
        for (int c = 1; c <= columns; ++c)
            for (int r = i0; r <= i1; ++r) *At(inv, n, r, c) = T(r, i0)[c - 1];
    };

    for (int i0 = 1; i0 <= n; i0 += Block) {
        const int i1 = std::min(i0 + Block - 1, n);
        // Row q takes the products of the rows r = i0 .. q - 1 in the columns c <= r.
        copy_out(i0, i1, i1);
        for (int r = i0; r <= i1; ++r)
            for (int q = r + 1; q <= i1; ++q) Axpy_Minus(T(q, i0), T(r, i0), LU(q, r), r);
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
        // By blocks of Sub rows from the last: the substitution within a block, then a block
        // product for the rows above it.
        for (int s1 = i1; s1 >= i0; s1 -= Sub) {
            const int s0 = std::max(s1 - Sub + 1, i0);
            for (int r = s1; r >= s0; --r) {
                float* __restrict x = T(r, i0);
                const float u = LU(r, r);
                for (int c = 0; c < n; ++c) x[c] /= u;
                for (int q = s0; q < r; ++q) Axpy_Minus(T(q, i0), x, LU(q, r), n);
            }
            if (s0 > i0)
                Gemm_Subtract_Transposed(n, s0 - i0, s1 - s0 + 1, T(s0, i0), n,
                                         lu + static_cast<std::ptrdiff_t>(s0 - 1) * ld + (i0 - 1),
                                         ld, T(i0, i0), n);
        }
        copy_in(i0, i1, n);
        if (i0 > 1)
            Gemm_Subtract(i0 - 1, n, i1 - i0 + 1, lu + static_cast<std::ptrdiff_t>(i0 - 1) * ld, ld,
                          At(inv, n, i0, 1), n, At(inv, n, 1, 1), n);
    }

    for (int r = 1; r <= n; ++r) column[r - 1] = r;
    for (int i = 1; i <= n; ++i) std::swap(column[i - 1], column[pivot[i - 1] - 1]);
}

QUARNEL_VECTOR_VARIANTS(void, LU_Invert_Factored, LU_Invert_Factored_Body,
                        (const Work_Block<float>& w, int n, const int* pivot, float* inv,
                         int* column),
                        (w, n, pivot, inv, column))

}  // namespace quarnel::detail

namespace quarnel {

// The forms declared in the header.
template void LU_Decompose_Pivot(Array<float, 2>&, float&, bool&, Array<int, 1>*);
template void Matrix_Determinant(const Array<float, 2>&, int, float&);
template void Invert_Matrix_LU(const Array<float, 2>&, Array<float, 2>&, bool&, Array<int, 1>*);
template void LU_Back_Substitution(const Array<float, 2>&, const Array<int, 1>&, Array<float, 1>&);
template void Invert_Matrix_Gauss_Jordan(Array<float, 2>&, int);

}  // namespace quarnel
