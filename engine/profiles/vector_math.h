#pragma once
// Elementary functions for the inner loops of the profile and structure-factor sums, written in
// plain single-precision arithmetic without branches or library calls, so that the compiler can
// run several loop iterations side by side. Cuts are made on bit patterns: integer comparisons
// cannot raise floating-point exceptions, so they may become selections.

#include <bit>
#include <cstdint>

namespace engine::vector_math {

// exp(x) for -87 <= x <= 0, to a relative 2e-7: x = n ln 2 + r with |r| <= ln 2 / 2, exp(r) by
// its series to r^6, and 2^n put into the exponent bits.
[[gnu::always_inline]] inline float exp_nonpositive(float x) {
    // Rounding to the nearest integer by adding and removing 1.5 2^23.
    const float n = (x * 1.44269504f + 12582912.0f) - 12582912.0f;
    const float r = (x - n * 0.693359375f) + n * 2.12194440e-4f;
    const float p =
        1.0f +
        r * (1.0f + r * (0.5f + r * (0.16666667f + r * (0.041666668f +
                                                        r * (0.0083333338f + r * 0.0013888889f)))));
    const std::int32_t bits = (static_cast<std::int32_t>(n) + 127) << 23;
    return p * std::bit_cast<float>(bits);
}

// exp(-q) for 0 <= q <= cut (cut at most 87), and 0 beyond the cut. Non-negative floats order
// as their bit patterns do.
[[gnu::always_inline]] inline float exp_minus(float q, float cut) {
    const std::int32_t limit = std::bit_cast<std::int32_t>(cut);
    const std::int32_t qb = std::bit_cast<std::int32_t>(q);
    const bool inside = qb <= limit;
    const float e = exp_nonpositive(-std::bit_cast<float>(inside ? qb : limit));
    return std::bit_cast<float>(std::bit_cast<std::int32_t>(e) &
                                -static_cast<std::int32_t>(inside));
}

// sin(2 pi x) and cos(2 pi x) for |x| below 2^20, to about 1e-7 absolute: x = q / 4 + r with
// q the nearest quarter, |r| <= 1/8, the series of sin and cos at 2 pi r, and the quadrant q
// applied by exchanging and negating them.
[[gnu::always_inline]] inline void sincos_2pi(float x, float& s, float& c) {
    const float q = (x * 4.0f + 12582912.0f) - 12582912.0f;
    const float r = (x - q * 0.25f) * 6.28318531f;
    const float r2 = r * r;
    const float sr =
        r * (1.0f + r2 * (-0.16666667f +
                          r2 * (0.0083333338f + r2 * (-1.9841270e-4f + r2 * 2.7557319e-6f))));
    const float cr =
        1.0f + r2 * (-0.5f + r2 * (0.041666668f + r2 * (-0.0013888889f + r2 * 2.4801587e-5f)));
    const std::int32_t qi = static_cast<std::int32_t>(q);
    const std::int32_t odd = -(qi & 1);
    const std::int32_t sb = std::bit_cast<std::int32_t>(sr), cb = std::bit_cast<std::int32_t>(cr);
    // Odd quadrants exchange the two; cos is negative in quadrants 1 and 2, sin in 2 and 3.
    const std::int32_t c_bits = ((cb & ~odd) | (sb & odd)) ^ (((qi + 1) & 2) << 30);
    const std::int32_t s_bits = ((sb & ~odd) | (cb & odd)) ^ ((qi & 2) << 30);
    s = std::bit_cast<float>(s_bits);
    c = std::bit_cast<float>(c_bits);
}

}  // namespace engine::vector_math
