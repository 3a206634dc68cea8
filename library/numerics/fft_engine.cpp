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

// Lane selections of the shuffles, one type per vector width.
using Select4 = int __attribute__((vector_size(16)));
using Select8 = int __attribute__((vector_size(32)));
using Select16 = int __attribute__((vector_size(64)));

// Lines of a group: lane l reads and writes line p[l]; lanes past the last line repeat it and
// write the same values again.
struct Group {
    cf* p[Max_Lanes];
    std::ptrdiff_t step;  // between the points of a line
    bool adjacent;        // p[l] = p[0] + l: the lanes of a point are W adjacent elements
};

template <class V>
struct Engine {
    static constexpr int W = static_cast<int>(sizeof(V) / sizeof(float));

    FFT_INLINE static void cmul(V& re, V& im, const V& wr, const V& wi) {
        const V t = re * wr - im * wi;
        im = re * wi + im * wr;
        re = t;
    }

    // Real and imaginary parts of W adjacent complex numbers, and back.
    FFT_INLINE static void deinterleave(const V& lo, const V& hi, V& re, V& im) {
        if constexpr (W == 4) {
            re = __builtin_shuffle(lo, hi, Select4{0, 2, 4, 6});
            im = __builtin_shuffle(lo, hi, Select4{1, 3, 5, 7});
        } else if constexpr (W == 8) {
            re = __builtin_shuffle(lo, hi, Select8{0, 2, 4, 6, 8, 10, 12, 14});
            im = __builtin_shuffle(lo, hi, Select8{1, 3, 5, 7, 9, 11, 13, 15});
        } else {
            re = __builtin_shuffle(
                lo, hi, Select16{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30});
            im = __builtin_shuffle(
                lo, hi, Select16{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31});
        }
    }
    FFT_INLINE static void interleave(const V& re, const V& im, V& lo, V& hi) {
        if constexpr (W == 4) {
            lo = __builtin_shuffle(re, im, Select4{0, 4, 1, 5});
            hi = __builtin_shuffle(re, im, Select4{2, 6, 3, 7});
        } else if constexpr (W == 8) {
            lo = __builtin_shuffle(re, im, Select8{0, 8, 1, 9, 2, 10, 3, 11});
            hi = __builtin_shuffle(re, im, Select8{4, 12, 5, 13, 6, 14, 7, 15});
        } else {
            lo = __builtin_shuffle(
                re, im, Select16{0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23});
            hi = __builtin_shuffle(
                re, im, Select16{8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31});
        }
    }

    FFT_INLINE static void gather(const Group& g, int n, V* buf) {
        if (g.adjacent) {
            for (int j = 0; j < n; ++j) {
                const float* src = reinterpret_cast<const float*>(g.p[0] + j * g.step);
                V lo, hi;
                std::memcpy(&lo, src, sizeof(V));
                std::memcpy(&hi, src + W, sizeof(V));
                deinterleave(lo, hi, buf[2 * j], buf[2 * j + 1]);
            }
            return;
        }
        for (int j = 0; j < n; ++j) {
            V re, im;
            for (int l = 0; l < W; ++l) {
                const cf z = g.p[l][j * g.step];
                re[l] = z.real();
                im[l] = z.imag();
            }
            buf[2 * j] = re;
            buf[2 * j + 1] = im;
        }
    }

    // Writes the group back times scale and, when rot is given, times the rotation of each
    // lane and point (W cosines then W sines per point).
    FFT_INLINE static void scatter(const V* buf, const Group& g, int n, float scale,
                                   const float* rot) {
        const V f = (V{} + scale);
        for (int j = 0; j < n; ++j) {
            V re = buf[2 * j], im = buf[2 * j + 1];
            if (rot) {
                V wr, wi;
                std::memcpy(&wr, rot + 2 * W * j, sizeof(V));
                std::memcpy(&wi, rot + 2 * W * j + W, sizeof(V));
                cmul(re, im, wr, wi);
            }
            if (scale != 1.0f) {
                re *= f;
                im *= f;
            }
            if (g.adjacent) {
                V lo, hi;
                interleave(re, im, lo, hi);
                float* dst = reinterpret_cast<float*>(g.p[0] + j * g.step);
                std::memcpy(dst, &lo, sizeof(V));
                std::memcpy(dst + W, &hi, sizeof(V));
            } else {
                for (int l = 0; l < W; ++l) g.p[l][j * g.step] = cf(re[l], im[l]);
            }
        }
    }

    // Butterflies in place on the points a (real parts ar, imaginary parts ai); sg is the sign
    // of the exponent, so that exp(sg 2 pi i / 4) = sg i.
    FFT_INLINE static void bf2(V* ar, V* ai) {
        const V r = ar[0] - ar[1], i = ai[0] - ai[1];
        ar[0] += ar[1];
        ai[0] += ai[1];
        ar[1] = r;
        ai[1] = i;
    }

    FFT_INLINE static void bf4(V* ar, V* ai, float sg) {
        const V s02r = ar[0] + ar[2], s02i = ai[0] + ai[2];
        const V d02r = ar[0] - ar[2], d02i = ai[0] - ai[2];
        const V s13r = ar[1] + ar[3], s13i = ai[1] + ai[3];
        const V d13r = ar[1] - ar[3], d13i = ai[1] - ai[3];
        const V rr = -sg * d13i, ri = sg * d13r;
        ar[0] = s02r + s13r;
        ai[0] = s02i + s13i;
        ar[2] = s02r - s13r;
        ai[2] = s02i - s13i;
        ar[1] = d02r + rr;
        ai[1] = d02i + ri;
        ar[3] = d02r - rr;
        ai[3] = d02i - ri;
    }

    // Radix 8 as radix 2 between points r and r + 4, the differences rotated by
    // exp(sg 2 pi i r / 8), then radix 4 on the sums (even outputs) and differences (odd).
    FFT_INLINE static void bf8(V* ar, V* ai, float sg) {
        constexpr float h = 0.70710678118654752f;
        V ur[4], ui[4], vr[4], vi[4];
        for (int r = 0; r < 4; ++r) {
            ur[r] = ar[r] + ar[r + 4];
            ui[r] = ai[r] + ai[r + 4];
            vr[r] = ar[r] - ar[r + 4];
            vi[r] = ai[r] - ai[r + 4];
        }
        const float sh = sg * h;
        V t = vr[1];
        vr[1] = h * t - sh * vi[1];
        vi[1] = sh * t + h * vi[1];
        t = vr[2];
        vr[2] = -sg * vi[2];
        vi[2] = sg * t;
        t = vr[3];
        vr[3] = -h * t - sh * vi[3];
        vi[3] = sh * t - h * vi[3];
        bf4(ur, ui, sg);
        bf4(vr, vi, sg);
        for (int k = 0; k < 4; ++k) {
            ar[2 * k] = ur[k];
            ai[2 * k] = ui[k];
            ar[2 * k + 1] = vr[k];
            ai[2 * k + 1] = vi[k];
        }
    }

    FFT_INLINE static void bf3(V* ar, V* ai, float sg) {
        const float s = sg * 0.86602540378443865f;
        const V tr = ar[1] + ar[2], ti = ai[1] + ai[2];
        const V mr = ar[0] - 0.5f * tr, mi = ai[0] - 0.5f * ti;
        const V dr = -s * (ai[1] - ai[2]), di = s * (ar[1] - ar[2]);
        ar[0] += tr;
        ai[0] += ti;
        ar[1] = mr + dr;
        ai[1] = mi + di;
        ar[2] = mr - dr;
        ai[2] = mi - di;
    }

    FFT_INLINE static void bf5(V* ar, V* ai, float sg) {
        constexpr float c1 = 0.30901699437494742f, c2 = -0.80901699437494742f;
        const float s1 = sg * 0.95105651629515357f, s2 = sg * 0.58778525229247313f;
        const V a1r = ar[1] + ar[4], a1i = ai[1] + ai[4], b1r = ar[1] - ar[4], b1i = ai[1] - ai[4];
        const V a2r = ar[2] + ar[3], a2i = ai[2] + ai[3], b2r = ar[2] - ar[3], b2i = ai[2] - ai[3];
        const V t1r = ar[0] + c1 * a1r + c2 * a2r, t1i = ai[0] + c1 * a1i + c2 * a2i;
        const V t2r = ar[0] + c2 * a1r + c1 * a2r, t2i = ai[0] + c2 * a1i + c1 * a2i;
        // i (s1 b1 + s2 b2) and i (s2 b1 - s1 b2)
        const V u1r = -(s1 * b1i + s2 * b2i), u1i = s1 * b1r + s2 * b2r;
        const V u2r = -(s2 * b1i - s1 * b2i), u2i = s2 * b1r - s1 * b2r;
        ar[0] += a1r + a2r;
        ai[0] += a1i + a2i;
        ar[1] = t1r + u1r;
        ai[1] = t1i + u1i;
        ar[4] = t1r - u1r;
        ai[4] = t1i - u1i;
        ar[2] = t2r + u2r;
        ai[2] = t2i + u2i;
        ar[3] = t2r - u2r;
        ai[3] = t2i - u2i;
    }

    // A general odd radix p by pairs of symmetric points; roots holds cos, sin of
    // sign 2 pi k / p.
    FFT_INLINE static void bf_odd(V* ar, V* ai, int p, const float* roots) {
        const int h = (p - 1) / 2;
        V sr[Largest_Butterfly / 2 + 1], si[Largest_Butterfly / 2 + 1];
        V dr[Largest_Butterfly / 2 + 1], di[Largest_Butterfly / 2 + 1];
        V sumr = ar[0], sumi = ai[0];
        for (int r = 1; r <= h; ++r) {
            sr[r] = ar[r] + ar[p - r];
            si[r] = ai[r] + ai[p - r];
            dr[r] = ar[r] - ar[p - r];
            di[r] = ai[r] - ai[p - r];
            sumr += sr[r];
            sumi += si[r];
        }
        const V x0r = ar[0], x0i = ai[0];
        ar[0] = sumr;
        ai[0] = sumi;
        for (int t = 1; t <= h; ++t) {
            V rer = x0r, rei = x0i, imr = V{}, imi = V{};
            int k = 0;
            for (int r = 1; r <= h; ++r) {
                k += t;
                if (k >= p) k -= p;
                const float c = roots[2 * k], s = roots[2 * k + 1];
                rer += c * sr[r];
                rei += c * si[r];
                imr += s * dr[r];
                imi += s * di[r];
            }
            ar[t] = rer - imi;
            ai[t] = rei + imr;
            ar[p - t] = rer + imi;
            ai[p - t] = rei - imr;
        }
    }

    // One pass from x to y: y(k + s (p q + t)) = rotation(q t) butterfly_t(x(k + s (q + r m))).
    template <int P>
    FFT_INLINE static void pass(const V* __restrict x, V* __restrict y, const Pass& ps,
                                const float* tables, float sg) {
        const int m = ps.m, s = ps.s;
        const std::ptrdiff_t ms = static_cast<std::ptrdiff_t>(m) * s;
        for (int q = 0; q < m; ++q) {
            const float* w = tables + ps.tw + static_cast<std::ptrdiff_t>(2 * (P - 1)) * q;
            V wr[P], wi[P];
            for (int t = 1; t < P; ++t) {
                wr[t] = (V{} + w[2 * (t - 1)]);
                wi[t] = (V{} + w[2 * (t - 1) + 1]);
            }
            const V* src = x + 2 * static_cast<std::ptrdiff_t>(s) * q;
            V* dst = y + 2 * static_cast<std::ptrdiff_t>(s) * P * q;
            for (int k = 0; k < s; ++k) {
                V ar[P], ai[P];
                for (int r = 0; r < P; ++r) {
                    ar[r] = src[2 * (k + r * ms)];
                    ai[r] = src[2 * (k + r * ms) + 1];
                }
                if constexpr (P == 2) bf2(ar, ai);
                if constexpr (P == 3) bf3(ar, ai, sg);
                if constexpr (P == 4) bf4(ar, ai, sg);
                if constexpr (P == 5) bf5(ar, ai, sg);
                if constexpr (P == 8) bf8(ar, ai, sg);
                dst[2 * k] = ar[0];
                dst[2 * k + 1] = ai[0];
                for (int t = 1; t < P; ++t) {
                    cmul(ar[t], ai[t], wr[t], wi[t]);
                    dst[2 * (k + t * s)] = ar[t];
                    dst[2 * (k + t * s) + 1] = ai[t];
                }
            }
        }
    }

    FFT_INLINE static void odd_pass(const V* __restrict x, V* __restrict y, const Pass& ps,
                                    const float* tables) {
        const int m = ps.m, s = ps.s, p = ps.radix;
        const std::ptrdiff_t ms = static_cast<std::ptrdiff_t>(m) * s;
        const float* roots = tables + ps.roots;
        V ar[Largest_Butterfly], ai[Largest_Butterfly];
        for (int q = 0; q < m; ++q) {
            const float* w = tables + ps.tw + static_cast<std::ptrdiff_t>(2 * (p - 1)) * q;
            const V* src = x + 2 * static_cast<std::ptrdiff_t>(s) * q;
            V* dst = y + 2 * static_cast<std::ptrdiff_t>(s) * p * q;
            for (int k = 0; k < s; ++k) {
                for (int r = 0; r < p; ++r) {
                    ar[r] = src[2 * (k + r * ms)];
                    ai[r] = src[2 * (k + r * ms) + 1];
                }
                bf_odd(ar, ai, p, roots);
                dst[2 * k] = ar[0];
                dst[2 * k + 1] = ai[0];
                for (int t = 1; t < p; ++t) {
                    cmul(ar[t], ai[t], (V{} + w[2 * (t - 1)]), (V{} + w[2 * (t - 1) + 1]));
                    dst[2 * (k + t * s)] = ar[t];
                    dst[2 * (k + t * s) + 1] = ai[t];
                }
            }
        }
    }

    // Runs the passes of the plan from a, using b as the other buffer; returns the buffer that
    // holds the result.
    FFT_INLINE static V* run(const Line_Plan& plan, V* a, V* b) {
        const float sg = static_cast<float>(plan.sign);
        const float* t = plan.tables.data();
        for (const Pass& ps : plan.passes) {
            switch (ps.radix) {
                case 2:
                    pass<2>(a, b, ps, t, sg);
                    break;
                case 3:
                    pass<3>(a, b, ps, t, sg);
                    break;
                case 4:
                    pass<4>(a, b, ps, t, sg);
                    break;
                case 5:
                    pass<5>(a, b, ps, t, sg);
                    break;
                case 8:
                    pass<8>(a, b, ps, t, sg);
                    break;
                default:
                    odd_pass(a, b, ps, t);
                    break;
            }
            std::swap(a, b);
        }
        return a;
    }
};

// Line t of a set, counted with a fastest.
inline cf* line_start(const FFT_Line_Set& s, std::ptrdiff_t t) {
    return s.data + (t % s.inner) * s.inner_step + (t / s.inner) * s.outer_step;
}

template <class V>
struct Driver {
    using E = Engine<V>;
    static constexpr int W = E::W;

    struct Scratch {
        std::vector<float> lanes;  // the two buffers of one group, each 2 n vectors
        V* a = nullptr;
        V* b = nullptr;
        std::vector<cf> t, y;  // matrix of a split line, Bluestein's line
    };
    static Scratch& scratch() {
        thread_local Scratch s;
        return s;
    }

    // Room for the lanes of a group of lines of n points.
    static void reserve_lanes(int n) {
        Scratch& s = scratch();
        // Aligned to 64 bytes by hand: outside the functions built for them, the compiler takes
        // wide vector types as aligned to 16 bytes only, and std::vector does the same.
        const std::size_t half = 2 * static_cast<std::size_t>(n) * W;
        if (s.lanes.size() < 2 * half + Max_Lanes) {
            s.lanes.assign(2 * half + Max_Lanes, 0.0f);
            void* p = s.lanes.data();
            std::size_t room = s.lanes.size() * sizeof(float);
            std::align(64, 2 * half * sizeof(float), p, room);
            s.a = static_cast<V*>(p);
            s.b = s.a + 2 * static_cast<std::size_t>(n);
        }
    }

    // Lines of src, transformed in groups of W, written to the same lines of dst (which may be
    // src); group g's rotations start at rot + g 2 W n when rot is given.
    FFT_INLINE static void groups(const FFT_Line_Set& src, const FFT_Line_Set& dst, int n,
                                  const Line_Plan& plan, float scale, const float* rot) {
        Scratch& s = scratch();
        const std::ptrdiff_t count = src.inner * src.outer;
        Group gs, gd;
        gs.step = src.point_step;
        gd.step = dst.point_step;
        for (std::ptrdiff_t t0 = 0, g = 0; t0 < count; t0 += W, ++g) {
            bool adj_s = t0 + W <= count, adj_d = adj_s;
            for (int l = 0; l < W; ++l) {
                const std::ptrdiff_t t = std::min<std::ptrdiff_t>(t0 + l, count - 1);
                gs.p[l] = line_start(src, t);
                gd.p[l] = line_start(dst, t);
                adj_s = adj_s && gs.p[l] == gs.p[0] + l;
                adj_d = adj_d && gd.p[l] == gd.p[0] + l;
            }
            gs.adjacent = adj_s;
            gd.adjacent = adj_d;
            E::gather(gs, n, s.a);
            const V* out = E::run(plan, s.a, s.b);
            E::scatter(out, gd, n, scale,
                       rot ? rot + g * 2 * W * static_cast<std::ptrdiff_t>(n) : nullptr);
        }
    }

    // The plans and work storage of a split line; false when memory is short.
    static bool prepare_split(int n, int sign, Split_Plan*& sp, Line_Plan*& p1, Line_Plan*& p2) {
        try {
            sp = split_plan(n, sign, W);
            p1 = line_plan(sp->n1, sign);
            p2 = line_plan(sp->n2, sign);
            reserve_lanes(std::max(sp->n1, sp->n2));
            Scratch& s = scratch();
            if (s.t.size() < static_cast<std::size_t>(n)) s.t.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // One line of n points at x, points step apart, as n1 rows of n2 (see Split_Plan).
    FFT_INLINE static void split_line(cf* x, std::ptrdiff_t step, const Split_Plan& sp,
                                      const Line_Plan& p1, const Line_Plan& p2, float scale) {
        const int n1 = sp.n1, n2 = sp.n2;
        cf* t = scratch().t.data();
        FFT_Line_Set columns{x, n2 * step, n2, step, 1, 0};
        FFT_Line_Set columns_t{t, n2, n2, 1, 1, 0};
        groups(columns, columns_t, n1, p1, 1.0f, sp.rot.data());
        FFT_Line_Set rows_t{t, 1, n1, n2, 1, 0};
        FFT_Line_Set rows_x{x, n1 * step, n1, step, 1, 0};
        groups(rows_t, rows_x, n2, p2, scale, nullptr);
    }

    static bool prepare_bluestein(int n, int sign, Bluestein_Plan*& bp, Split_Plan* sp[2],
                                  Line_Plan* lp[4]) {
        thread_local Plan_Cache<Bluestein_Plan> cache;
        try {
            bool fresh = false;
            bp = cache.get([&](const Bluestein_Plan& p) { return p.n == n && p.sign == sign; },
                           [&](Bluestein_Plan& p) {
                               build_bluestein_plan(n, sign, p);
                               fresh = true;
                           });
            const int m = bp->m;
            if (!prepare_split(m, -1, sp[0], lp[0], lp[1])) throw std::bad_alloc();
            if (!prepare_split(m, 1, sp[1], lp[2], lp[3])) throw std::bad_alloc();
            Scratch& s = scratch();
            if (s.y.size() < static_cast<std::size_t>(m)) s.y.resize(static_cast<std::size_t>(m));
            if (fresh) {
                // The transform of the kernel, divided by m.
                std::vector<cf>& k = bp->kernel;
                k[0] = std::conj(bp->chirp[0]);
                for (int j = 1; j < n; ++j)
                    k[static_cast<std::size_t>(j)] = k[static_cast<std::size_t>(m - j)] =
                        std::conj(bp->chirp[static_cast<std::size_t>(j)]);
                split_line(k.data(), 1, *sp[0], *lp[0], *lp[1], 1.0f / static_cast<float>(m));
            }
        } catch (const std::bad_alloc&) {
            cache.plans.clear();
            return false;
        }
        return true;
    }

    FFT_INLINE static void bluestein_line(cf* x, std::ptrdiff_t step, const Bluestein_Plan& bp,
                                          Split_Plan* const sp[2], Line_Plan* const lp[4],
                                          float scale) {
        const int n = bp.n, m = bp.m;
        cf* y = scratch().y.data();
        const cf* c = bp.chirp.data();
        const cf* k = bp.kernel.data();
        for (int j = 0; j < n; ++j) {
            const cf z = x[j * step], w = c[j];
            y[j] = cf(z.real() * w.real() - z.imag() * w.imag(),
                      z.real() * w.imag() + z.imag() * w.real());
        }
        std::fill(y + n, y + m, cf());
        split_line(y, 1, *sp[0], *lp[0], *lp[1], 1.0f);
        for (int j = 0; j < m; ++j) {
            const cf z = y[j], w = k[j];
            y[j] = cf(z.real() * w.real() - z.imag() * w.imag(),
                      z.real() * w.imag() + z.imag() * w.real());
        }
        split_line(y, 1, *sp[1], *lp[2], *lp[3], 1.0f);
        for (int j = 0; j < n; ++j) {
            const cf z = y[j], w = c[j];
            x[j * step] = cf(scale * (z.real() * w.real() - z.imag() * w.imag()),
                             scale * (z.real() * w.imag() + z.imag() * w.real()));
        }
    }

    FFT_INLINE static bool lines(const FFT_Line_Set& set, int n, int sign, float scale) {
        const std::ptrdiff_t count = set.inner * set.outer;
        if (count <= 0 || n <= 0) return true;
        if (n == 1) {
            if (scale != 1.0f)
                for (std::ptrdiff_t t = 0; t < count; ++t) *line_start(set, t) *= scale;
            return true;
        }
        if (largest_factor(n) > Largest_Butterfly) {
            Bluestein_Plan* bp = nullptr;
            Split_Plan* sp[2];
            Line_Plan* lp[4];
            if (!prepare_bluestein(n, sign, bp, sp, lp)) return false;
            for (std::ptrdiff_t t = 0; t < count; ++t)
                bluestein_line(line_start(set, t), set.point_step, *bp, sp, lp, scale);
            return true;
        }
        if (count < W && n >= Split_Length) {
            Split_Plan* sp = nullptr;
            Line_Plan *p1 = nullptr, *p2 = nullptr;
            if (!prepare_split(n, sign, sp, p1, p2)) return false;
            for (std::ptrdiff_t t = 0; t < count; ++t)
                split_line(line_start(set, t), set.point_step, *sp, *p1, *p2, scale);
            return true;
        }
        Line_Plan* plan = nullptr;
        try {
            plan = line_plan(n, sign);
            reserve_lanes(n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        groups(set, set, n, *plan, scale, nullptr);
        return true;
    }
};

using Lanes4 = float __attribute__((vector_size(16)));
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes16 = float __attribute__((vector_size(64)));

bool Lines_Baseline(const FFT_Line_Set& set, int n, int sign, float scale) {
    return Driver<Lanes4>::lines(set, n, sign, scale);
}

#if defined(__x86_64__)
[[gnu::target("avx2,fma")]] bool Lines_Avx2(const FFT_Line_Set& set, int n, int sign, float scale) {
    return Driver<Lanes8>::lines(set, n, sign, scale);
}

[[gnu::target("avx512f")]] bool Lines_Avx512(const FFT_Line_Set& set, int n, int sign,
                                             float scale) {
    return Driver<Lanes16>::lines(set, n, sign, scale);
}
#endif

}  // namespace

bool FFT_Transform_Lines(const FFT_Line_Set& lines, int n, int sign, float scale) {
#if defined(__x86_64__)
    switch (Vector_Path_In_Use()) {
        case Vector_Path::Avx512:
            return Lines_Avx512(lines, n, sign, scale);
        case Vector_Path::Avx2:
            return Lines_Avx2(lines, n, sign, scale);
        case Vector_Path::Baseline:
            break;
    }
#endif
    return Lines_Baseline(lines, n, sign, scale);
}

}  // namespace quarnel::detail
