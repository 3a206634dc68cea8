// The instruction sets that vector kernels are built for, and the one choice among them: the
// widest the processor has, or a narrower one set by Vector_Path_Limit (tests run each kernel
// through every path with it). The library's block products and reductions and the engine's
// lane kernels all choose here, so one limit narrows them all.
#pragma once

#include <algorithm>

namespace quarnel::detail {

// Avx2 is the x86-64-v3 level (AVX2, FMA, BMI), Avx512 the x86-64-v4 level (AVX-512 F, CD,
// BW, DQ, VL): a kernel built with target("arch=x86-64-v3") or ("arch=x86-64-v4") runs on it.
enum class Vector_Path { Baseline = 0, Avx2 = 1, Avx512 = 2 };

// Found once, at the first call (which may come from a static initialiser).
inline Vector_Path Widest_Vector_Path() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // By single features: GCC and Clang know different names of levels.
    static const Vector_Path widest = [] {
        __builtin_cpu_init();
        const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
        const bool v4 = v3 && __builtin_cpu_supports("avx512f") &&
                        __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
        return v4 ? Vector_Path::Avx512 : v3 ? Vector_Path::Avx2 : Vector_Path::Baseline;
    }();
    return widest;
#else
    return Vector_Path::Baseline;
#endif
}
inline Vector_Path Vector_Path_Limit = Vector_Path::Avx512;
inline Vector_Path Vector_Path_In_Use() {
    return std::min(Widest_Vector_Path(), Vector_Path_Limit);
}

// One of three variants by the path in use: a kernel's table of entry points.
template <class T>
T Variant_In_Use(T baseline, T avx2, T avx512) {
    switch (Vector_Path_In_Use()) {
        case Vector_Path::Avx512:
            return avx512;
        case Vector_Path::Avx2:
            return avx2;
        case Vector_Path::Baseline:
            break;
    }
    return baseline;
}

}  // namespace quarnel::detail

// NAME PARAMS built for each path from BODY, an always-inline function taking ARGS (its lambdas
// always inlined too: numerics/vector_lanes.h says why), and run on the path in use: the plain
// instruction set, AVX2_TARGET and AVX512_TARGET (target attribute strings; a kernel whose
// results must not change with fused products names a set without FMA, and the same set on both
// paths keeps one result for both). The variants are NAME_Baseline, NAME_Avx2 and NAME_Avx512.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUARNEL_VECTOR_VARIANTS_FOR(RET, NAME, BODY, PARAMS, ARGS, AVX2_TARGET, AVX512_TARGET) \
    [[maybe_unused]] static RET NAME##_Baseline PARAMS {                                       \
        return BODY ARGS;                                                                      \
    }                                                                                          \
    [[maybe_unused]] __attribute__((target(AVX2_TARGET))) static RET NAME##_Avx2 PARAMS {      \
        return BODY ARGS;                                                                      \
    }                                                                                          \
    [[maybe_unused]] __attribute__((target(AVX512_TARGET))) static RET NAME##_Avx512 PARAMS {  \
        return BODY ARGS;                                                                      \
    }                                                                                          \
    RET NAME PARAMS {                                                                          \
        return ::quarnel::detail::Variant_In_Use(NAME##_Baseline, NAME##_Avx2, NAME##_Avx512)  \
            ARGS;                                                                              \
    }
#else
#define QUARNEL_VECTOR_VARIANTS_FOR(RET, NAME, BODY, PARAMS, ARGS, AVX2_TARGET, AVX512_TARGET) \
    RET NAME PARAMS {                                                                          \
        return BODY ARGS;                                                                      \
    }
#endif
// The same for the x86-64-v3 and x86-64-v4 levels.
#define QUARNEL_VECTOR_VARIANTS(RET, NAME, BODY, PARAMS, ARGS) \
    QUARNEL_VECTOR_VARIANTS_FOR(RET, NAME, BODY, PARAMS, ARGS, "arch=x86-64-v3", "arch=x86-64-v4")
