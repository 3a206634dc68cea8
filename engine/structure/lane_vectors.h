#pragma once
// Four, eight or sixteen single-precision lanes in one value, for the inner loops that the
// compiler would not run side by side on its own at -O2 (the structure-factor lanes of
// sf_vector.h, the fast profile paths of engine/profiles/vector_lanes.h): GCC and Clang keep a
// Float8 in one AVX register (two SSE registers in a build without AVX), a Float16 in one
// AVX-512 register, and apply arithmetic lane by lane. Selections and cuts work on the lanes'
// bit patterns.

#include <cstdint>
#include <cstring>

// GCC notes that passing these values changes the calling convention between AVX and non-AVX
// code; they never cross a function boundary that is not inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace engine::lanes {

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef std::int32_t Int8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));
typedef std::int32_t Int16 __attribute__((vector_size(64)));

// The integer lanes and the number of lanes of each width.
template <class F>
struct Lanes;
template <>
struct Lanes<Float4> {
    using Int = Int4;
    static constexpr int Count = 4;
};
template <>
struct Lanes<Float8> {
    using Int = Int8;
    static constexpr int Count = 8;
};
template <>
struct Lanes<Float16> {
    using Int = Int16;
    static constexpr int Count = 16;
};

template <class F = Float8>
[[gnu::always_inline]] inline F load_lanes(const float* p) {
    F v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class F>
[[gnu::always_inline]] inline void store_lanes(float* p, F v) {
    std::memcpy(p, &v, sizeof v);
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
    typename Lanes<F>::Int i;
    std::memcpy(&i, &v, sizeof i);
    return i;
}
[[gnu::always_inline]] inline Float4 floats(Int4 i) {
    Float4 v;
    std::memcpy(&v, &i, sizeof v);
    return v;
}
[[gnu::always_inline]] inline Float8 floats(Int8 i) {
    Float8 v;
    std::memcpy(&v, &i, sizeof v);
    return v;
}
[[gnu::always_inline]] inline Float16 floats(Int16 i) {
    Float16 v;
    std::memcpy(&v, &i, sizeof v);
    return v;
}
// mask ? a : b, lane by lane, for masks of all ones or all zeros.
template <class F>
[[gnu::always_inline]] inline F select(typename Lanes<F>::Int mask, F a, F b) {
    return floats((mask & bits(a)) | (~mask & bits(b)));
}

// Two sums of the lanes, whose last bits differ; each caller keeps the one its results were
// made with.
// sum_lanes: by halves, a tree of additions whose depth grows only with the logarithm of the
// lanes (the fast profile paths).
[[gnu::always_inline]] inline float sum_lanes(Float4 v) {
    return (v[0] + v[2]) + (v[1] + v[3]);
}
[[gnu::always_inline]] inline float sum_lanes(Float8 v) {
    Float4 lo, hi;
    std::memcpy(&lo, &v, sizeof lo);
    std::memcpy(&hi, reinterpret_cast<const char*>(&v) + sizeof lo, sizeof hi);
    return sum_lanes(lo + hi);
}
[[gnu::always_inline]] inline float sum_lanes(Float16 v) {
    Float8 lo, hi;
    std::memcpy(&lo, &v, sizeof lo);
    std::memcpy(&hi, reinterpret_cast<const char*>(&v) + sizeof lo, sizeof hi);
    return sum_lanes(lo + hi);
}
// sum_lanes_in_order: lane 0 first, then each further lane in turn, as a loop over the atoms
// would add them (the structure factors).
[[gnu::always_inline]] inline float sum_lanes_in_order(Float8 v) {
    float s = 0.0f;
    for (int j = 0; j < 8; ++j) s += v[j];
    return s;
}

}  // namespace engine::lanes
