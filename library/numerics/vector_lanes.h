// Four, eight or sixteen single-precision lanes in one value, for the inner loops that the
// compiler would not run side by side on its own at -O2 (the structure-factor sums, the peak
// kernels and the point sums of the fast profile paths), and the elementary functions of those
// loops: one exponential, one sine and cosine, each a single template over a plain float and the
// lanes, so that a scalar call and a lane of a vector call agree bit for bit; and the sine and
// cosine of double-precision lanes, for the loops whose angles single precision cannot carry.
//
// A lane value is a struct around a GCC/Clang vector (one AVX register for eight lanes, one
// AVX-512 register for sixteen, two or four SSE registers without them), with arithmetic lane by
// lane. The struct matters: every helper here takes and returns it by value and is always
// inlined, and a struct is not a vector type to the calling-convention checks, which refuse
// (Clang) or note (GCC) vectors wider than 16 bytes passed between a function built for AVX and
// one that is not. The struct does not make such a call safe, though: a function built for AVX
// gives GCC's callee eight or sixteen lanes in a register, and a callee built without AVX reads
// them from memory. A lambda in a kernel body is a function of its own, built for the plain
// instruction set whichever variant it sits in, so that where the compiler does not inline it (as
// the sanitizer builds may not) it would read garbage; each is marked
// __attribute__((always_inline)), which both compilers honour or refuse to build.
// Selections and cuts work on the lanes' bit patterns: integer comparisons cannot raise
// floating-point exceptions, so they may become selections.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quarnel::lanes {

template <class T, int N>
struct Lane_Vector {
    typedef T Raw __attribute__((vector_size(N * sizeof(T))));
    Raw v;

    [[gnu::always_inline]] T operator[](int i) const { return v[i]; }
    [[gnu::always_inline]] T& operator[](int i) { return reinterpret_cast<T*>(&v)[i]; }

    // Integer lanes of the lanes' own width: what comparisons give and bit patterns are.
    using Mask = Lane_Vector<std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>, N>;
    using L = Lane_Vector;
    [[gnu::always_inline]] friend L operator+(L a, L b) { return {a.v + b.v}; }
    [[gnu::always_inline]] friend L operator-(L a, L b) { return {a.v - b.v}; }
    [[gnu::always_inline]] friend L operator*(L a, L b) { return {a.v * b.v}; }
    [[gnu::always_inline]] friend L operator/(L a, L b) { return {a.v / b.v}; }
    [[gnu::always_inline]] friend L operator+(L a, T b) { return {a.v + b}; }
    [[gnu::always_inline]] friend L operator-(L a, T b) { return {a.v - b}; }
    [[gnu::always_inline]] friend L operator*(L a, T b) { return {a.v * b}; }
    [[gnu::always_inline]] friend L operator/(L a, T b) { return {a.v / b}; }
    [[gnu::always_inline]] friend L operator+(T a, L b) { return {a + b.v}; }
    [[gnu::always_inline]] friend L operator-(T a, L b) { return {a - b.v}; }
    [[gnu::always_inline]] friend L operator*(T a, L b) { return {a * b.v}; }
    [[gnu::always_inline]] friend L operator/(T a, L b) { return {a / b.v}; }
    [[gnu::always_inline]] friend L operator-(L a) { return {-a.v}; }
    [[gnu::always_inline]] L& operator+=(L b) { return v += b.v, *this; }
    [[gnu::always_inline]] L& operator-=(L b) { return v -= b.v, *this; }
    [[gnu::always_inline]] L& operator*=(L b) { return v *= b.v, *this; }
    [[gnu::always_inline]] L& operator/=(L b) { return v /= b.v, *this; }
    [[gnu::always_inline]] L& operator*=(T b) { return v *= b, *this; }

    // Comparisons give all ones in the lanes where they hold, zeros elsewhere.
    [[gnu::always_inline]] friend Mask operator==(L a, L b) { return {a.v == b.v}; }
    [[gnu::always_inline]] friend Mask operator!=(L a, L b) { return {a.v != b.v}; }
    [[gnu::always_inline]] friend Mask operator<(L a, L b) { return {a.v < b.v}; }
    [[gnu::always_inline]] friend Mask operator<=(L a, L b) { return {a.v <= b.v}; }
    [[gnu::always_inline]] friend Mask operator>(L a, L b) { return {a.v > b.v}; }
    [[gnu::always_inline]] friend Mask operator>=(L a, L b) { return {a.v >= b.v}; }
    [[gnu::always_inline]] friend Mask operator==(L a, T b) { return {a.v == b}; }
    [[gnu::always_inline]] friend Mask operator!=(L a, T b) { return {a.v != b}; }
    [[gnu::always_inline]] friend Mask operator<(L a, T b) { return {a.v < b}; }
    [[gnu::always_inline]] friend Mask operator<=(L a, T b) { return {a.v <= b}; }
    [[gnu::always_inline]] friend Mask operator>(L a, T b) { return {a.v > b}; }
    [[gnu::always_inline]] friend Mask operator>=(L a, T b) { return {a.v >= b}; }

    // Bitwise operations and shifts, for the integer lanes.
    [[gnu::always_inline]] friend L operator&(L a, L b) { return {a.v & b.v}; }
    [[gnu::always_inline]] friend L operator|(L a, L b) { return {a.v | b.v}; }
    [[gnu::always_inline]] friend L operator^(L a, L b) { return {a.v ^ b.v}; }
    [[gnu::always_inline]] friend L operator&(L a, T b) { return {a.v & b}; }
    [[gnu::always_inline]] friend L operator|(L a, T b) { return {a.v | b}; }
    [[gnu::always_inline]] friend L operator~(L a) { return {~a.v}; }
    [[gnu::always_inline]] friend L operator<<(L a, int n) { return {a.v << n}; }
    [[gnu::always_inline]] friend L operator>>(L a, int n) { return {a.v >> n}; }
    [[gnu::always_inline]] L& operator&=(L b) { return v &= b.v, *this; }
    [[gnu::always_inline]] L& operator|=(L b) { return v |= b.v, *this; }
};

using Float4 = Lane_Vector<float, 4>;
using Int4 = Lane_Vector<std::int32_t, 4>;
using Float8 = Lane_Vector<float, 8>;
using Int8 = Lane_Vector<std::int32_t, 8>;
using Float16 = Lane_Vector<float, 16>;
using Int16 = Lane_Vector<std::int32_t, 16>;
using Double8 = Lane_Vector<double, 8>;
using Long8 = Lane_Vector<std::int64_t, 8>;

// The integer lanes and the number of lanes of each width; a plain float is one lane, its mask
// an int32 of all ones or zeros.
template <class F>
struct Lanes {
    using Int = typename F::Mask;
    static constexpr int Count = sizeof(F) / sizeof(float);
};
template <>
struct Lanes<float> {
    using Int = std::int32_t;
    static constexpr int Count = 1;
};

// Loads, stores and bit casts work on the vectors themselves, which the compiler keeps in
// registers (through the struct they would pass through memory).
template <class F = Float8>
[[gnu::always_inline]] inline F load_lanes(const float* p) {
    if constexpr (Lanes<F>::Count == 1) {
        return *p;
    } else {
        typename F::Raw v;
        std::memcpy(&v, p, sizeof v);
        return {v};
    }
}
template <class I = Int8>
[[gnu::always_inline]] inline I load_ints(const std::int32_t* p) {
    typename I::Raw v;
    std::memcpy(&v, p, sizeof v);
    return {v};
}
template <class F>
[[gnu::always_inline]] inline void store_lanes(float* p, F v) {
    if constexpr (Lanes<F>::Count == 1) {
        *p = v;
    } else {
        std::memcpy(p, &v.v, sizeof v.v);
    }
}
template <class F = Float8>
[[gnu::always_inline]] inline F splat_lanes(float x) {
    return F{} + x;
}
// The eight-lane forms.
[[gnu::always_inline]] inline Float8 load(const float* p) {
    return load_lanes<Float8>(p);
}
template <class F>
[[gnu::always_inline]] inline void store(float* p, F v) {
    store_lanes(p, v);
}
[[gnu::always_inline]] inline Float8 splat(float x) {
    return splat_lanes<Float8>(x);
}

// The bit patterns of the lanes, and the lanes of bit patterns.
template <class F>
[[gnu::always_inline]] inline typename Lanes<F>::Int bits(F v) {
    using I = typename Lanes<F>::Int;
    if constexpr (Lanes<F>::Count == 1) {
        return std::bit_cast<I>(v);
    } else {
        return {(typename I::Raw)v.v};  // a cast between vectors of one size keeps the bits
    }
}
[[gnu::always_inline]] inline float floats(std::int32_t i) {
    return std::bit_cast<float>(i);
}
template <int N>
[[gnu::always_inline]] inline Lane_Vector<float, N> floats(Lane_Vector<std::int32_t, N> i) {
    return {(typename Lane_Vector<float, N>::Raw)i.v};
}
// Lane-by-lane conversion between floats and integers (toward zero), as static_cast.
template <class To, class From>
[[gnu::always_inline]] inline To convert(From x) {
    if constexpr (std::is_arithmetic_v<From>) {
        return static_cast<To>(x);
    } else {
        return {__builtin_convertvector(x.v, typename To::Raw)};
    }
}
// mask ? a : b, lane by lane, for masks of all ones or all zeros.
template <class F>
[[gnu::always_inline]] inline F select(typename Lanes<F>::Int mask, F a, F b) {
    return floats((mask & bits(a)) | (~mask & bits(b)));
}

// Lanes whose value is above 0 (not NaN), and lanes of non-negative x not above the non-negative
// limit: compared as bit patterns, since GCC compares sixteen floats lane by lane in scalar code
// when it is to make a vector of integers of the result.
template <class F>
[[gnu::always_inline]] inline typename Lanes<F>::Int positive_lanes(F x) {
    const typename Lanes<F>::Int b = bits(x), zero{};
    return (b > zero) & (b <= zero + 0x7F800000);
}
template <class F>
[[gnu::always_inline]] inline typename Lanes<F>::Int lanes_at_most(F x, F limit) {
    if constexpr (Lanes<F>::Count == 1) {
        return -static_cast<std::int32_t>(bits(x) <= bits(limit));
    } else {
        return bits(x) <= bits(limit);
    }
}

// All ones in the lanes below n, zeros above.
inline constexpr std::int32_t Lane_Index[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                8, 9, 10, 11, 12, 13, 14, 15};
template <class F>
[[gnu::always_inline]] inline typename Lanes<F>::Int lanes_below(int n) {
    using I = typename Lanes<F>::Int;
    return load_ints<I>(Lane_Index) < (I{} + n);
}

// Sums of the lanes, whose last bits differ; each caller keeps the one its results were made
// with and says which.
// sum_lanes: by halves, a tree of additions whose depth grows only with the logarithm of the
// lanes.
[[gnu::always_inline]] inline float sum_lanes(Float4 v) {
    return (v[0] + v[2]) + (v[1] + v[3]);
}
template <int N>
[[gnu::always_inline]] inline float sum_lanes(Lane_Vector<float, N> v) {
    typename Lane_Vector<float, N / 2>::Raw lo, hi;
    std::memcpy(&lo, &v.v, sizeof lo);
    std::memcpy(&hi, reinterpret_cast<const char*>(&v.v) + sizeof lo, sizeof hi);
    return sum_lanes(Lane_Vector<float, N / 2>{lo + hi});
}
// sum_lanes_by_pairs: neighbouring lanes first, then neighbouring pairs (eight lanes).
[[gnu::always_inline]] inline float sum_lanes_by_pairs(Float8 v) {
    return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
}
// sum_lanes_in_order: lane 0 first, then each further lane in turn, as a loop over the lanes
// would add them.
[[gnu::always_inline]] inline float sum_lanes_in_order(Float8 v) {
    float s = 0.0f;
    for (int j = 0; j < 8; ++j) s += v[j];
    return s;
}

// The nearest integer value of every lane, ties to even, for |x| below 2^22: by adding and
// removing 1.5 2^23.
template <class F>
[[gnu::always_inline]] inline F round_nearest(F x) {
    return (x + 12582912.0f) - 12582912.0f;
}

// The exponential. 2^-y for y <= cut, 0 beyond the cut (at most 125), -127 <= y, to a relative
// 2.1e-7: y = n + f with n the nearest integer, 2^-f by its series to f^6 (|f ln 2| <= 0.35),
// 2^-n put into the exponent bits. In base 2 the reduction is exact; a Gaussian exp(-4 ln 2 x)
// is 2^-(4 x) with no rounding of its argument at all. With Scale, 2^(Scale - y): the series
// scaled by 2^Scale (exactly, as powers of two are), for results that would otherwise fall below
// the normal range, where the processor takes a slow assist; where they stay normal the scaled
// result is the unscaled one times 2^Scale bit for bit.
template <int Scale = 0, class F>
[[gnu::always_inline]] inline F exp2_minus(F y, float cut) {
    using I = typename Lanes<F>::Int;
    constexpr float s = static_cast<float>(1 << Scale);
    const F c = splat_lanes<F>(cut);
    // Negative y order below every cut as bit patterns too.
    const I inside = lanes_at_most(y, c);
    const F m = select(inside, y, c) + 12582912.0f;  // 1.5 2^23: n in the low mantissa bits
    const I n = bits(m) - 0x4B400000;
    const F f = select(inside, y, c) - (m - 12582912.0f);
    const F p = s + f * (s * -0.69314718f +
                         f * (s * 0.24022651f +
                              f * (s * -0.055504109f +
                                   f * (s * 0.0096181291f +
                                        f * (s * -0.0013333558f + f * (s * 1.5403530e-4f))))));
    const I e = (127 - n) << 23;
    return floats(bits(p * floats(e)) & inside);
}

inline constexpr float Log2_E = 1.44269504f;

// exp(-q), to a relative 2.1e-7 plus 7.5e-8 |q| (the roundings of q log2 e and of log2 e): the
// exponential in base 2, 0 from q = 86.6 on (2^-125), held at 2^127 below q = -88.
template <class F>
[[gnu::always_inline]] inline F exp_minus(F q) {
    const F y = q * Log2_E, low = splat_lanes<F>(-127.0f);
    if constexpr (Lanes<F>::Count == 1) {
        return exp2_minus(y < low ? low : y, 125.0f);
    } else {
        return exp2_minus(select(y < low, low, y), 125.0f);
    }
}

// sin(2 pi t) and cos(2 pi t) of every lane, t in cycles, to about 1e-7: the whole turns of t
// taken off first, exactly, then t = q / 4 + r with q the nearest quarter, |2 pi r| <= pi / 4,
// the series of sin and cos at 2 pi r, and the quadrant q applied by exchanging and negating
// them (in arithmetic, which the compiler may contract into fused operations alike in every
// lane). The turns come off |t|, whose even neighbour the rounding sum finds up to 2^23 cycles
// (beyond, a phase in single precision is a whole number of turns, 0), and the sign goes back
// on: a phase of any size has its sine, no quadrant leaves an integer, and below 2^20 cycles no
// bit of the result changes. A lane that is no number gives no number.
template <class F>
[[gnu::always_inline]] inline void sin_cos_cycles(F phase, F& s, F& c) {
    using I = typename Lanes<F>::Int;
    const I sign = bits(phase) & (I{} + static_cast<std::int32_t>(0x80000000u));
    const F magnitude = floats(bits(phase) ^ sign);
    const F within = select(lanes_at_most(magnitude, splat_lanes<F>(8388608.0f)),
                            magnitude - round_nearest(magnitude), magnitude * 0.0f);
    const F t = floats(bits(within) ^ sign);
    const F q = round_nearest(4.0f * t);
    const F x = (t - 0.25f * q) * 6.2831855f;  // in [-pi/4, pi/4]
    const F x2 = x * x;
    const F sx =
        x * (1.0f + x2 * (-1.6666667e-1f +
                          x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * 2.7557319e-6f))));
    const F cx =
        1.0f + x2 * (-0.5f + x2 * (4.1666668e-2f + x2 * (-1.3888889e-3f + x2 * 2.4801587e-5f)));
    // A lane that is no number takes quadrant 0, its sine and cosine no number through x.
    const I finite = lanes_at_most(magnitude, splat_lanes<F>(3.4028235e38f));
    const I qi = convert<I>(select(finite, q, splat_lanes<F>(0.0f)));
    const F swap = convert<F>(qi & 1);
    const F sign_s = 1.0f - convert<F>(qi & 2);
    const F sign_c = 1.0f - convert<F>((qi + 1) & 2);
    s = sign_s * (sx + swap * (cx - sx));
    c = sign_c * (cx + swap * (sx - cx));
}

// sin x and cos x of double-precision lanes, x in radians, |x| below 2^20: x = q pi/2 + r with q
// the nearest integer, whose last bits stay in the mantissa of the rounding sum, and r in
// [-pi/4, pi/4] by a pi/2 in two parts (the first times q is exact); the series of sin r to r^11
// and of cos r to r^12, both within 1e-11 of the value; the quadrant by exchanging them and
// turning their signs. Rounded to single precision, they are the correctly rounded sine and
// cosine but for values within 1e-11 of a rounding boundary.
template <int N>
[[gnu::always_inline]] inline void sin_cos_radians(Lane_Vector<double, N> x,
                                                   Lane_Vector<double, N>& s,
                                                   Lane_Vector<double, N>& c) {
    using D = Lane_Vector<double, N>;
    using L = typename D::Mask;
    constexpr double Round = 6755399441055744.0;  // 1.5 2^52
    constexpr double Half_Pi_1 = 1.57079632673412561417e+00, Half_Pi_2 = 6.07710050650619224932e-11;
    const D qr = x * 0.63661977236758134308 + Round;
    const L quadrant{(typename L::Raw)qr.v};
    const D q = qr - Round;
    const D r = (x - q * Half_Pi_1) - q * Half_Pi_2;
    const D r2 = r * r;
    const D sr = r + r * r2 *
                         (-1.6666666666666666e-1 +
                          r2 * (8.3333333333333333e-3 +
                                r2 * (-1.9841269841269841e-4 +
                                      r2 * (2.7557319223985891e-6 + r2 * -2.5052108385441719e-8))));
    const D cr =
        1.0 + r2 * (-0.5 +
                    r2 * (4.1666666666666667e-2 +
                          r2 * (-1.3888888888888889e-3 +
                                r2 * (2.4801587301587302e-5 + r2 * (-2.7557319223985891e-7 +
                                                                    r2 * 2.0876756987868099e-9)))));
    const L odd = -(quadrant & 1);
    const L sb{(typename L::Raw)sr.v}, cb{(typename L::Raw)cr.v};
    const L sin_bits = ((odd & cb) | (~odd & sb)) ^ ((quadrant & 2) << 62);
    const L cos_bits = ((odd & sb) | (~odd & cb)) ^ (((quadrant + 1) & 2) << 62);
    s = D{(typename D::Raw)sin_bits.v};
    c = D{(typename D::Raw)cos_bits.v};
}

}  // namespace quarnel::lanes
