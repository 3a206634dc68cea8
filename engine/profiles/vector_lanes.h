#pragma once
// Eight single-precision lanes in one value, for the inner loops of the fast profile paths that
// the compiler would not run side by side on its own at -O2: GCC and Clang keep a Float8 in one
// AVX register (two SSE registers in a build without AVX) and apply arithmetic lane by lane.
// Selections and cuts work on the lanes' bit patterns, as in vector_math.h.

#include <cstdint>
#include <cstring>

#include "engine/structure/lane_vectors.h"

namespace engine::vector_lanes {

// The lanes and their loads, stores, bit casts, selections and sums are those of
// lane_vectors.h, shared with the structure-factor lanes.
using lanes::bits;
using lanes::Float16;
using lanes::Float4;
using lanes::Float8;
using lanes::floats;
using lanes::Int16;
using lanes::Int8;
using lanes::Lanes;
using lanes::load;
using lanes::load_lanes;
using lanes::select;
using lanes::splat;
using lanes::splat_lanes;
using lanes::store;
using lanes::store_lanes;
using lanes::sum_lanes;

// exp(-q) for 0 <= q, 0 beyond cut (at most 87): exp_minus of vector_math.h, lane by lane.
[[gnu::always_inline]] inline Float8 exp_minus(Float8 q, float cut) {
    const Int8 inside = bits(q) <= bits(splat(cut));
    const Float8 x = -select(inside, q, splat(cut));
    const Float8 n = (x * 1.44269504f + 12582912.0f) - 12582912.0f;
    const Float8 r = (x - n * 0.693359375f) + n * 2.12194440e-4f;
    const Float8 p =
        1.0f +
        r * (1.0f + r * (0.5f + r * (0.16666667f + r * (0.041666668f +
                                                        r * (0.0083333338f + r * 0.0013888889f)))));
    const Int8 e = (__builtin_convertvector(n, Int8) + 127) << 23;
    return floats(bits(p * floats(e)) & inside);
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
    return bits(x) <= bits(limit);
}

// All ones in the lanes below n, zeros above.
inline constexpr std::int32_t Lane_Index[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                8, 9, 10, 11, 12, 13, 14, 15};
template <class F>
[[gnu::always_inline]] inline typename Lanes<F>::Int lanes_below(int n) {
    typename Lanes<F>::Int index;
    std::memcpy(&index, Lane_Index, sizeof index);
    return index < (typename Lanes<F>::Int{} + n);
}

// 2^-y for 0 <= y, 0 beyond cut (at most 125), to a relative 2e-7: y = n + f with n the nearest
// integer, 2^-f by its series to f^6 (|f ln 2| <= 0.35), 2^-n put into the exponent bits. In
// base 2 the reduction is exact, which spares the two-part ln 2 of exp_minus.
template <class F>
[[gnu::always_inline]] inline F exp2_minus(F y, float cut) {
    using I = typename Lanes<F>::Int;
    const F c = splat_lanes<F>(cut);
    const I inside = bits(y) <= bits(c);
    const F m = select(inside, y, c) + 12582912.0f;  // 1.5 2^23: n in the low mantissa bits
    const I n = bits(m) - 0x4B400000;
    const F f = select(inside, y, c) - (m - 12582912.0f);
    const F p =
        1.0f + f * (-0.69314718f +
                    f * (0.24022651f +
                         f * (-0.055504109f +
                              f * (0.0096181291f + f * (-0.0013333558f + f * 1.5403530e-4f)))));
    const I e = (127 - n) << 23;
    return floats(bits(p * floats(e)) & inside);
}

}  // namespace engine::vector_lanes
