#include "engine/sums/profile_fast_derivs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/profile_work_block.h"
#include "engine/storage/data_model.h"
#include "engine/sums/profile_common.h"
#include "numerics/vector_lanes.h"
#include "numerics/vector_path.h"

namespace engine {

namespace fast_path {

namespace {

Slot_Store<Slot_Terms, Term, Max_Term_Entries> Store;
std::vector<Point_Column> Point_Columns;
std::vector<float> Point_Spread_Sums;
std::vector<float> Column_Store;

// Sizes the column ring for the slots and `refined` parameters; the columns are 0 after a change.
void size_columns(int refined) {
    const int slots = std::max(Dimensions.MaxOVERL, 1);
    const std::ptrdiff_t ld = (std::max(refined, 1) + 15) / 16 * 16;
    if (Columns.base != nullptr && Columns.ld == ld && Columns.slots == slots) return;
    constexpr std::size_t align = 16;  // floats in 64 bytes
    Column_Store.assign(static_cast<std::size_t>(slots * ld) + align, 0.0f);
    const auto at = reinterpret_cast<std::uintptr_t>(Column_Store.data());
    const std::size_t skip = (align - (at / sizeof(float)) % align) % align;
    Columns = {Column_Store.data() + skip, ld, slots};
}

// The kernels below work in eight lanes, built for the plain instruction set and, on x86-64,
// for AVX2 with FMA (the fused products round once, so the two agree to rounding, not bit for
// bit). The kernels that carry most of a cycle (the column sums of a point and the normal matrix)
// have a form in sixteen lanes besides, for AVX-512: each element sums the same products in the
// same order in either form. The variant of the path in use is taken at each call.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MARLINDE_PATHS 1
#define MARLINDE_AVX2 __attribute__((target("arch=x86-64-v3")))
#define MARLINDE_AVX512 __attribute__((target("arch=x86-64-v4")))
#endif

using quarnel::lanes::Float16;
using quarnel::lanes::Int16;
using quarnel::lanes::load_lanes;
using quarnel::lanes::store_lanes;

template <class F>
constexpr int Lanes = quarnel::lanes::Lanes<F>::Count;

// The points held back for RJAC: their weighted derivatives and their derivatives, Held_Points
// rows of `stride` values each. They are added in groups of Held_Group, as many as are held: the
// triangle comes into the first-level cache once for all of them (the point loop between two
// flushes pushes it out).
constexpr int Held_Group = 8;
constexpr int Held_Points = 4 * Held_Group;
struct Held_Block {
    int count = 0, refined = 0, stride = 0;
    std::vector<float> wd, d;
};
Held_Block Held;
int Hold_Depth = 0;

// RJAC(r, c) += sum over the held points of wd(c) d(r), r <= c, a block of rows (as many as F
// has lanes) at a time: the derivatives of a group of eight points for the block stay in
// registers while it runs along its columns, so that each product takes one load (its weighted
// derivative) and each element of the triangle is loaded and stored once for the group (the rows
// of points not held are 0). The groups follow each other on the same block of rows, so that its
// columns stay in the first-level cache. The columns that cross the diagonal are formed in full
// and only the rows on or above it stored, where the block lies within the matrix (`size`
// elements).
template <class F>
[[gnu::always_inline]] inline void add_held_lanes(float* __restrict rjac, std::ptrdiff_t ld,
                                                  std::ptrdiff_t size, const Held_Block& h) {
    static_assert(Held_Group == 8);
    constexpr int L = Lanes<F>;
    using I = std::conditional_t<L == 8, quarnel::lanes::Int8, Int16>;
    const int n = h.refined;
    const std::ptrdiff_t s = h.stride;
    const int groups = (h.count + Held_Group - 1) / Held_Group;
    I iota{};
    for (int k = 0; k < L; ++k) iota[k] = k;
    for (int r = 0; r < n; r += L) {
        const int crossing = std::min(r + L - 1, n);
        for (int g = 0; g < groups; ++g) {
            const std::ptrdiff_t first = g * Held_Group * s;
            const float* __restrict w0 = h.wd.data() + first;
            const float* __restrict w1 = w0 + s, * __restrict w2 = w1 + s, * __restrict w3 = w2 + s, * __restrict w4 = w3 + s, * __restrict w5 = w4 + s, * __restrict w6 = w5 + s, * __restrict w7 = w6 + s;
            const float* d = h.d.data() + first + r;
            const F d0 = load_lanes<F>(d), d1 = load_lanes<F>(d + s), d2 = load_lanes<F>(d + 2 * s),
                    d3 = load_lanes<F>(d + 3 * s), d4 = load_lanes<F>(d + 4 * s),
                    d5 = load_lanes<F>(d + 5 * s), d6 = load_lanes<F>(d + 6 * s),
                    d7 = load_lanes<F>(d + 7 * s);
            int c = r;
            for (; c < crossing; ++c) {
                float* col = rjac + c * ld + r;
                const F add = ((w0[c] * d0 + w1[c] * d1) + (w2[c] * d2 + w3[c] * d3)) +
                              ((w4[c] * d4 + w5[c] * d5) + (w6[c] * d6 + w7[c] * d7));
                if (c * ld + r + L <= size) {
                    const F old = load_lanes<F>(col);
                    I keep, put;
                    const F sum = old + add;
                    std::memcpy(&keep.v, &old.v, sizeof keep.v);
                    std::memcpy(&put.v, &sum.v, sizeof put.v);
                    const I mask = (iota + r) <= c;
                    const I bits = (mask & put) | (~mask & keep);
                    F out;
                    std::memcpy(&out.v, &bits.v, sizeof out.v);
                    store_lanes(col, out);
                    continue;
                }
                for (int k = 0; k <= c - r; ++k) col[k] += add[k];
            }
            for (; c < n; ++c) {
                float* col = rjac + c * ld + r;
                store_lanes(col, load_lanes<F>(col) +
                                     (((w0[c] * d0 + w1[c] * d1) + (w2[c] * d2 + w3[c] * d3)) +
                                      ((w4[c] * d4 + w5[c] * d5) + (w6[c] * d6 + w7[c] * d7))));
            }
        }
    }
}

void add_held_8(float* __restrict rjac, std::ptrdiff_t ld, std::ptrdiff_t size,
                const Held_Block& h) {
    add_held_lanes<quarnel::lanes::Float8>(rjac, ld, size, h);
}

#ifdef MARLINDE_PATHS
MARLINDE_AVX2 void add_held_8_avx2(float* __restrict rjac, std::ptrdiff_t ld, std::ptrdiff_t size,
                                   const Held_Block& h) {
    add_held_lanes<quarnel::lanes::Float8>(rjac, ld, size, h);
}

MARLINDE_AVX512 void add_held_16(float* __restrict rjac, std::ptrdiff_t ld, std::ptrdiff_t size,
                                 const Held_Block& h) {
    add_held_lanes<Float16>(rjac, ld, size, h);
}
#endif

void add_held(float* rjac, std::ptrdiff_t ld, std::ptrdiff_t size, const Held_Block& h) {
#ifdef MARLINDE_PATHS
    quarnel::detail::Variant_In_Use(add_held_8, add_held_8_avx2, add_held_16)(rjac, ld, size, h);
#else
    add_held_8(rjac, ld, size, h);
#endif
}

// y[0 .. n) += the sum over the columns of q times the column, V vectors of each column at a time
// so that the V sums do not wait for each other; each element sums the columns in their order.
template <class F, int V>
[[gnu::always_inline]] inline void sum_column_block(float* __restrict y,
                                                    const Point_Column* __restrict c, int count,
                                                    int k0) {
    constexpr int L = Lanes<F>;
    F a[V] = {};
    for (int j = 0; j < count; ++j) {
        const float* x = c[j].column + k0;
        const float q = c[j].q;
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) a[v] += q * load_lanes<F>(x + L * v);
    }
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v) store_lanes(y + k0 + L * v, load_lanes<F>(y + k0 + L * v) + a[v]);
}

// The same for `count` columns `ld` apart from `col` with their own q.
template <class F, int V>
[[gnu::always_inline]] inline void sum_strided_block(float* __restrict y, const float* col,
                                                     std::ptrdiff_t ld, const float* __restrict q,
                                                     int count, int k0) {
    constexpr int L = Lanes<F>;
    F a[V] = {};
    for (int j = 0; j < count; ++j) {
        const float* x = col + j * ld + k0;
        const float qj = q[j];
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) a[v] += qj * load_lanes<F>(x + L * v);
    }
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v) store_lanes(y + k0 + L * v, load_lanes<F>(y + k0 + L * v) + a[v]);
}

template <class F>
[[gnu::always_inline]] inline void sum_strided_lanes(float* __restrict y, const float* col,
                                                     std::ptrdiff_t ld, const float* __restrict q,
                                                     int count, int n) {
    using quarnel::lanes::Float8;
    constexpr int L = Lanes<F>;
    int k0 = 0;
    for (; k0 + 80 <= n; k0 += 80) sum_strided_block<F, 80 / L>(y, col, ld, q, count, k0);
    for (; k0 + 32 <= n; k0 += 32) sum_strided_block<F, 32 / L>(y, col, ld, q, count, k0);
    for (; k0 + 8 <= n; k0 += 8) sum_strided_block<Float8, 1>(y, col, ld, q, count, k0);
    for (; k0 < n; ++k0) {
        float a = 0.0f;
        for (int j = 0; j < count; ++j) a += q[j] * col[j * ld + k0];
        y[k0] += a;
    }
}

template <class F>
[[gnu::always_inline]] inline void sum_columns_lanes(float* __restrict y,
                                                     const Point_Column* __restrict c, int count,
                                                     int n) {
    using quarnel::lanes::Float8;
    constexpr int L = Lanes<F>;
    int k0 = 0;
    for (; k0 + 80 <= n; k0 += 80) sum_column_block<F, 80 / L>(y, c, count, k0);
    for (; k0 + 32 <= n; k0 += 32) sum_column_block<F, 32 / L>(y, c, count, k0);
    for (; k0 + 8 <= n; k0 += 8) sum_column_block<Float8, 1>(y, c, count, k0);
    for (; k0 < n; ++k0) {
        float a = 0.0f;
        for (int j = 0; j < count; ++j) a += c[j].q * c[j].column[k0];
        y[k0] += a;
    }
}

// The variants of the two column sums by path.
#define MARLINDE_COLUMN_SUMS(ATTR, NAME, F)                                                        \
    ATTR void sum_strided_##NAME(float* __restrict y, const float* col, std::ptrdiff_t ld,         \
                                 const float* __restrict q, int count, int n) {                    \
        sum_strided_lanes<F>(y, col, ld, q, count, n);                                             \
    }                                                                                              \
    ATTR void sum_columns_##NAME(float* __restrict y, const Point_Column* __restrict c, int count, \
                                 int n) {                                                          \
        sum_columns_lanes<F>(y, c, count, n);                                                      \
    }

MARLINDE_COLUMN_SUMS(, 8, quarnel::lanes::Float8)
#ifdef MARLINDE_PATHS
MARLINDE_COLUMN_SUMS(MARLINDE_AVX2, 8_avx2, quarnel::lanes::Float8)
MARLINDE_COLUMN_SUMS(MARLINDE_AVX512, 16, Float16)
#endif
#undef MARLINDE_COLUMN_SUMS

void sum_strided(float* y, const float* col, std::ptrdiff_t ld, const float* q, int count, int n) {
#ifdef MARLINDE_PATHS
    quarnel::detail::Variant_In_Use(sum_strided_8, sum_strided_8_avx2, sum_strided_16)(y, col, ld,
                                                                                       q, count, n);
#else
    sum_strided_8(y, col, ld, q, count, n);
#endif
}

void sum_columns(float* y, const Point_Column* c, int count, int n) {
#ifdef MARLINDE_PATHS
    quarnel::detail::Variant_In_Use(sum_columns_8, sum_columns_8_avx2, sum_columns_16)(y, c, count,
                                                                                       n);
#else
    sum_columns_8(y, c, count, n);
#endif
}

// y[0 .. n) += the sum of the Point_Spread rows, which are cleared (the rows are `stride` long,
// a multiple of eight).
[[gnu::always_inline]] inline void merge_spread_lanes(float* __restrict y, float* __restrict spread,
                                                      int stride, int n) {
    using namespace quarnel::lanes;
    static_assert(Point_Spread == 4);
    float *s0 = spread, *s1 = s0 + stride, *s2 = s1 + stride, *s3 = s2 + stride;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        store(y + k, load(y + k) + ((load(s0 + k) + load(s1 + k)) + (load(s2 + k) + load(s3 + k))));
    }
    for (; k < n; ++k) y[k] += (s0[k] + s1[k]) + (s2[k] + s3[k]);
    std::fill(spread, spread + Point_Spread * stride, 0.0f);
}

void merge_spread_plain(float* __restrict y, float* __restrict spread, int stride, int n) {
    merge_spread_lanes(y, spread, stride, n);
}

#ifdef MARLINDE_PATHS
// Eight lanes on AVX-512 too.
MARLINDE_AVX2 void merge_spread_avx2(float* __restrict y, float* __restrict spread, int stride,
                                     int n) {
    merge_spread_lanes(y, spread, stride, n);
}
#endif

void merge_spread(float* y, float* spread, int stride, int n) {
#ifdef MARLINDE_PATHS
    quarnel::detail::Variant_In_Use(merge_spread_plain, merge_spread_avx2, merge_spread_avx2)(
        y, spread, stride, n);
#else
    merge_spread_plain(y, spread, stride, n);
#endif
}

}  // namespace

void Flush_Normal_Equations() {
    Held_Block& h = Held;
    if (h.count == 0) return;
    // The rows of the last group's points not held take no part.
    const std::ptrdiff_t held = static_cast<std::ptrdiff_t>(h.count) * h.stride;
    const std::ptrdiff_t group =
        static_cast<std::ptrdiff_t>((h.count + Held_Group - 1) / Held_Group) * Held_Group *
        h.stride;
    std::fill(h.wd.begin() + held, h.wd.begin() + group, 0.0f);
    std::fill(h.d.begin() + held, h.d.begin() + group, 0.0f);
    auto& rjac = Parameter_Arrays.RJAC;
    if (h.refined <= rjac.extent(1) && h.refined <= rjac.extent(2))
        add_held(rjac.data(), rjac.extent(1), rjac.size(), h);
    h.count = 0;
}

void Add_Normal_Equations(const float* d, float w, float e, int refined) {
    auto& pa = Parameter_Arrays;
    if (refined <= 0) return;
    Held_Block& h = Held;
    if (h.count > 0 && h.refined != refined) Flush_Normal_Equations();
    if (h.stride < refined) {
        Flush_Normal_Equations();
        h.stride = (refined + 15) / 16 * 16;  // whole blocks of rows in either form
        h.wd.assign(static_cast<std::size_t>(h.stride) * Held_Points, 0.0f);
        h.d.assign(h.wd.size(), 0.0f);
    }
    h.refined = refined;
    float* vx = pa.VX.data();
    float* wd = h.wd.data() + h.count * h.stride;
    float* dd = h.d.data() + h.count * h.stride;
    using namespace quarnel::lanes;
    int k = 0;
    for (; k + 8 <= refined; k += 8) {
        const Float8 dk = load(d + k), wk = w * dk;
        store(wd + k, wk);
        store(dd + k, dk);
        store(vx + k, load(vx + k) + e * wk);
    }
    for (; k < refined; ++k) {
        wd[k] = w * d[k];
        dd[k] = d[k];
        vx[k] += e * wd[k];
    }
    if (++h.count == Held_Points || Hold_Depth == 0) Flush_Normal_Equations();
}

Normal_Equations_Hold::Normal_Equations_Hold() {
    ++Hold_Depth;
}

Normal_Equations_Hold::~Normal_Equations_Hold() {
    if (--Hold_Depth == 0) Flush_Normal_Equations();
}

Slot_Terms& Resize_Fast_Slots(int s) {
    Store.fit();
    Fast_Slot_Data = Store.terms_data();
    Fast_Entry_Data = Store.entries_data();
    Fast_Slot_Count = Store.size();
    return Store.terms(s);
}

void Begin_Point(int refined) {
    Fast_Slot(0);
    size_columns(refined);
    const std::size_t slots = static_cast<std::size_t>(Fast_Slot_Count);
    if (Point_Columns.size() != slots) Point_Columns.assign(slots, {});
    const int stride = (std::max(refined, 1) + 7) / 8 * 8;
    if (stride > Point.stride) {
        Point_Spread_Sums.assign(static_cast<std::size_t>(stride) * Point_Spread, 0.0f);
        Point.stride = stride;
    }
    Point.column = Point_Columns.data();
    Point.capacity = static_cast<int>(slots);
    Point.spread = Point_Spread_Sums.data();
    Point.columns = 0;
    if (Point.entries) std::fill(Point_Spread_Sums.begin(), Point_Spread_Sums.end(), 0.0f);
    Point.entries = false;
}

Slot_Terms& Begin_Slot(int slot) {
    Slot_Terms& st = profile::Open_Peak_Slot(Fast_Slot(slot));
    st.list = 0;
    return st;
}

void Add_Slot_Term(Slot_Terms& st, Slot_Parameter p, float coeff, Term term, int refined) {
    Store.add(st, p.number, p.multiplier * coeff, term, refined);
}

void Add_Bragg_Term(Slot_Terms& st, Slot_Parameter p, float coeff, Term term, float ln_LP,
                    int refined) {
    const float c = p.multiplier * coeff;
    Store.add(st, p.number, c, term, refined);
    const float share = term == Term::Cell ? 0.5f : 1.0f;
    Store.add(st, p.number, share * ln_LP * c, Term::Unit, refined);
}

namespace {

// The distinct entry lists of the reflections so far (their parameters and classes).
// When the table is full it starts again under a new generation, which the numbers carry: a
// slot numbered in an earlier generation finds no list.
constexpr int Max_Entry_Lists = 64;
std::vector<std::vector<Term_Entry>> Entry_Lists;
int Last_List = 0;  // index + 1 in the table, 0 for none
int Generation = 0;

int number_of(int index) {
    return Generation * Max_Entry_Lists + index + 1;
}

bool same_list(const std::vector<Term_Entry>& list, const Term_Entry* e, int count) {
    if (static_cast<int>(list.size()) != count) return false;
    for (int k = 0; k < count; ++k)
        if (list[static_cast<std::size_t>(k)].number != e[k].number ||
            list[static_cast<std::size_t>(k)].sens != e[k].sens)
            return false;
    return true;
}

// The number of the slot's list.
int list_number(const Slot_Terms& st, const Slot_Entries& en) {
    const Term_Entry* e = en.entry.data();
    const int count = st.entries;
    if (Last_List > 0 && same_list(Entry_Lists[static_cast<std::size_t>(Last_List - 1)], e, count))
        return number_of(Last_List - 1);
    for (std::size_t i = 0; i < Entry_Lists.size(); ++i) {
        if (!same_list(Entry_Lists[i], e, count)) continue;
        Last_List = static_cast<int>(i) + 1;
        return number_of(Last_List - 1);
    }
    if (static_cast<int>(Entry_Lists.size()) >= Max_Entry_Lists) {
        Entry_Lists.clear();
        ++Generation;
    }
    Entry_Lists.emplace_back(e, e + count);
    Last_List = static_cast<int>(Entry_Lists.size());
    return number_of(Last_List - 1);
}

}  // namespace

void Store_Slot_Terms(int slot, int refined) {
    const float* d = Parameter_Arrays.DERIV.data();
    std::copy(d, d + refined, &Overlap_Arrays.DERSTO(1, slot));
    size_columns(refined);
    if (slot >= 1 && slot <= Columns.slots)
        std::copy(d, d + refined, Columns.base + (slot - 1) * Columns.ld);
    Slot_Terms& st = Fast_Slot_Data[slot];
    st.list = list_number(st, Fast_Entry_Data[slot]);
}

Entry_List Slot_Entry_List(int list) {
    const int index = (list - 1) % Max_Entry_Lists;
    if (list < 1 || (list - 1) / Max_Entry_Lists != Generation ||
        index >= static_cast<int>(Entry_Lists.size()))
        return {-1, nullptr};
    const auto& l = Entry_Lists[static_cast<std::size_t>(index)];
    return {static_cast<int>(l.size()), l.data()};
}

Asym_Factor Calc_Asym_Factor(const Slot_Terms& st, float z) {
    Asym_Factor a;
    const float e = quarnel::lanes::exp_minus(z * z);
    a.Fa = 2.0f * z * e;
    a.Fb = a.Fa * (4.0f * z * z - 3.0f);
    const float dFa = 2.0f * e * (1.0f - 2.0f * z * z);
    const float dFb = dFa * (4.0f * z * z - 3.0f) + a.Fa * 8.0f * z;
    a.A = 1.0f - (st.b_a * a.Fa + st.b_b * a.Fb);
    a.dsum_dz = st.b_a * dFa + st.b_b * dFb;
    if (!(a.A > 0.0f)) {
        a.A = 1.0e-4f;
        a.held = true;
        a.dsum_dz = 0.0f;
    }
    return a;
}

void Add_Ring_Columns(int slot, const float* q, int count, int refined) {
    const int ring = Columns.slots;
    if (count <= 0 || slot < 1 || slot > ring || count > ring || refined > Columns.ld) return;
    float* D = Parameter_Arrays.DERIV.data();
    const std::ptrdiff_t ld = Columns.ld;
    const int before_wrap = std::min(count, ring - slot + 1);
    sum_strided(D, Slot_Column(slot), ld, q, before_wrap, refined);
    if (count > before_wrap)
        sum_strided(D, Slot_Column(1), ld, q + before_wrap, count - before_wrap, refined);
}

void Add_Point_Columns(int refined) {
    float* D = Parameter_Arrays.DERIV.data();
    if (Point.columns > 0) sum_columns(D, Point.column, Point.columns, refined);
    Point.columns = 0;
    if (!Point.entries) return;
    merge_spread(D, Point.spread, Point.stride, refined);
    Point.entries = false;
}

}  // namespace fast_path

namespace {

using namespace fast_path;

// The relative derivatives of a reflection's contribution at the point: by its width, its
// position, its mixing and the two axial-divergence arguments.
struct Relative {
    float H = 0.0f, x0 = 0.0f, eta = 0.0f, S = 0.0f, D = 0.0f;
};

// The Berar-Baldinozzi factor's own share, through z = Delta / H.
void add_asymmetry(const Slot_Terms& st, const Asym_Factor& as, Relative& r) {
    if (!st.inside || as.held) return;
    const float k = as.dsum_dz / (as.A * st.H);
    r.x0 += k;
    r.H += k * Profile_Work.Delta / st.H;
}

Relative axial_relative(float P) {
    const auto& w = Profile_Work;
    return {w.dP_dH / P, w.dP_dx0 / P, w.dP_deta / P, w.dP_dasym1 / P, w.dP_dasym2 / P};
}

// Every class but those of the widths; theta is the relative derivative through the widths'
// dependence on the Bragg angle, per degree of P.
void common_factors(const Slot_Terms& st, const Relative& r, const Asym_Factor& as, float theta,
                    Term_Factors& f) {
    const auto at = [&f](Term t) -> float& { return f[static_cast<std::size_t>(t)]; };
    const bool moving = st.inside && !as.held;
    at(Term::Unit) = 1.0f;
    at(Term::Position) = r.x0;
    at(Term::Bragg) = r.x0 * st.dT_dP;
    if (moving) theta -= (st.db_a_dP * as.Fa + st.db_b_dP * as.Fb) / as.A;
    theta += r.S * st.da1_dP + r.D * st.da2_dP;
    at(Term::Bragg_Theta) = at(Term::Bragg) + theta;
    at(Term::Cell) = 0.5f * at(Term::Bragg_Theta);
    at(Term::Asym_A) = moving ? as.Fa / as.A : 0.0f;
    at(Term::Asym_B) = moving ? as.Fb / as.A : 0.0f;
    at(Term::Axial_S) = r.S;
    at(Term::Axial_D) = r.D;
    at(Term::Mixing) = r.eta;
}

}  // namespace

void Calc_Peak_Width_Derivs(int /*pat*/, int /*refl*/, int slot, float c, float P,
                            const Asym_Factor& as) {
    if (!(P * as.A > 1.0e-10f)) return;
    const Slot_Terms& st = Fast_Slot(slot);
    Relative r = axial_relative(P);
    add_asymmetry(st, as, r);
    // The mixing follows the widths: eta(HL / H).
    const float g =
        st.hg_fixed || !(st.HG > 0.0f) ? 0.0f : (r.H * st.dH_dHG + r.eta * st.deta_dHG) / st.HG;
    const float l = st.hl_fixed ? 0.0f : r.H * st.dH_dHL + r.eta * st.deta_dHL;
    Term_Factors f{};
    common_factors(st, r, as, 0.5f * g * st.dHG2_dP + l * st.dHL_dP, f);
    const auto at = [&f](Term t) -> float& { return f[static_cast<std::size_t>(t)]; };
    const float xi = st.xi;
    at(Term::Width_Sq) = 0.5f * g;
    at(Term::Lorentz) = l;
    at(Term::Lorentz_X) = l * st.tan_t;
    at(Term::Strain) =
        (st.sqrt_S > 0.0f ? xi * l / st.sqrt_S : 0.0f) + (1.0f - xi) * (1.0f - xi) * st.tan_t * g;
    at(Term::LorStr) = l + (xi - 1.0f) * st.sqrt_S * st.tan_t * g;
    Add_Slot_Derivatives(slot, c, f, profile::Refined_Count());
}

void Assign_Profile_Param_Derivs(int /*pat*/, int /*refl*/, int slot, float c, float P,
                                 const Asym_Factor& as) {
    if (!(P * as.A > 1.0e-10f)) return;
    const Slot_Terms& st = Fast_Slot(slot);
    Relative r = axial_relative(P);
    add_asymmetry(st, as, r);
    const float width = st.hg_fixed || !(st.HG > 0.0f) ? 0.0f : r.H / (2.0f * st.HG);
    Term_Factors f{};
    common_factors(st, r, as, width * st.dHG2_dP, f);
    f[static_cast<std::size_t>(Term(Term::Width_Sq))] = width;
    Add_Slot_Derivatives(slot, c, f, profile::Refined_Count());
}

}  // namespace engine
