#include "numerics/fft_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "numerics/math_linalg.h"

namespace quarnel::detail {

namespace {

using cf = std::complex<float>;

constexpr double Two_Pi = 6.283185307179586476925;

// Odd factors above this go through Bluestein's transform: the butterfly of a factor p costs
// about p / 2 complex products per point.
constexpr int Largest_Butterfly = 64;
constexpr int Max_Lanes = 16;
// A line at least this long, with fewer lines than lanes, is split into a matrix.
constexpr int Split_Length = 128;

// ---------------------------------------------------------------------------------------------
// Plans: factor lists and rotation factors, independent of the vector width.

// One self-sorting pass: radix p over sub-transforms of length L = p m, s of them side by side.
struct Pass {
    int radix = 0, m = 0, s = 0;
    std::size_t tw = 0;     // cos, sin of sign 2 pi q t / L for q < m and t = 1 .. p - 1
    std::size_t roots = 0;  // cos, sin of sign 2 pi k / p for k < p (general odd radices)
};

struct Line_Plan {
    int n = 0, sign = 0;
    std::vector<Pass> passes;
    std::vector<float> tables;
};

// Radix 8 as far as the powers of two allow, then one 4 or 2, then the odd primes.
std::vector<int> radices(int n) {
    std::vector<int> r;
    int twos = 0;
    while (n % 2 == 0) {
        n /= 2;
        ++twos;
    }
    for (; twos >= 3; twos -= 3) r.push_back(8);
    if (twos == 2) r.push_back(4);
    if (twos == 1) r.push_back(2);
    for (int p = 3; n > 1; p += 2) {
        if (static_cast<long long>(p) * p > n) {
            r.push_back(n);
            break;
        }
        while (n % p == 0) {
            r.push_back(p);
            n /= p;
        }
    }
    return r;
}

int largest_factor(int n) {
    const std::vector<int> r = radices(n);
    return r.empty() ? 1 : *std::max_element(r.begin(), r.end());
}

// exp(sign 2 pi i k / len) as (cos, sin), the angle reduced exactly first.
void push_root(std::vector<float>& t, long long k, long long len, int sign) {
    const double a = sign * Two_Pi * static_cast<double>(k % len) / static_cast<double>(len);
    t.push_back(static_cast<float>(std::cos(a)));
    t.push_back(static_cast<float>(std::sin(a)));
}

void build_line_plan(int n, int sign, Line_Plan& p) {
    p.n = n;
    p.sign = sign;
    int len = n, s = 1;
    for (int radix : radices(n)) {
        Pass ps;
        ps.radix = radix;
        ps.m = len / radix;
        ps.s = s;
        ps.tw = p.tables.size();
        for (int q = 0; q < ps.m; ++q)
            for (int t = 1; t < radix; ++t)
                push_root(p.tables, static_cast<long long>(q) * t, len, sign);
        ps.roots = p.tables.size();
        if (radix > 5 && radix != 8)
            for (int k = 0; k < radix; ++k) push_root(p.tables, k, radix, sign);
        p.passes.push_back(ps);
        len /= radix;
        s *= radix;
    }
}

// A line of n = n1 n2 points as n1 rows of n2: transforms of the n2 columns (n1 points), the
// rotation exp(sign 2 pi i j2 k1 / n), then transforms of the n1 rows (n2 points). The
// rotations are stored for the column groups as the lanes take them: for group g and each k1,
// the cosines of its lanes, then the sines.
struct Split_Plan {
    int n = 0, sign = 0, lanes = 0, n1 = 0, n2 = 0;
    std::vector<float> rot;
};

// Work of a group in lanes is about n log n, with groups filled up to whole lanes.
double lane_cost(int lines, int n, int lanes) {
    const int groups = (lines + lanes - 1) / lanes;
    return static_cast<double>(groups) * lanes * n * std::log2(static_cast<double>(n) + 1.0);
}

void build_split_plan(int n, int sign, int lanes, Split_Plan& p) {
    p.n = n;
    p.sign = sign;
    p.lanes = lanes;
    double best = 0.0;
    for (int n2 = 2; n2 < n; ++n2) {
        if (n % n2 != 0) continue;
        const int n1 = n / n2;
        const double cost = lane_cost(n2, n1, lanes) + lane_cost(n1, n2, lanes);
        if (p.n2 == 0 || cost < best) {
            best = cost;
            p.n1 = n1;
            p.n2 = n2;
        }
    }
    const int groups = (p.n2 + lanes - 1) / lanes;
    p.rot.resize(static_cast<std::size_t>(groups) * p.n1 * 2 * lanes);
    float* r = p.rot.data();
    for (int g = 0; g < groups; ++g)
        for (int k1 = 0; k1 < p.n1; ++k1, r += 2 * lanes)
            for (int l = 0; l < lanes; ++l) {
                const int j2 = std::min(g * lanes + l, p.n2 - 1);
                const double a =
                    sign * Two_Pi * static_cast<double>((static_cast<long long>(j2) * k1) % n) / n;
                r[l] = static_cast<float>(std::cos(a));
                r[lanes + l] = static_cast<float>(std::sin(a));
            }
}

// X_k = c_k sum_j (x_j c_j) conj(c_(k-j)) with the chirp c_j = exp(sign pi i j^2 / n): a
// convolution of length m >= 2 n - 1, by a forward and an inverse transform of m points with
// the transform of the kernel conj(c), divided by m, kept.
struct Bluestein_Plan {
    int n = 0, sign = 0, m = 0;
    std::vector<cf> chirp;   // n
    std::vector<cf> kernel;  // m
};

// The least length 2^a 3^b 5^c, a >= 6, not below n: factors that the passes take fast, and
// a split into two sides that are both whole groups of lanes.
int fast_length(int n) {
    long long best = 0;
    for (long long p5 = 1; p5 < 2LL * n; p5 *= 5)
        for (long long p3 = p5; p3 < 2LL * n; p3 *= 3) {
            long long v = p3 * 64;
            while (v < n) v *= 2;
            if (best == 0 || v < best) best = v;
        }
    return static_cast<int>(best);
}

void build_bluestein_plan(int n, int sign, Bluestein_Plan& b) {
    b.n = n;
    b.sign = sign;
    b.m = fast_length(2 * n - 1);
    b.chirp.resize(static_cast<std::size_t>(n));
    const long long twice_n = 2LL * n;
    for (long long j = 0; j < n; ++j) {
        const double a = sign * Two_Pi * 0.5 * static_cast<double>((j * j) % twice_n) / n;
        b.chirp[static_cast<std::size_t>(j)] =
            cf(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    }
    b.kernel.assign(static_cast<std::size_t>(b.m), cf());
}

// The plans of the last lengths a thread transformed, the latest last.
template <class Plan>
struct Plan_Cache {
    static constexpr std::size_t Capacity = 16;
    std::vector<std::unique_ptr<Plan>> plans;

    template <class Match, class Build>
    Plan* get(Match match, Build build) {
        for (std::size_t i = 0; i < plans.size(); ++i)
            if (match(*plans[i])) {
                std::rotate(plans.begin() + static_cast<std::ptrdiff_t>(i),
                            plans.begin() + static_cast<std::ptrdiff_t>(i) + 1, plans.end());
                return plans.back().get();
            }
        auto p = std::make_unique<Plan>();
        build(*p);
        if (plans.size() >= Capacity) plans.erase(plans.begin());
        plans.push_back(std::move(p));
        return plans.back().get();
    }
};

Line_Plan* line_plan(int n, int sign) {
    thread_local Plan_Cache<Line_Plan> cache;
    return cache.get([&](const Line_Plan& p) { return p.n == n && p.sign == sign; },
                     [&](Line_Plan& p) { build_line_plan(n, sign, p); });
}

Split_Plan* split_plan(int n, int sign, int lanes) {
    thread_local Plan_Cache<Split_Plan> cache;
    return cache.get(
        [&](const Split_Plan& p) { return p.n == n && p.sign == sign && p.lanes == lanes; },
        [&](Split_Plan& p) { build_split_plan(n, sign, lanes, p); });
}

// ---------------------------------------------------------------------------------------------
// The lanes: V holds one float of each of W lines. A point of a group in work storage is two
// vectors, the real parts of its W lines and then their imaginary parts.

#define FFT_INLINE [[gnu::always_inline]] inline

// Lines of a group: lane l reads and writes line p[l]; lanes past the last line repeat it and
// write the same values again.
struct Group {
    cf* p[Max_Lanes];
    std::ptrdiff_t step;  // between the points of a line
    bool adjacent;        // p[l] = p[0] + l: the lanes of a point are W adjacent elements
};

// Line t of a set, counted with a fastest.
inline cf* line_start(const FFT_Line_Set& s, std::ptrdiff_t t) {
    return s.data + (t % s.inner) * s.inner_step + (t / s.inner) * s.outer_step;
}

using Lanes4 = float __attribute__((vector_size(16)));
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes16 = float __attribute__((vector_size(64)));

namespace lanes4 {
using Lane_Vector = Lanes4;
#include "numerics/fft_lanes.inc"
}  // namespace lanes4

#if defined(__x86_64__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace lanes8 {
using Lane_Vector = Lanes8;
#include "numerics/fft_lanes.inc"
}  // namespace lanes8
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif
namespace lanes16 {
using Lane_Vector = Lanes16;
#include "numerics/fft_lanes.inc"
}  // namespace lanes16
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

}  // namespace

bool FFT_Transform_Lines(const FFT_Line_Set& lines, int n, int sign, float scale) {
#if defined(__x86_64__)
    switch (Vector_Path_In_Use()) {
        case Vector_Path::Avx512:
            return lanes16::lines(lines, n, sign, scale);
        case Vector_Path::Avx2:
            return lanes8::lines(lines, n, sign, scale);
        case Vector_Path::Baseline:
            break;
    }
#endif
    return lanes4::lines(lines, n, sign, scale);
}

}  // namespace quarnel::detail
