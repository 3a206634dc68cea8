#include "engine/cycle/lsq_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "lsq/lsq_minpack.h"
#include "numerics/array.h"
#include "numerics/vector_path.h"

namespace engine {

void Symmetrise_Normal_Matrix(quarnel::Array<float, 2>& a, int n) {
    for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) a(i, j) = a(j, i);
}

int First_Singular_Diagonal(const quarnel::Array<float, 2>& a, int n) {
    for (int i = 1; i <= n; ++i)
        if (!(a(i, i) >= 1.0e-30f)) return i;
    return 0;
}

namespace {

// Four lanes of doubles: one AVX register, two SSE2 registers on the baseline path.
using Lanes = double __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Lanes load(const double* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store(double* p, const Lanes& v) {
    std::memcpy(p, &v, sizeof v);
}

// c_i(j) = (keep ? c_i(j) : 0) + sum_t y_i(t) r_t(j) for j in [j0, j1), over the `count` rows
// c_i (pointers) with their coefficients y_i (`depth` each, contiguous, row after row) and the
// rows r_t of `rows` (`depth` rows of stride `stride`): the delayed update of a block of
// Gauss-Jordan steps. Tiles of four rows by eight columns stay in registers over t.
[[gnu::always_inline]] inline void Block_Update_Body(double* const* c, const double* y, int count,
                                                     const double* rows, int stride, int depth,
                                                     int j0, int j1, bool keep) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const double* yi = y + static_cast<std::ptrdiff_t>(i) * depth;
        int j = j0;
        for (; j + 8 <= j1; j += 8) {
            // Named, so that the eight sums stay in registers.
            double *c0 = c[i] + j, *c1 = c[i + 1] + j, *c2 = c[i + 2] + j, *c3 = c[i + 3] + j;
            Lanes a0 = {}, b0 = {}, a1 = {}, b1 = {}, a2 = {}, b2 = {}, a3 = {}, b3 = {};
            if (keep) {
                a0 = load(c0), b0 = load(c0 + 4), a1 = load(c1), b1 = load(c1 + 4);
                a2 = load(c2), b2 = load(c2 + 4), a3 = load(c3), b3 = load(c3 + 4);
            }
            const double *y0 = yi, *y1 = yi + depth, *y2 = yi + 2 * depth, *y3 = yi + 3 * depth;
            for (int t = 0; t < depth; ++t) {
                const double* r = rows + static_cast<std::ptrdiff_t>(t) * stride + j;
                const Lanes r0 = load(r), r1 = load(r + 4);
                a0 += y0[t] * r0, b0 += y0[t] * r1;
                a1 += y1[t] * r0, b1 += y1[t] * r1;
                a2 += y2[t] * r0, b2 += y2[t] * r1;
                a3 += y3[t] * r0, b3 += y3[t] * r1;
            }
            store(c0, a0), store(c0 + 4, b0), store(c1, a1), store(c1 + 4, b1);
            store(c2, a2), store(c2 + 4, b2), store(c3, a3), store(c3 + 4, b3);
        }
        for (; j < j1; ++j)
            for (int u = 0; u < 4; ++u) {
                double sum = keep ? c[i + u][j] : 0.0;
                for (int t = 0; t < depth; ++t)
                    sum += yi[u * depth + t] * rows[static_cast<std::ptrdiff_t>(t) * stride + j];
                c[i + u][j] = sum;
            }
    }
    for (; i < count; ++i) {
        const double* yi = y + static_cast<std::ptrdiff_t>(i) * depth;
        double* ci = c[i];
        if (!keep)
            for (int j = j0; j < j1; ++j) ci[j] = 0.0;
        for (int t = 0; t < depth; ++t) {
            const double f = yi[t];
            const double* r = rows + static_cast<std::ptrdiff_t>(t) * stride;
            for (int j = j0; j < j1; ++j) ci[j] += f * r[j];
        }
    }
}

QUARNEL_VECTOR_VARIANTS(void, Block_Update, Block_Update_Body,
                        (double* const* c, const double* y, int count, const double* rows,
                         int stride, int depth, int j0, int j1, bool keep),
                        (c, y, count, rows, stride, depth, j0, j1, keep))

// One step of Gauss-Jordan elimination in the columns [k0, k1) of a block and the vector b: the
// pivot row pr scaled by the reciprocal q of its pivot in column k, which becomes q, every other
// of the n rows (stride `stride` from `base`) reduced by its element f of column k times the
// pivot row, that element becoming -f q.
[[gnu::always_inline]] inline void Block_Step_Body(double* base, std::size_t stride, int n, int pr,
                                                   int k, int k0, int k1, double* b) {
    double* pivot_row = base + static_cast<std::size_t>(pr) * stride;
    const double q = 1.0 / pivot_row[k];
    pivot_row[k] = q;
    b[pr] *= q;
    for (int j = k0; j < k1; ++j)
        if (j != k) pivot_row[j] *= q;
    for (int r = 0; r < n; ++r) {
        if (r == pr) continue;
        double* other = base + static_cast<std::size_t>(r) * stride;
        const double f = other[k];
        if (f == 0.0) continue;
        b[r] -= f * b[pr];
        // Column k too, then set: the pivot row holds q there.
        int j = k0;
        for (; j + 4 <= k1; j += 4) store(other + j, load(other + j) - f * load(pivot_row + j));
        for (; j < k1; ++j) other[j] -= f * pivot_row[j];
        other[k] = -f * q;
    }
}

QUARNEL_VECTOR_VARIANTS(void, Block_Step, Block_Step_Body,
                        (double* base, std::size_t stride, int n, int pr, int k, int k0, int k1,
                         double* b),
                        (base, stride, n, pr, k, k0, k1, b))

// r(j) = r(j) / d(j) for j < count: the divisions of the equilibration, four at a time.
[[gnu::always_inline]] inline void Divide_Body(double* __restrict r, const double* __restrict d,
                                               int count) {
    int j = 0;
    for (; j + 4 <= count; j += 4) store(r + j, load(r + j) / load(d + j));
    for (; j < count; ++j) r[j] /= d[j];
}

QUARNEL_VECTOR_VARIANTS(void, Divide, Divide_Body,
                        (double* __restrict r, const double* __restrict d, int count),
                        (r, d, count))

[[gnu::always_inline]] inline Lanes absolute(Lanes v) {
    return v < 0.0 ? -v : v;
}

// The largest |r(j)| and the sum of |r(j)| for j < count, in four lanes of sums.
[[gnu::always_inline]] inline void Row_Extent_Body(const double* r, int count, double& largest,
                                                   double& sum) {
    Lanes top = {}, total = {};
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const Lanes v = absolute(load(r + j));
        top = top > v ? top : v;
        total += v;
    }
    largest = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
    sum = (total[0] + total[1]) + (total[2] + total[3]);
    for (; j < count; ++j) {
        largest = std::max(largest, std::fabs(r[j]));
        sum += std::fabs(r[j]);
    }
}

QUARNEL_VECTOR_VARIANTS(void, Row_Extent, Row_Extent_Body,
                        (const double* r, int count, double& largest, double& sum),
                        (r, count, largest, sum))

// The sum of |x(j)| for j < count in double precision, in four lanes of sums.
[[gnu::always_inline]] inline double Absolute_Sum_Body(const float* x, int count) {
    using Four = float __attribute__((vector_size(16)));
    Lanes total = {};
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        Four v;
        std::memcpy(&v, x + j, sizeof v);
        total += absolute(__builtin_convertvector(v, Lanes));
    }
    double sum = (total[0] + total[1]) + (total[2] + total[3]);
    for (; j < count; ++j) sum += std::fabs(static_cast<double>(x[j]));
    return sum;
}

QUARNEL_VECTOR_VARIANTS(double, Absolute_Sum, Absolute_Sum_Body, (const float* x, int count),
                        (x, count))

// The rows of an elimination in place (row-major, `stride` apart), its vector, the rows in the
// order of their pivots, and the buffers of the two levels of blocks of steps.
struct Elimination {
    double* a = nullptr;
    std::size_t stride = 0;
    int n = 0;
    double* b = nullptr;
    int* order = nullptr;
    std::vector<double> pivot_rows[2], coefficients[2];
    std::vector<double*> targets[2];
    double* row(int i) const { return a + static_cast<std::size_t>(i) * stride; }
};

// The columns of the blocks of steps: blocks of Outer_Columns in blocks of Inner_Columns.
constexpr int Outer_Columns = 48, Inner_Columns = 8;

// The effect of the steps k0..k1-1 on the columns [lo, k0) and [k1, hi), all at once: outside the
// block, its pivot rows become X R and every other row r becomes r + Y R, X and Y the block's
// columns after its steps in the pivot rows and in the others, R the pivot rows before them.
void delayed_update(Elimination& e, int k0, int k1, int lo, int hi, int level) {
    if (lo == k0 && hi == k1) return;
    const int depth = k1 - k0;
    std::vector<double>& r = e.pivot_rows[level];
    std::vector<double>& y = e.coefficients[level];
    std::vector<double*>& c = e.targets[level];
    r.resize(static_cast<std::size_t>(depth) * e.stride);
    y.resize(static_cast<std::size_t>(e.n) * static_cast<std::size_t>(depth));
    c.resize(static_cast<std::size_t>(e.n));
    for (int t = 0; t < depth; ++t) {
        const double* from = e.row(e.order[k0 + t]);
        double* to = r.data() + static_cast<std::size_t>(t) * e.stride;
        std::copy(from + lo, from + k0, to + lo);
        std::copy(from + k1, from + hi, to + k1);
    }
    const int stride = static_cast<int>(e.stride);
    for (const bool pivots : {false, true}) {
        int count = 0;
        for (int m = 0; m < e.n; ++m) {
            if ((m >= k0 && m < k1) != pivots) continue;
            double* target = e.row(e.order[m]);
            c[count] = target;
            std::copy_n(target + k0, depth, y.data() + static_cast<std::size_t>(count) * depth);
            ++count;
        }
        Block_Update(c.data(), y.data(), count, r.data(), stride, depth, lo, k0, !pivots);
        Block_Update(c.data(), y.data(), count, r.data(), stride, depth, k1, hi, !pivots);
    }
}

// The steps k0..k1-1 of the elimination with their effect on the columns [lo, hi), which hold
// [k0, k1): each step chooses its pivot among the rows not yet pivot rows (the largest in its
// column, the first on ties) and eliminates its column in the columns of its smallest block and
// in the vector; the blocks pass their steps on to the columns around them. Returns the step
// (from 1) whose pivot is below 1e-37, or 0.
int eliminate(Elimination& e, int k0, int k1, int lo, int hi, int level) {
    if (k1 - k0 <= Inner_Columns) {
        for (int k = k0; k < k1; ++k) {
            int best = k;
            for (int m = k + 1; m < e.n; ++m)
                if (std::fabs(e.row(e.order[m])[k]) > std::fabs(e.row(e.order[best])[k])) best = m;
            std::swap(e.order[k], e.order[best]);
            if (!(std::fabs(e.row(e.order[k])[k]) >= 1.0e-37)) return k + 1;
            Block_Step(e.a, e.stride, e.n, e.order[k], k, k0, k1, e.b);
        }
    } else {
        for (int s0 = k0; s0 < k1; s0 += Inner_Columns)
            if (const int bad =
                    eliminate(e, s0, std::min(k1, s0 + Inner_Columns), k0, k1, level + 1))
                return bad;
    }
    delayed_update(e, k0, k1, lo, hi, level);
    return 0;
}

// The tiles of the copies between a's columns and the rows of the work matrix, which keep both
// in the cache.
constexpr int Copy_Tile = 16;
}  // namespace

int Invert_Normal_Matrix(quarnel::Array<float, 2>& a, quarnel::Array<float, 1>& b, int n,
                         float& condition) {
    condition = 0.0f;
    if (n < 1) return 0;
    if (n == 1) {
        if (!(std::fabs(a(1, 1)) >= 1.0e-37f)) return 1;
        a(1, 1) = 1.0f / a(1, 1);
        b(1) *= a(1, 1);
        condition = 1.0f;
        return 0;
    }
    // Row-major double copy; kept between calls, the size of a job does not change in a run.
    static std::vector<double> A, B, S, D;
    static std::vector<int> P;
    const std::size_t nn = static_cast<std::size_t>(n);
    A.resize(nn * nn);
    B.resize(nn);
    S.resize(nn);
    D.resize(nn);
    P.resize(nn);
    auto row = [&](int i) { return A.data() + static_cast<std::size_t>(i) * nn; };
    // a is stored by columns, `ld` apart.
    const float* a11 = &a(1, 1);
    const std::size_t ld = static_cast<std::size_t>(a.rows());
    for (int j0 = 0; j0 < n; j0 += Copy_Tile)
        for (int i0 = 0; i0 < n; i0 += Copy_Tile)
            for (int j = j0; j < std::min(n, j0 + Copy_Tile); ++j)
                for (int i = i0; i < std::min(n, i0 + Copy_Tile); ++i)
                    row(i)[j] = a11[static_cast<std::size_t>(j) * ld + static_cast<std::size_t>(i)];
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        double* r = row(i);
        double largest = 0.0, row_sum = 0.0;
        Row_Extent(r, n, largest, row_sum);
        norm = std::max(norm, row_sum);
        // A zero row cannot be scaled; its zero pivot is found below.
        S[i] = largest > 0.0 ? largest : 1.0;
        B[i] = b(i + 1) / S[i];
        std::fill(D.begin(), D.end(), S[i]);
        Divide(r, D.data(), n);
        P[i] = i;
    }
    // Gauss-Jordan elimination in place by blocks of columns; it is the elimination step by
    // step to rounding.
    static Elimination e;
    e.a = A.data(), e.stride = nn, e.n = n, e.b = B.data(), e.order = P.data();
    for (int k0 = 0; k0 < n; k0 += Outer_Columns)
        if (const int bad = eliminate(e, k0, std::min(n, k0 + Outer_Columns), 0, n, 0)) return bad;
    // The rows were permuted by P and scaled by S: the inverse's (k, P(d)) element is
    // A(P(k), d) / S(P(d)), and the shift of parameter k is B(P(k)).
    for (int k = 0; k < n; ++k) b(k + 1) = static_cast<float>(B[P[k]]);
    for (int d = 0; d < n; ++d) D[d] = S[P[d]];
    for (int k = 0; k < n; ++k) Divide(row(k), D.data(), n);
    float* out = &a(1, 1);
    for (int d0 = 0; d0 < n; d0 += Copy_Tile)
        for (int k0 = 0; k0 < n; k0 += Copy_Tile)
            for (int d = d0; d < std::min(n, d0 + Copy_Tile); ++d) {
                float* column = out + static_cast<std::size_t>(P[d]) * ld;
                for (int k = k0; k < std::min(n, k0 + Copy_Tile); ++k)
                    column[k] = static_cast<float>(row(P[k])[d]);
            }
    double column_norm = 0.0;
    for (int j = 0; j < n; ++j)
        column_norm =
            std::max(column_norm, Absolute_Sum(out + static_cast<std::size_t>(j) * ld, n));
    condition = static_cast<float>(norm * column_norm);
    return 0;
}

namespace {

// The upper Cholesky factor R (R^T R = a) of a, by columns as the library keeps its factors;
// false when a is not positive definite.
bool cholesky(const std::vector<double>& a, int n, quarnel::Array<double, 2>& r) {
    const auto nn = static_cast<std::size_t>(n);
    r = quarnel::Array<double, 2>(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= j; ++i) {
            double sum = a[static_cast<std::size_t>(j - 1) * nn + static_cast<std::size_t>(i - 1)];
            for (int k = 1; k < i; ++k) sum -= r(k, i) * r(k, j);
            if (i == j) {
                if (!(sum > 0.0)) return false;
                r(j, j) = std::sqrt(sum);
            } else {
                r(i, j) = sum / r(i, i);
            }
        }
    return true;
}

}  // namespace

bool Trust_Region_Step(const std::vector<float>& normal, const std::vector<float>& g,
                       const std::vector<double>& d, int n, double radius, double& lambda,
                       std::vector<double>& s) {
    const std::size_t nn = static_cast<std::size_t>(std::max(n, 0));
    s.assign(nn, 0.0);
    if (n < 1) {
        lambda = 0.0;
        return true;
    }
    for (std::size_t j = 0; j < nn; ++j)
        if (!(d[j] > 0.0) || !(normal[j * nn + j] > 0.0)) return false;
    // The normal matrix N = J^T J is R^T R for the R of J = Q R, and the step's equations
    // (N + lambda D^2) s = g are those of the least-squares problem of R with Q^T f = R^-T g: the
    // library's iteration (MINPACK's lmpar) solves them from R. A matrix that the rounding of its
    // sums left a little indefinite is factored with its diagonal raised by the least part that
    // makes it definite; where Gauss-Newton's step is asked for, it has none.
    std::vector<double> a(normal.begin(), normal.begin() + static_cast<std::ptrdiff_t>(nn * nn));
    quarnel::Array<double, 2> r;
    for (double shift = 1.0e-12; !cholesky(a, n, r); shift *= 10.0) {
        if (!(radius > 0.0) || shift > 1.0e-3) return false;
        for (std::size_t j = 0; j < nn; ++j)
            a[j * nn + j] = static_cast<double>(normal[j * nn + j]) * (1.0 + shift);
    }
    quarnel::Array<double, 1> qtb(n), diag(n), x(n), sdiag(n);
    quarnel::Array<int, 1> ipvt(n);
    for (int j = 1; j <= n; ++j) {
        double sum = g[static_cast<std::size_t>(j - 1)];
        for (int k = 1; k < j; ++k) sum -= r(k, j) * qtb(k);
        qtb(j) = sum / r(j, j);
        diag(j) = d[static_cast<std::size_t>(j - 1)];
        ipvt(j) = j;
    }
    // No radius: Gauss-Newton's step, as the iteration gives it within an unbounded one.
    const double delta = radius > 0.0 ? radius : std::numeric_limits<double>::infinity();
    double par = std::max(lambda, 0.0);
    quarnel::Lmpar(n, r, ipvt, diag, qtb, delta, par, x, sdiag);
    for (int j = 1; j <= n; ++j) {
        if (!std::isfinite(x(j))) return false;
        s[static_cast<std::size_t>(j - 1)] = x(j);
    }
    lambda = par;
    return true;
}

void Damp_Oscillating_Shifts(quarnel::Array<float, 1>& vx, quarnel::Array<float, 1>& previous,
                             int n) {
    for (int j = 1; j <= n; ++j) {
        // A previous shift of zero (the first cycle, or a parameter that has not moved) has no
        // direction to oscillate about: counting it as positive would halve every falling
        // parameter's shift in every cycle, for as long as its shifts stay negative.
        const bool same_sign = (vx(j) >= 0.0f) == (previous(j) >= 0.0f);
        if (same_sign || previous(j) == 0.0f || std::fabs(vx(j)) < 0.75f * std::fabs(previous(j)))
            previous(j) = vx(j);
        else
            vx(j) *= 0.5f;
    }
}

Shift_Ratio Largest_Shift_Ratio(const quarnel::Array<float, 2>& a,
                                const quarnel::Array<float, 1>& vx, int n, float eps) {
    Shift_Ratio best;
    float largest = -1.0f;
    for (int j = 1; j <= n; ++j) {
        const float r = vx(j) / std::max(eps * std::sqrt(std::fabs(a(j, j))), 1.0e-7f);
        // A shift that is no number passes no test: it is the largest, and the first one named.
        if (std::isnan(r)) return {j, r};
        if (std::fabs(r) > largest) {
            largest = std::fabs(r);
            best = {j, r};
        }
    }
    return best;
}

}  // namespace engine
