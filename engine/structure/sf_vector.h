#pragma once
// Eight single-precision lanes in one value for the structure-factor loops, which the compiler
// would not run side by side on its own at -O2: GCC and Clang keep an F8 in one AVX register
// (two SSE registers without AVX). The sine, cosine and exponential are the polynomial forms of
// structure_common.h, lane by lane.

#include <cstdint>

#include "engine/structure/lane_vectors.h"
#include "engine/structure/structure_common.h"

namespace engine::sf::vec {

static_assert(Op_Lanes == 8, "the lanes of the structure-factor loops are eight floats");

// Eight lanes, and four for a last block of at most four atoms, with the loads, stores and bit
// casts of lane_vectors.h. Lanes are summed in order (sum_lanes_in_order), as the loops over the
// atoms they replace added them.
using F8 = lanes::Float8;
using I8 = lanes::Int8;
using F4 = lanes::Float4;
using I4 = lanes::Int4;
template <class V>
using Lanes_Of = lanes::Lanes<V>;
using lanes::bits;
using lanes::floats;
using lanes::load;
using lanes::load_lanes;
using lanes::splat;
using lanes::store;
using lanes::sum_lanes_in_order;

// Round_Nearest of every lane.
template <class V>
[[gnu::always_inline]] inline V round_nearest(V x) {
    return (x + 12582912.0f) - 12582912.0f;
}

// Sin_Cos_Cycles of every lane.
template <class V>
[[gnu::always_inline]] inline void sin_cos_cycles(V t, V& s, V& c) {
    using I = typename Lanes_Of<V>::Int;
    const V q = round_nearest(4.0f * t);
    const V x = (t - 0.25f * q) * Two_Pi;
    const V x2 = x * x;
    const V sx =
        x * (1.0f + x2 * (-1.6666667e-1f +
                          x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * 2.7557319e-6f))));
    const V cx =
        1.0f + x2 * (-0.5f + x2 * (4.1666668e-2f + x2 * (-1.3888889e-3f + x2 * 2.4801587e-5f)));
    const I qi = __builtin_convertvector(q, I);
    const V swap = __builtin_convertvector(qi & 1, V);
    const V sign_s = 1.0f - __builtin_convertvector(qi & 2, V);
    const V sign_c = 1.0f - __builtin_convertvector((qi + 1) & 2, V);
    s = sign_s * (sx + swap * (cx - sx));
    c = sign_c * (cx + swap * (sx - cx));
}

// Exp_Neg of every lane.
template <class V>
[[gnu::always_inline]] inline V exp_neg(V x) {
    using I = typename Lanes_Of<V>::Int;
    const V k = round_nearest(x * 1.44269504f);
    const V r = (x - k * 0.693145752f) - k * 1.42860677e-6f;
    const V p =
        1.0f + r * (1.0f + r * (0.5f + r * (1.6666667e-1f +
                                            r * (4.1666668e-2f +
                                                 r * (8.3333338e-3f +
                                                      r * (1.3888889e-3f + r * 1.9841270e-4f))))));
    I e = __builtin_convertvector(k, I) + 127;
    e = e < 0 ? 0 : e;
    e = e > 255 ? 255 : e;
    return p * floats(e << 23);
}

}  // namespace engine::sf::vec
