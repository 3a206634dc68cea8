#include "numerics/fft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "numerics/fixed_text.h"

namespace quarnel {

namespace {

using cf = std::complex<float>;

constexpr double Two_Pi = 6.283185307179586476925;

// Complex products written out: the library's operator* checks for infinities and NaNs on
// every call, which costs more than the butterflies themselves.
inline cf mul(cf a, cf b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline cf times_i(cf a) {
    return {-a.imag(), a.real()};
}

// ---------------------------------------------------------------------------------------------
// Radix-2 split-radix transform

// Exponent L with n = 2^L, L from 1 to 20, or 0 when n is not such a power.
int radix2_exponent(int n) {
    for (int l = 1; l <= 20; ++l)
        if (n == (1 << l)) return l;
    return 0;
}

// Rotation factors of the split-radix stages in the order the stages read them: for each stage
// of span S and each j, cos a, sin a, cos 3a, sin 3a with a = 2 pi (j - 1) / S. They depend on n
// only, so each thread keeps those of the last length it transformed.
struct Radix2_Tables {
    int n = 0;
    std::vector<float> twiddles;
    std::vector<float> re, im;
    std::vector<int> starts;  // first points of the groups of one stage
};

Radix2_Tables& radix2_tables(int n) {
    thread_local Radix2_Tables t;
    if (t.n != n) {
        t.twiddles.clear();
        for (int span = n; span >= 4; span /= 2) {
            const int quarter = span / 4;
            for (int j = 0; j < quarter; ++j) {
                const double a = Two_Pi * j / span;
                t.twiddles.push_back(static_cast<float>(std::cos(a)));
                t.twiddles.push_back(static_cast<float>(std::sin(a)));
                t.twiddles.push_back(static_cast<float>(std::cos(3.0 * a)));
                t.twiddles.push_back(static_cast<float>(std::sin(3.0 * a)));
            }
        }
        t.re.assign(n, 0.0f);
        t.im.assign(n, 0.0f);
        t.n = n;
    }
    return t;
}

// Sorensen, Heideman and Burrus split-radix decimation in frequency, forward sign, on the real
// parts x and imaginary parts y (indices from 1 as in the published loop form). The groups of
// a stage that j reaches start at the groups of j = 1 shifted by j - 1, so the stage is run
// group by group with j innermost: the same butterflies, walked through memory in order.
void split_radix(Radix2_Tables& t, int l) {
    const int n = t.n;
    float* x = t.re.data() - 1;
    float* y = t.im.data() - 1;
    const float* tw = t.twiddles.data();
    std::vector<int>& starts = t.starts;
    int n2 = 2 * n;
    for (int k = 1; k <= l - 1; ++k) {
        n2 /= 2;
        const int n4 = n2 / 4;
        starts.clear();
        for (int is = 1, id = 2 * n2; is < n; is = 2 * id - n2 + 1, id *= 4)
            for (int i0 = is; i0 <= n - 1; i0 += id) starts.push_back(i0);
        for (int g : starts) {
            const float* c = tw;
            for (int i0 = g; i0 < g + n4; ++i0, c += 4) {
                const float cc1 = c[0], ss1 = c[1], cc3 = c[2], ss3 = c[3];
                const int i1 = i0 + n4, i2 = i1 + n4, i3 = i2 + n4;
                float r1 = x[i0] - x[i2];
                x[i0] += x[i2];
                float r2 = x[i1] - x[i3];
                x[i1] += x[i3];
                float s1 = y[i0] - y[i2];
                y[i0] += y[i2];
                float s2 = y[i1] - y[i3];
                y[i1] += y[i3];
                const float s3 = r1 - s2;
                r1 += s2;
                s2 = r2 - s1;
                r2 += s1;
                x[i2] = r1 * cc1 - s2 * ss1;
                y[i2] = -s2 * cc1 - r1 * ss1;
                x[i3] = s3 * cc3 + r2 * ss3;
                y[i3] = r2 * cc3 - s3 * ss3;
            }
        }
        tw += 4 * n4;
    }
    // Last stage: length-2 butterflies.
    int is = 1;
    int id = 4;
    do {
        for (int i0 = is; i0 <= n; i0 += id) {
            const int i1 = i0 + 1;
            const float r1 = x[i0];
            x[i0] = r1 + x[i1];
            x[i1] = r1 - x[i1];
            const float s1 = y[i0];
            y[i0] = s1 + y[i1];
            y[i1] = s1 - y[i1];
        }
        is = 2 * id - 1;
        id *= 4;
    } while (is < n);
    // Bit-reversal permutation by the reversal counter.
    int j = 1;
    for (int i = 1; i <= n - 1; ++i) {
        if (i < j) {
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
        }
        int half = n / 2;
        while (half < j) {
            j -= half;
            half /= 2;
        }
        j += half;
    }
}

bool is_inverse_mode(const std::optional<std::string_view>& mode) {
    return mode && Same_Text(*mode, "INV");
}

// ---------------------------------------------------------------------------------------------
// Mixed-radix transform

// Factors of n in Singleton's order: square factors, square-free factors, square factors
// mirrored. `square` counts the leading square factors, `middle` the square-free ones.
struct Factors {
    std::vector<int> f;
    int square = 0;
    int middle = 0;
};

Factors factorize(int n) {
    std::vector<int> sq, mid;
    int k = n;
    while (k % 16 == 0) {
        sq.push_back(4);
        k /= 16;
    }
    for (int j = 3; static_cast<long long>(j) * j <= k; j += 2)
        while (k % (j * j) == 0) {
            sq.push_back(j);
            k /= j * j;
        }
    if (k <= 4) {
        if (k != 1) mid.push_back(k);
    } else {
        if (k % 4 == 0) {
            sq.push_back(2);
            k /= 4;
        }
        if (k % 2 == 0) {
            mid.push_back(2);
            k /= 2;
        }
        // What is left is square-free: its odd primes in increasing order; once j^2 exceeds
        // the remainder, the remainder is itself prime.
        for (int j = 3; k > 1; j += 2) {
            if (static_cast<long long>(j) * j > k) {
                mid.push_back(k);
                break;
            }
            if (k % j == 0) {
                mid.push_back(j);
                k /= j;
            }
        }
    }
    Factors r;
    r.square = static_cast<int>(sq.size());
    r.middle = static_cast<int>(mid.size());
    r.f = sq;
    r.f.insert(r.f.end(), mid.begin(), mid.end());
    r.f.insert(r.f.end(), sq.rbegin(), sq.rend());
    return r;
}

// The elements of one dimension: point (a, i, b) of the data, with a the index over the faster
// dimensions, i the index along the transformed one and b over the slower dimensions.
struct Lines {
    cf* data;
    std::ptrdiff_t step_a;  // between successive a (the caller's stride)
    std::ptrdiff_t step_i;  // between successive i
    std::ptrdiff_t step_b;  // between successive b
    std::ptrdiff_t inner;   // number of a
    std::ptrdiff_t outer;   // number of b
    int n;                  // number of i

    // Calls fn(point) for point i of every line.
    template <class Fn>
    void each(std::ptrdiff_t i, Fn&& fn) const {
        cf* pi = data + i * step_i;
        for (std::ptrdiff_t b = 0; b < outer; ++b) {
            cf* p = pi + b * step_b;
            for (std::ptrdiff_t a = 0; a < inner; ++a, p += step_a) fn(p);
        }
    }
};

// Work storage of one dimension, obtained before its passes start.
struct Work {
    std::vector<cf> x, y;            // the points of one general butterfly
    std::vector<cf> rot;             // rotation factors of one pass, f - 1 for each j
    std::vector<double> cosr, sinr;  // cos and sin of 2 pi r / f of the largest odd factor
    std::vector<int> rev_top, rev_bottom, rev_middle;
    std::vector<char> seen;
};

// Radix butterflies: p points to element 0 of the group, s is the distance between its
// elements, tw[q - 1] the rotation factor of output q (ignored when rotate is false).
inline void butterfly2(cf* p, std::ptrdiff_t s, const cf* tw, bool rotate) {
    const cf x0 = p[0], x1 = p[s];
    p[0] = x0 + x1;
    p[s] = rotate ? mul(x0 - x1, tw[0]) : x0 - x1;
}

inline void butterfly3(cf* p, std::ptrdiff_t s, const cf* tw, bool rotate, float s120) {
    const cf x0 = p[0], x1 = p[s], x2 = p[2 * s];
    const cf t = x1 + x2;
    const cf m = x0 - 0.5f * t;
    const cf d = times_i(s120 * (x1 - x2));
    p[0] = x0 + t;
    cf y1 = m + d, y2 = m - d;
    if (rotate) {
        y1 = mul(y1, tw[0]);
        y2 = mul(y2, tw[1]);
    }
    p[s] = y1;
    p[2 * s] = y2;
}

inline void butterfly4(cf* p, std::ptrdiff_t s, const cf* tw, bool rotate, bool inverse) {
    const cf x0 = p[0], x1 = p[s], x2 = p[2 * s], x3 = p[3 * s];
    const cf a0 = x0 + x2, a1 = x0 - x2, a2 = x1 + x3;
    const cf a3 = inverse ? times_i(x1 - x3) : times_i(x3 - x1);
    cf y1 = a1 + a3, y2 = a0 - a2, y3 = a1 - a3;
    if (rotate) {
        y1 = mul(y1, tw[0]);
        y2 = mul(y2, tw[1]);
        y3 = mul(y3, tw[2]);
    }
    p[0] = a0 + a2;
    p[s] = y1;
    p[2 * s] = y2;
    p[3 * s] = y3;
}

inline void butterfly5(cf* p, std::ptrdiff_t s, const cf* tw, bool rotate, float s72, float s144) {
    constexpr float c72 = 0.309017f;
    constexpr float c144 = -0.809017f;
    const cf x0 = p[0], x1 = p[s], x2 = p[2 * s], x3 = p[3 * s], x4 = p[4 * s];
    const cf a1 = x1 + x4, b1 = x1 - x4, a2 = x2 + x3, b2 = x2 - x3;
    const cf t1 = x0 + c72 * a1 + c144 * a2;
    const cf t2 = x0 + c144 * a1 + c72 * a2;
    const cf u1 = times_i(s72 * b1 + s144 * b2);
    const cf u2 = times_i(s144 * b1 - s72 * b2);
    p[0] = x0 + a1 + a2;
    cf y[5] = {cf(), t1 + u1, t2 + u2, t2 - u2, t1 - u1};
    for (int q = 1; q <= 4; ++q) p[q * s] = rotate ? mul(y[q], tw[q - 1]) : y[q];
}

// Butterfly of an odd factor f by pairs of symmetric points; cosr and sinr hold the signed
// cos and sin of 2 pi r / f.
void butterfly_odd(cf* p, std::ptrdiff_t s, const cf* tw, bool rotate, int f, Work& w) {
    const int h = (f - 1) / 2;
    cf* a = w.x.data();  // a[r] = x_r + x_(f-r), a[0] = x_0
    cf* b = w.y.data();  // b[r] = x_r - x_(f-r)
    a[0] = p[0];
    cf sum = a[0];
    for (int r = 1; r <= h; ++r) {
        const cf xr = p[r * s], xs = p[(f - r) * s];
        a[r] = xr + xs;
        b[r] = xr - xs;
        sum += a[r];
    }
    p[0] = sum;
    for (int q = 1; q <= h; ++q) {
        cf re = a[0], im;
        int idx = 0;
        for (int r = 1; r <= h; ++r) {
            idx += q;
            if (idx >= f) idx -= f;
            re += static_cast<float>(w.cosr[idx]) * a[r];
            im += static_cast<float>(w.sinr[idx]) * b[r];
        }
        const cf d = times_i(im);
        cf yq = re + d, yf = re - d;
        if (rotate) {
            yq = mul(yq, tw[q - 1]);
            yf = mul(yf, tw[f - q - 1]);
        }
        p[q * s] = yq;
        p[(f - q) * s] = yf;
    }
}

// Runs butterfly(p, rotation factors of j, rotate) on every group of one pass: the points j,
// j + m, ..., j + (f - 1) m of each block of `span` points, in every line.
template <class Butterfly>
void each_group(const Lines& L, int span, int m, int f, const cf* rot, Butterfly&& butterfly) {
    for (int blk = 0; blk < L.n; blk += span)
        for (int j = 0; j < m; ++j) {
            const cf* r = rot + static_cast<std::ptrdiff_t>(j) * (f - 1);
            L.each(blk + j, [&](cf* p) { butterfly(p, r, j != 0); });
        }
}

// One decimation-in-frequency pass of factor f over blocks of `span` points, m = span / f:
// the butterfly of each group, then rotation of output q by exp(-+2 pi i j q / span). The
// rotation factors come from Singleton's recurrence on the sine and the squared half-angle
// sine of 2 pi / span, computed once for the pass.
void radix_pass(const Lines& L, int span, int f, bool inverse, Work& w) {
    const int m = span / f;
    const double theta = (inverse ? Two_Pi : -Two_Pi) / span;
    const double sd = std::sin(theta);
    const double half = std::sin(0.5 * theta);
    const double cd = 2.0 * half * half;
    cf* rot = w.rot.data();
    double c1 = 1.0, s1 = 0.0;
    for (int j = 0; j < m; ++j) {
        double ck = c1, sk = s1;
        for (int q = 1; q < f; ++q) {
            *rot++ = cf(static_cast<float>(ck), static_cast<float>(sk));
            const double cn = ck * c1 - sk * s1;
            sk = sk * c1 + ck * s1;
            ck = cn;
        }
        const double cn = c1 - (cd * c1 + sd * s1);
        s1 = s1 + (sd * c1 - cd * s1);
        c1 = cn;
    }
    const float sign = inverse ? 1.0f : -1.0f;
    const std::ptrdiff_t s = m * L.step_i;
    const cf* r = w.rot.data();
    switch (f) {
        case 2:
            each_group(L, span, m, f, r,
                       [&](cf* p, const cf* t, bool rotate) { butterfly2(p, s, t, rotate); });
            break;
        case 3: {
            const float s120 = sign * 0.8660254f;
            each_group(L, span, m, f, r,
                       [&](cf* p, const cf* t, bool rotate) { butterfly3(p, s, t, rotate, s120); });
            break;
        }
        case 4:
            each_group(L, span, m, f, r, [&](cf* p, const cf* t, bool rotate) {
                butterfly4(p, s, t, rotate, inverse);
            });
            break;
        case 5: {
            const float s72 = sign * 0.9510565f, s144 = sign * 0.5877853f;
            each_group(L, span, m, f, r, [&](cf* p, const cf* t, bool rotate) {
                butterfly5(p, s, t, rotate, s72, s144);
            });
            break;
        }
        default:
            each_group(L, span, m, f, r, [&](cf* p, const cf* t, bool rotate) {
                butterfly_odd(p, s, t, rotate, f, w);
            });
            break;
    }
}

// Table of digit reversals over the given radices (most significant first): entry X is the
// number whose digits are those of X read with the least significant first.
void digit_reversal(const int* radix, int count, std::vector<int>& table) {
    int size = 1;
    for (int i = 0; i < count; ++i) size *= radix[i];
    table.resize(size);
    int digit[32];
    for (int x = 0; x < size; ++x) {
        int rest = x, weight_sum = 0;
        for (int i = count - 1; i >= 0; --i) {
            digit[i] = rest % radix[i];
            rest /= radix[i];
        }
        int weight = 1;
        for (int i = 0; i < count; ++i) {
            weight_sum += digit[i] * weight;
            weight *= radix[i];
        }
        table[x] = weight_sum;
    }
}

// Puts the digit-reversed results of the passes into natural order. Position D1 QP + D2 P + D3
// (D1 and D3 over the square factors, D2 over the square-free ones) holds the frequency
// R(D3) QP + R(D2) P + R(D1): the square factors are put right by pairwise exchanges, the
// square-free ones by following the cycles of R on D2.
void permute_results(const Lines& L, const Factors& fac, Work& w) {
    const int a = fac.square, b = fac.middle;
    const int* f = fac.f.data();
    int p = 1, q = 1;
    for (int i = 0; i < a; ++i) p *= f[i];
    for (int i = a; i < a + b; ++i) q *= f[i];
    const std::ptrdiff_t qp = static_cast<std::ptrdiff_t>(q) * p;
    auto swap_points = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
        const std::ptrdiff_t d = (j - i) * L.step_i;
        L.each(i, [d](cf* x) { std::swap(x[0], x[d]); });
    };
    if (a > 0) {
        for (std::ptrdiff_t d1 = 0; d1 < p; ++d1)
            for (std::ptrdiff_t d3 = 0; d3 < p; ++d3) {
                const std::ptrdiff_t src = d1 * qp + d3;
                const std::ptrdiff_t dst = w.rev_bottom[d3] * qp + w.rev_top[d1];
                if (dst <= src) continue;
                for (std::ptrdiff_t d2 = 0; d2 < q; ++d2) swap_points(src + d2 * p, dst + d2 * p);
            }
    }
    if (b < 2) return;
    std::fill(w.seen.begin(), w.seen.end(), 0);
    std::vector<int> cycle;
    for (int start = 0; start < q; ++start) {
        if (w.seen[start] || w.rev_middle[start] == start) continue;
        cycle.clear();
        for (int c = start; !w.seen[c]; c = w.rev_middle[c]) {
            w.seen[c] = 1;
            cycle.push_back(c);
        }
        // The point at middle index c moves to R(c), the next one in the cycle.
        for (std::ptrdiff_t t = 0; t < p; ++t)
            for (std::ptrdiff_t bottom = 0; bottom < p; ++bottom) {
                const std::ptrdiff_t base = t * qp + bottom;
                L.each(base, [&](cf* x) {
                    const std::ptrdiff_t d = p * L.step_i;
                    const cf last = x[cycle.back() * d];
                    for (std::size_t k = cycle.size() - 1; k > 0; --k)
                        x[cycle[k] * d] = x[cycle[k - 1] * d];
                    x[cycle[0] * d] = last;
                });
            }
    }
}

// Obtains the work storage of one dimension; false when memory is short.
bool obtain_work(int n, const Factors& fac, Work& w) {
    try {
        const int fmax = *std::max_element(fac.f.begin(), fac.f.end());
        w.x.assign(fmax, cf());
        w.y.assign(fmax, cf());
        std::size_t rot_size = 0;
        int span = n;
        for (int f : fac.f) {
            rot_size = std::max(rot_size, static_cast<std::size_t>(span / f) * (f - 1));
            span /= f;
        }
        w.rot.resize(rot_size);
        if (fmax > 5 && fmax % 2 == 1) {
            w.cosr.resize(fmax);
            w.sinr.resize(fmax);
        }
        const int a = fac.square, b = fac.middle;
        const int* f = fac.f.data();
        digit_reversal(f, a, w.rev_top);
        digit_reversal(f + a + b, a, w.rev_bottom);
        digit_reversal(f + a, b, w.rev_middle);
        w.seen.assign(w.rev_middle.size(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bluestein's transform, for lengths with a large prime factor: Singleton's butterfly of a
// factor f costs f operations per point, Bluestein's a fixed number of power-of-two transforms
// of at least 2 n - 1 points. It runs in double precision, so its results agree with those of
// the butterflies to single-precision rounding.

using cd = std::complex<double>;

inline cd mul(cd a, cd b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Above this prime factor the butterflies cost more than Bluestein's transforms.
constexpr int Bluestein_Factor = 64;

bool wants_bluestein(const Factors& fac) {
    return *std::max_element(fac.f.begin(), fac.f.end()) > Bluestein_Factor;
}

// Iterative radix-2 transform of m = 2^k points with the negative exponent. The rotation
// factors exp(-2 pi i j / len) of the stage of length len are stored one stage after the other,
// so each stage reads its own in order.
struct Pow2_Plan {
    int m = 0;
    std::vector<cd> w;  // stage len = 2, 4, ..., m: len / 2 factors each
    std::vector<int> reversed;
};

Pow2_Plan pow2_plan(int m) {
    Pow2_Plan p;
    p.m = m;
    p.w.reserve(static_cast<std::size_t>(m));
    for (int len = 2; len <= m; len *= 2)
        for (int j = 0; j < len / 2; ++j) {
            const double a = -Two_Pi * j / len;
            p.w.emplace_back(std::cos(a), std::sin(a));
        }
    p.reversed.resize(static_cast<std::size_t>(m));
    int bits = 0;
    while ((1 << bits) < m) ++bits;
    for (int i = 0; i < m; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        p.reversed[static_cast<std::size_t>(i)] = r;
    }
    return p;
}

void pow2_forward(cd* a, const Pow2_Plan& p) {
    const int m = p.m;
    for (int i = 0; i < m; ++i) {
        const int r = p.reversed[static_cast<std::size_t>(i)];
        if (i < r) std::swap(a[i], a[r]);
    }
    const cd* w = p.w.data();
    for (int len = 2; len <= m; len *= 2) {
        const int half = len / 2;
        for (int start = 0; start < m; start += len) {
            cd* lo = a + start;
            cd* hi = lo + half;
            for (int j = 0; j < half; ++j) {
                const cd t = mul(hi[j], w[j]);
                hi[j] = lo[j] - t;
                lo[j] += t;
            }
        }
        w += half;
    }
}

// The chirp b_j = exp(s pi i j^2 / n) (s = -1 forward), with j^2 taken modulo 2 n so that the
// angle stays exact for long lines, and the transform of the convolution kernel conj(b).
struct Bluestein_Plan {
    int n = 0;
    Pow2_Plan fft;
    std::vector<cd> chirp;   // b_j, j < n
    std::vector<cd> kernel;  // transform of conj(b_m) placed at m and at M - m
    std::vector<cd> line;    // work line of M points
};

bool bluestein_plan(int n, bool inverse, Bluestein_Plan& b) {
    try {
        int m = 1;
        while (m < 2 * n - 1) m *= 2;
        b.n = n;
        b.fft = pow2_plan(m);
        b.chirp.resize(static_cast<std::size_t>(n));
        const double sign = inverse ? 1.0 : -1.0;
        const long long twice_n = 2LL * n;
        for (long long j = 0; j < n; ++j) {
            const double a = sign * Two_Pi * 0.5 * static_cast<double>((j * j) % twice_n) / n;
            b.chirp[static_cast<std::size_t>(j)] = cd(std::cos(a), std::sin(a));
        }
        b.kernel.assign(static_cast<std::size_t>(m), cd());
        b.kernel[0] = std::conj(b.chirp[0]);
        for (int j = 1; j < n; ++j)
            b.kernel[static_cast<std::size_t>(j)] = b.kernel[static_cast<std::size_t>(m - j)] =
                std::conj(b.chirp[static_cast<std::size_t>(j)]);
        pow2_forward(b.kernel.data(), b.fft);
        b.line.resize(static_cast<std::size_t>(m));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// X_k = b_k sum_j (x_j b_j) conj(b_(k-j)): the convolution by the transform of the kernel, the
// inverse transform taken as the conjugate of the forward one of the conjugate.
void bluestein_line(cf* p, std::ptrdiff_t step, Bluestein_Plan& b) {
    const int n = b.n, m = b.fft.m;
    cd* y = b.line.data();
    for (int j = 0; j < n; ++j) {
        const cf x = p[j * step];
        y[j] = mul(cd(x.real(), x.imag()), b.chirp[static_cast<std::size_t>(j)]);
    }
    std::fill(y + n, y + m, cd());
    pow2_forward(y, b.fft);
    for (int k = 0; k < m; ++k) y[k] = std::conj(mul(y[k], b.kernel[static_cast<std::size_t>(k)]));
    pow2_forward(y, b.fft);
    const double scale = 1.0 / m;
    for (int k = 0; k < n; ++k) {
        const cd z = mul(std::conj(y[k]), b.chirp[static_cast<std::size_t>(k)]) * scale;
        p[k * step] = cf(static_cast<float>(z.real()), static_cast<float>(z.imag()));
    }
}

// The plan of the last length and direction a thread transformed: maps and series of patterns
// transform many lines of one length.
Bluestein_Plan* cached_bluestein_plan(int n, bool inverse) {
    thread_local Bluestein_Plan plan;
    thread_local bool plan_inverse = false;
    if (plan.n != n || plan_inverse != inverse) {
        plan.n = 0;
        if (!bluestein_plan(n, inverse, plan)) {
            plan = Bluestein_Plan{};
            return nullptr;
        }
        plan_inverse = inverse;
    }
    return &plan;
}

// One dimension of length n, whose points lie nspan / n elements apart in the flat array.
bool transform_dimension(cf* data, std::ptrdiff_t stride, std::ptrdiff_t ntotal, int n,
                         std::ptrdiff_t nspan, bool inverse) {
    if (n < 2) return true;
    const Factors fac = factorize(n);
    if (wants_bluestein(fac)) {
        Bluestein_Plan* plan = cached_bluestein_plan(n, inverse);
        if (plan == nullptr) return false;
        Bluestein_Plan& b = *plan;
        const std::ptrdiff_t inner = nspan / n, outer = ntotal / nspan;
        const std::ptrdiff_t step_i = stride * inner, step_b = step_i * n;
        for (std::ptrdiff_t o = 0; o < outer; ++o)
            for (std::ptrdiff_t a = 0; a < inner; ++a)
                bluestein_line(data + o * step_b + a * stride, step_i, b);
        return true;
    }
    Work w;
    if (!obtain_work(n, fac, w)) return false;
    Lines L;
    L.data = data;
    L.inner = nspan / n;
    L.outer = ntotal / nspan;
    L.step_a = stride;
    L.step_i = stride * L.inner;
    L.step_b = L.step_i * n;
    L.n = n;
    int span = n;
    for (int f : fac.f) {
        if (f > 5) {
            const double sign = inverse ? 1.0 : -1.0;
            for (int r = 0; r < f; ++r) {
                w.cosr[r] = std::cos(Two_Pi * r / f);
                w.sinr[r] = sign * std::sin(Two_Pi * r / f);
            }
        }
        radix_pass(L, span, f, inverse, w);
        span /= f;
    }
    permute_results(L, fac, w);
    return true;
}

[[noreturn]] void fatal_no_memory() {
    std::fputs("Fourier transform: work memory could not be obtained\n", stderr);
    std::abort();
}

}  // namespace

void FFT_Radix2_InPlace(Array<cf, 1>& data, std::optional<std::string_view> mode, int* status) {
    const int n = data.size();
    const int l = radix2_exponent(n);
    if (status) *status = l == 0 ? 1 : 0;
    if (l == 0) return;
    Radix2_Tables& t = radix2_tables(n);
    float* re = t.re.data();
    float* im = t.im.data();
    const cf* d = data.data();
    const bool inverse = is_inverse_mode(mode);
    for (int i = 0; i < n; ++i) {
        re[i] = d[i].real();
        im[i] = inverse ? -d[i].imag() : d[i].imag();
    }
    split_radix(t, l);
    cf* out = data.data();
    if (inverse) {
        const float fn = static_cast<float>(n);
        for (int i = 0; i < n; ++i) out[i] = cf(re[i] / fn, im[i] / -fn);
    } else {
        for (int i = 0; i < n; ++i) out[i] = cf(re[i], im[i]);
    }
}

Array<cf, 1> FFT_Radix2(const Array<cf, 1>& data, std::optional<std::string_view> mode) {
    Array<cf, 1> result = data;
    FFT_Radix2_InPlace(result, mode);
    return result;
}

namespace {

// Samples f rotated by half the grid (its middle sample first) and g in natural order,
// multiplies their transforms and returns the inverse transform of the product.
Array<cf, 1> circular_convolution(const Convolution_Function& f, const Array<float, 1>& f_par,
                                  const Convolution_Function& g, const Array<float, 1>& g_par,
                                  int np, float low, float step) {
    Array<cf, 1> a(np), b(np);
    const int h = np / 2;
    for (int i = 1; i <= np; ++i) {
        const float x = low + static_cast<float>(i - 1) * step;
        const float fv = f(x, f_par);
        a(i <= h ? i + h : i - h) = cf(fv, 0.0f);
        b(i) = cf(g(x, g_par), 0.0f);
    }
    FFT_Radix2_InPlace(a);
    FFT_Radix2_InPlace(b);
    for (int i = 1; i <= np; ++i) a(i) = mul(a(i), b(i));
    FFT_Radix2_InPlace(a, "INV");
    return a;
}

}  // namespace

Array<float, 1> Convolve_On_Interval(const Convolution_Function& f, const Array<float, 1>& f_par,
                                     const Convolution_Function& g, const Array<float, 1>& g_par,
                                     const Sampling_Interval& interval) {
    const int np = interval.Np;
    Array<float, 1> result(std::max(np, 0));
    if (radix2_exponent(np) == 0) return result;
    const float step = (interval.High - interval.Low) / static_cast<float>(np - 1);
    const Array<cf, 1> c = circular_convolution(f, f_par, g, g_par, np, interval.Low, step);
    result(1) = c(1).real();
    for (int i = 2; i <= np; ++i) result(i) = 0.5f * (c(i - 1).real() + c(i).real());
    float sum = 0.0f;
    for (int i = 1; i <= np; ++i) sum += result(i);
    // A convolution with zero integral cannot be normalised; it is returned as it came.
    const float integral = step * sum;
    if (integral != 0.0f)
        for (int i = 1; i <= np; ++i) result(i) /= integral;
    return result;
}

Array<float, 1> Convolve_Peak_Functions(const Convolution_Function& f, const Array<float, 1>& f_par,
                                        const Convolution_Function& g, const Array<float, 1>& g_par,
                                        float width_factor, int n) {
    Array<float, 1> result(std::max(n, 0));
    if (n <= 0 || f_par.empty()) return result;
    const float a = f_par.data()[0] * width_factor;
    int m = 2;
    for (int k = 1; k < 20 && m < n; ++k) m *= 2;
    const float s = 2.0f * a / static_cast<float>(m - 1);
    const Array<cf, 1> c = circular_convolution(f, f_par, g, g_par, m, -a, s);
    Array<float, 1> amp(m);  // real parts of the averaged points
    amp(1) = c(1).real();
    for (int k = 1; k <= m - 1; ++k) amp(k + 1) = 0.5f * (c(k).real() + c(k + 1).real());
    float sum = 0.0f;
    for (int k = 1; k <= m; ++k) sum += amp(k);
    const float norm = s * sum;
    if (norm != 0.0f)
        for (int k = 1; k <= m; ++k) amp(k) /= norm;
    if (n == m) {
        for (int k = 1; k <= m; ++k) result(k) = amp(k);
        return result;
    }
    auto grid = [&](int k) { return -a + static_cast<float>(k - 1) * s; };
    result(n) = amp(m);
    const float dir = s < 0.0f ? -1.0f : 1.0f;
    int k = 1;
    for (int q = 0; q <= n - 2; ++q) {
        const float x = -a + static_cast<float>(q) * 2.0f * a / static_cast<float>(n - 1);
        while (k < m - 1 && (x - grid(k + 1)) * dir > 0.0f) ++k;
        const float x0 = grid(k), x1 = grid(k + 1);
        const float t = x1 != x0 ? (x - x0) / (x1 - x0) : 0.0f;
        result(q + 1) = amp(k) + (amp(k + 1) - amp(k)) * t;
    }
    return result;
}

void FFT_Mixed_Radix(cf* data, std::ptrdiff_t count, std::ptrdiff_t stride,
                     const Array<int, 1>& shape, const std::optional<Array<int, 1>>& dims,
                     std::optional<bool> inverse, int* status) {
    const int rank = shape.size();
    std::vector<int> list;
    if (dims) {
        for (int k = 0; k < std::min(dims->size(), rank); ++k) list.push_back(dims->data()[k]);
    } else {
        for (int d = 1; d <= rank; ++d) list.push_back(d);
    }
    const int* sh = shape.data();
    std::ptrdiff_t ntotal = 1;
    bool bad = false;
    for (int d = 0; d < rank && !bad; ++d) {
        if (sh[d] < 0)
            bad = true;
        else if (sh[d] == 0)
            ntotal = 0;
        else if (ntotal > 0 && ntotal > PTRDIFF_MAX / sh[d])
            bad = true;
        else
            ntotal *= sh[d];
    }
    for (int d : list)
        if (d < 1 || d > rank) bad = true;
    if (!bad && ntotal > count) bad = true;
    if (bad) {
        if (status) *status = FFT_Status_Bad_Arguments;
        return;
    }
    if (status) *status = 0;
    if (ntotal == 0) return;
    double mcount = 1.0;
    for (int d : list) mcount *= sh[d - 1];
    const float scale = std::sqrt(1.0f / static_cast<float>(mcount));
    for (std::ptrdiff_t i = 0; i < ntotal; ++i) data[i * stride] *= scale;
    const bool inv = inverse.value_or(false);
    for (int d : list) {
        std::ptrdiff_t nspan = 1;
        for (int e = 0; e < d; ++e) nspan *= sh[e];
        if (!transform_dimension(data, stride, ntotal, sh[d - 1], nspan, inv)) {
            if (!status) fatal_no_memory();
            *status = FFT_Status_No_Memory;
            return;
        }
    }
}

}  // namespace quarnel
