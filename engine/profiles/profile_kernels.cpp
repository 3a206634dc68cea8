#include "engine/profiles/profile_kernels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "numerics/vector_lanes.h"
#include "numerics/vector_path.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace engine {

namespace {

using namespace pv_constants;

float tch_sum(float HG, float HL) {
    const float g2 = HG * HG;
    const float l2 = HL * HL;
    return g2 * g2 * HG + 2.69269f * g2 * g2 * HL + 2.42843f * g2 * HG * l2 +
           4.47163f * g2 * l2 * HL + 0.07842f * HG * l2 * l2 + l2 * l2 * HL;
}

// Fifth root of the sum S of the two widths. Widths near the 1.0e-10 that negative widths are
// fixed to make S underflow in single precision (and very large ones overflow); the same root
// is then taken of the sum of the widths scaled by the larger one, which the formula allows
// because S is homogeneous of degree 5.
float tch_root(float HG, float HL, float S) {
    if ((S >= FLT_MIN && S <= FLT_MAX) || !(S >= 0.0f)) return std::pow(S, 0.2f);
    const float m = std::fmax(HG, HL);
    if (!(m > 0.0f)) return 0.0f;
    return m * std::pow(tch_sum(HG / m, HL / m), 0.2f);
}

float tch_eta(float q) {
    const float eta = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
    return eta < 1.0e-6f ? 1.0e-6f : eta;
}

float tch_deta_dq(float q) {
    return 1.36603f - 0.95438f * q + 0.33348f * q * q;
}

float tch_ratio(float HL, float H) {
    return H > 0.0f ? HL / H : 0.0f;
}

void tch_width_derivs(float HG, float HL, float H, float& dH_dHG, float& dH_dHL) {
    const float H4 = H * H * H * H;
    float g = HG, l = HL, f;
    if (H4 >= FLT_MIN) {
        f = 0.2f / H4;
    } else if (H > 0.0f) {
        // As in the fifth root: the widths scaled by H keep 0.2 / H^4 out of overflow.
        g = HG / H, l = HL / H, f = 0.2f;
    } else {
        dH_dHG = dH_dHL = 0.0f;
        return;
    }
    const float g2 = g * g, l2 = l * l;
    dH_dHG = f * (5.0f * g2 * g2 + 10.77076f * g2 * g * l + 7.28529f * g2 * l2 +
                  8.94326f * g * l2 * l + 0.07842f * l2 * l2);
    dH_dHL = f * (2.69269f * g2 * g2 + 4.85686f * g2 * g * l + 13.41489f * g2 * l2 +
                  0.31368f * g * l2 * l + 5.0f * l2 * l2);
}

// Profile function 5 with its asymmetry factor, lane by lane; the exponentials in base 2
// (exp(-4 ln 2 x) = 2^-(4 x), exp(-x) = 2^-(x log2 e)), cut where they leave the normal range.
using namespace quarnel::lanes;

template <class F>
struct PV_Asym_Lanes {
    F value, width, position, mixing, fa, fb;
};

template <class F>
[[gnu::always_inline]] inline PV_Asym_Lanes<F> pv_asym_lanes(F delta, F inv_H, F eta, F b_a,
                                                             F b_b) {
    using I = typename Lanes<F>::Int;
    const F one = splat_lanes<F>(1.0f), zero{};
    const F z = delta * inv_H, x2 = z * z;
    const F E = exp2_minus(4.0f * x2, 125.0f);
    const F L = one / (one + 4.0f * x2);
    const F P = (one - eta) * Gauss_Height * E + eta * Lorentz_Height * L;
    const F e = exp2_minus(1.44269504f * x2, 125.0f);
    const F Fa = 2.0f * z * e, Fb = Fa * (4.0f * x2 - 3.0f);
    const F dFa = 2.0f * e * (one - 2.0f * x2);
    const F dFb = dFa * (4.0f * x2 - 3.0f) + 8.0f * z * Fa;
    const F A0 = one - (b_a * Fa + b_b * Fb);
    const I moving = positive_lanes(A0);
    const F A = select(moving, A0, splat_lanes<F>(1.0e-4f));
    const F inv_A = one / A;
    // d ln A by the peak position (z falls as it rises).
    const F k = select(moving, (b_a * dFa + b_b * dFb) * inv_H * inv_A, zero);
    const I positive = positive_lanes(P);
    const F inv_P = one / select(positive, P, one);
    const F ratio = (eta * 2.546479f * L * L + (one - eta) * 2.6046731f * E) * inv_P;
    return {A * P * inv_H,
            select(positive, (2.0f * ratio * x2 - one) * inv_H + k * z, zero),
            select(positive, 2.0f * ratio * z * inv_H + k, zero),
            select(positive, (Lorentz_Height * L - Gauss_Height * E) * inv_P, zero),
            select(moving, Fa * inv_A, zero),
            select(moving, Fb * inv_A, zero)};
}

template <class F>
[[gnu::always_inline]] inline void pv_asym_block(const PV_Asym_Peaks& p) {
    constexpr int Lc = Lanes<F>::Count;
    using I = typename Lanes<F>::Int;
    const F zero{}, one = splat_lanes<F>(1.0f), X = splat_lanes<F>(p.X);
    const float window = p.Window2 > 0.0f ? p.Window2 : 3.0e38f;
    for (int i = 0; i < p.Count; i += Lc) {
        // Spare lanes of the last block: a peak at the point, without asymmetry, whose outputs
        // are set to 0.
        const I real = lanes_below<F>(p.Count - i);
        F delta = select(real, X - load_lanes<F>(p.X0 + i), zero);
        if (p.X0_Low) delta = select(real, delta - load_lanes<F>(p.X0_Low + i), zero);
        const F inv_H = select(real, load_lanes<F>(p.Inv_H + i), one);
        const PV_Asym_Lanes<F> r =
            pv_asym_lanes<F>(delta, inv_H, select(real, load_lanes<F>(p.Eta + i), zero),
                             select(real, load_lanes<F>(p.Asym_A + i), zero),
                             select(real, load_lanes<F>(p.Asym_B + i), zero));
        const F z = delta * inv_H;
        const I inside = lanes_at_most(z * z, splat_lanes<F>(window)) & real;
        I ranged = inside;
        if (p.In_Asym_Range) {
            ranged &= load_ints<I>(p.In_Asym_Range + i) != I{};
        }
        store_lanes(p.Value + i, select(inside, r.value, zero));
        store_lanes(p.Width + i, select(inside, r.width, zero));
        store_lanes(p.Position + i, select(inside, r.position, zero));
        store_lanes(p.Mixing + i, select(inside, r.mixing, zero));
        store_lanes(p.Asym_Fa + i, select(ranged, r.fa, zero));
        store_lanes(p.Asym_Fb + i, select(ranged, r.fb, zero));
    }
    // Callers sum whole blocks of PV_Batch_Lanes, wider than these lanes: the blocks of narrower
    // lanes that lie wholly beyond the last peak hold 0 too.
    for (int i = (p.Count + Lc - 1) / Lc * Lc; i < PV_Batch_Room(p.Count); i += Lc) {
        for (float* out : {p.Value, p.Width, p.Position, p.Mixing, p.Asym_Fa, p.Asym_Fb})
            store_lanes(out + i, zero);
    }
}

using PV_Asym_Kernel = void (*)(const PV_Asym_Peaks&);

// Eight lanes in the AVX2 and plain variants (GCC builds the comparisons of sixteen generic
// lanes into vectors of integers lane by lane in scalar code); the AVX variants contract
// products and sums, so results may differ between processors in the last place.
static_assert(PV_Batch_Lanes % 8 == 0 && PV_Batch_Lanes % 16 == 0);
void pv_asym_plain(const PV_Asym_Peaks& p) {
    pv_asym_block<Float8>(p);
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PV_V4 __attribute__((target("arch=x86-64-v4"), always_inline)) inline

// AVX-512 in sixteen lanes with the comparisons kept in mask registers.

// 2^(Scale - y) for 0 <= y <= 125, 0 beyond: the lanes' exponential on the sixteen lanes of a
// register (its series and power of two are built as fused operations here, the same in every
// lane).
template <int Scale = 0>
PV_V4 __m512 exp2_16(__m512 y) {
    using quarnel::lanes::Float16;
    return quarnel::lanes::exp2_minus<Scale>(Float16{y}, 125.0f).v;
}

// 1 / d to about one unit in the last place: the 14-bit reciprocal and one Newton step, which
// costs a fraction of a division; 0 in the lanes left out.
PV_V4 __m512 reciprocal_16(__mmask16 lanes, __m512 d) {
    const __m512 r = _mm512_maskz_rcp14_ps(lanes, d);
    return _mm512_fmadd_ps(r, _mm512_fnmadd_ps(d, r, _mm512_set1_ps(1.0f)), r);
}

PV_V4 void store_zero_16(const PV_Asym_Peaks& p, int i) {
    const __m512 zero = _mm512_setzero_ps();
    _mm512_storeu_ps(p.Value + i, zero);
    _mm512_storeu_ps(p.Width + i, zero);
    _mm512_storeu_ps(p.Position + i, zero);
    _mm512_storeu_ps(p.Mixing + i, zero);
    _mm512_storeu_ps(p.Asym_Fa + i, zero);
    _mm512_storeu_ps(p.Asym_Fb + i, zero);
}

__attribute__((target("arch=x86-64-v4"))) void pv_asym_v4(const PV_Asym_Peaks& peaks) {
    // A copy, which the stores cannot change: the pointers and the count stay in registers.
    const PV_Asym_Peaks p = peaks;
    const __m512 one = _mm512_set1_ps(1.0f), zero = _mm512_setzero_ps();
    const __m512 X = _mm512_set1_ps(p.X);
    const __m512 window = _mm512_set1_ps(p.Window2 > 0.0f ? p.Window2 : 3.0e38f);
    for (int i = 0; i < p.Count; i += 16) {
        const int left = p.Count - i;
        // Spare lanes of the last block are left out and their outputs set to 0; they read 0
        // for every input, which keeps them finite (z = 0).
        const __mmask16 real = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1u);
        __m512 delta = _mm512_sub_ps(X, _mm512_maskz_loadu_ps(real, p.X0 + i));
        if (p.X0_Low) delta = _mm512_sub_ps(delta, _mm512_maskz_loadu_ps(real, p.X0_Low + i));
        const __m512 inv_H = _mm512_maskz_loadu_ps(real, p.Inv_H + i);
        const __m512 z = _mm512_mul_ps(delta, inv_H), x2 = _mm512_mul_ps(z, z);
        const __mmask16 inside = _mm512_mask_cmp_ps_mask(real, x2, window, _CMP_LE_OQ);
        if (inside == 0) {
            store_zero_16(p, i);
            continue;
        }
        const __m512 eta = _mm512_maskz_loadu_ps(real, p.Eta + i);
        const __m512 b_a = _mm512_maskz_loadu_ps(real, p.Asym_A + i);
        const __m512 b_b = _mm512_maskz_loadu_ps(real, p.Asym_B + i);
        // The Gaussian scaled by 2^24: near the cut its products with the mixing and the
        // heights would fall below the normal range, which the processor handles by a slow
        // assist. Where they stay normal the shape comes out the same bit for bit.
        constexpr float Unscale = 1.0f / 16777216.0f;
        const __m512 E24 = exp2_16<24>(_mm512_mul_ps(_mm512_set1_ps(4.0f), x2));
        const __m512 L = reciprocal_16(0xFFFF, _mm512_fmadd_ps(_mm512_set1_ps(4.0f), x2, one));
        // The two terms of the shape; the Lorentzian's denominator serves again in the
        // derivatives (d/dx of 1 / (1 + 4 x) is -4 L^2).
        const __m512 gauss24 = _mm512_mul_ps(_mm512_sub_ps(one, eta), E24);
        const __m512 lorentz = _mm512_mul_ps(_mm512_mul_ps(eta, L), _mm512_set1_ps(Lorentz_Height));
        const __m512 P = _mm512_fmadd_ps(gauss24, _mm512_set1_ps(Gauss_Height * Unscale), lorentz);
        const __mmask16 positive = _mm512_mask_cmp_ps_mask(inside, P, zero, _CMP_GT_OQ);
        const __m512 inv_P = reciprocal_16(positive, P);
        // A quarter of -d ln P / dx at x = z^2, and from it the relative derivative by the
        // position without the asymmetry, 2 (-d ln P / dx) z / H.
        const __m512 quarter =
            _mm512_mul_ps(_mm512_fmadd_ps(gauss24, _mm512_set1_ps(0.65116828f * Unscale),
                                          _mm512_mul_ps(lorentz, L)),
                          inv_P);
        const __m512 z8 = _mm512_mul_ps(_mm512_set1_ps(8.0f), z);
        const __m512 slope = _mm512_mul_ps(quarter, _mm512_mul_ps(z8, inv_H));
        _mm512_storeu_ps(
            p.Mixing + i,
            _mm512_maskz_mul_ps(positive,
                                _mm512_fnmadd_ps(E24, _mm512_set1_ps(Gauss_Height * Unscale),
                                                 _mm512_mul_ps(L, _mm512_set1_ps(Lorentz_Height))),
                                inv_P));
        // The relative derivative by the width follows from that by the position:
        // d ln V / dH = (z d ln V / dX0) - 1 / H, the asymmetry's share included.
        __m512 position;
        __mmask16 ranged = inside;
        if (p.In_Asym_Range) {
            const __m512i flags = _mm512_maskz_loadu_epi32(real, p.In_Asym_Range + i);
            ranged = _mm512_mask_test_epi32_mask(inside, flags, flags);
        }
        if (ranged == 0) {
            // All peaks of the block beyond the asymmetry range: A = 1 and no sensitivities.
            _mm512_storeu_ps(p.Value + i, _mm512_maskz_mul_ps(inside, P, inv_H));
            position = _mm512_maskz_mov_ps(positive, slope);
            _mm512_storeu_ps(p.Asym_Fa + i, zero);
            _mm512_storeu_ps(p.Asym_Fb + i, zero);
        } else {
            // 2 exp(-x), the factor 2 of Fa and its derivative taken into the series.
            const __m512 e2 = exp2_16<1>(_mm512_mul_ps(_mm512_set1_ps(1.44269504f), x2));
            const __m512 Fa = _mm512_mul_ps(z, e2);
            const __m512 w = _mm512_fmsub_ps(_mm512_set1_ps(4.0f), x2, _mm512_set1_ps(3.0f));
            const __m512 Fb = _mm512_mul_ps(Fa, w);
            if (_mm512_test_epi32_mask(_mm512_castps_si512(_mm512_or_ps(b_a, b_b)),
                                       _mm512_set1_epi32(0x7FFFFFFF)) != 0) {
                const __m512 dFa =
                    _mm512_mul_ps(e2, _mm512_fnmadd_ps(_mm512_set1_ps(2.0f), x2, one));
                const __m512 dFb = _mm512_fmadd_ps(dFa, w, _mm512_mul_ps(z8, Fa));
                const __m512 A0 =
                    _mm512_sub_ps(one, _mm512_fmadd_ps(b_a, Fa, _mm512_mul_ps(b_b, Fb)));
                const __mmask16 moving = _mm512_cmp_ps_mask(A0, zero, _CMP_GT_OQ);
                const __m512 A = _mm512_mask_blend_ps(moving, _mm512_set1_ps(1.0e-4f), A0);
                const __m512 inv_A = reciprocal_16(0xFFFF, A);
                // d ln A by the peak position (z falls as it rises).
                const __m512 k = _mm512_maskz_mul_ps(
                    moving,
                    _mm512_mul_ps(_mm512_fmadd_ps(b_a, dFa, _mm512_mul_ps(b_b, dFb)), inv_H),
                    inv_A);
                _mm512_storeu_ps(p.Value + i,
                                 _mm512_maskz_mul_ps(inside, _mm512_mul_ps(A, P), inv_H));
                position = _mm512_maskz_add_ps(positive, slope, k);
                const __mmask16 held = moving & ranged;
                _mm512_storeu_ps(p.Asym_Fa + i, _mm512_maskz_mul_ps(held, Fa, inv_A));
                _mm512_storeu_ps(p.Asym_Fb + i, _mm512_maskz_mul_ps(held, Fb, inv_A));
            } else {
                // No asymmetry in the block: A = 1 throughout.
                _mm512_storeu_ps(p.Value + i, _mm512_maskz_mul_ps(inside, P, inv_H));
                position = _mm512_maskz_mov_ps(positive, slope);
                _mm512_storeu_ps(p.Asym_Fa + i, _mm512_maskz_mov_ps(ranged, Fa));
                _mm512_storeu_ps(p.Asym_Fb + i, _mm512_maskz_mov_ps(ranged, Fb));
            }
        }
        _mm512_storeu_ps(p.Position + i, position);
        _mm512_storeu_ps(p.Width + i, _mm512_maskz_fmsub_ps(positive, z, position, inv_H));
    }
}
#undef PV_V4
__attribute__((target("arch=x86-64-v3"))) void pv_asym_v3(const PV_Asym_Peaks& p) {
    pv_asym_block<Float8>(p);
}
#endif

}  // namespace

void Calc_PV_Asym_Profiles(const PV_Asym_Peaks& peaks) {
    if (peaks.Count <= 0) return;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    quarnel::detail::Variant_In_Use(pv_asym_plain, pv_asym_v3, pv_asym_v4)(peaks);
#else
    pv_asym_plain(peaks);
#endif
}

void Calc_TCH_Width_Eta(float HG, float HL, float& H, float& eta) {
    H = tch_root(HG, HL, tch_sum(HG, HL));
    eta = tch_eta(tch_ratio(HL, H));
}

void Calc_TCH_Width_Eta_Deriv(float HG, float HL, float H, float& dH_dHG, float& dH_dHL,
                              float& deta_dHG, float& deta_dHL) {
    tch_width_derivs(HG, HL, H, dH_dHG, dH_dHL);
    if (!(H > 0.0f)) {
        deta_dHG = deta_dHL = 0.0f;
        return;
    }
    const float q = HL / H;
    const float deta_dq = tch_deta_dq(q);
    deta_dHL = (1.0f - q * dH_dHL) * deta_dq / H;
    deta_dHG = -deta_dq * q * dH_dHG / H;
}

void Calc_TCH_Mode(int mode, float HG, float HL, float& H, float& q, float* eta, float* dH_dHG,
                   float* dH_dHL, float* deta_dq) {
    switch (mode) {
        case 0: {
            const float S = tch_sum(HG, HL);
            H = tch_root(HG, HL, std::fabs(S));
            q = tch_ratio(HL, H);
            if (eta) *eta = tch_eta(q);
            break;
        }
        case 1:
            if (dH_dHG && dH_dHL) tch_width_derivs(HG, HL, H, *dH_dHG, *dH_dHL);
            break;
        case 2:
            if (deta_dq) *deta_dq = tch_deta_dq(q);
            break;
        default:
            break;
    }
}

namespace {

// The Gaussian part of Calc_PV_Shape.
inline float pv_gauss(float x) {
    // Far in the tails the Gaussian is below the smallest normal float: expf would take its slow
    // path to return a subnormal or 0 that no sum beside the Lorentzian part can see.
    const float q = Four_Ln2 * x;
    return q < 87.0f ? Gauss_Height * std::exp(-q) : 0.0f;
}

}  // namespace

float Calc_PV_Shape(float eta, float x) {
    return PV_Mix(eta, pv_gauss(x), x);
}

void Calc_PV_Shapes(float eta, const float* x, float* shape, int count) {
    namespace ln = quarnel::lanes;
    int i = 0;
    for (; i + 8 <= count; i += 8) ln::store(shape + i, PV_Shape_Base2(eta, ln::load(x + i)));
    for (; i < count; ++i) shape[i] = PV_Shape_Base2(eta, x[i]);
}

float Calc_PV_Shape_Deriv(float eta, float x) {
    const float d = 1.0f + 4.0f * x;
    return 2.546479f * eta / (d * d) + (1.0f - eta) * 2.6046731f * std::exp(-Four_Ln2 * x);
}

float Calc_PV_Eta_Deriv(float x) {
    return Lorentz_Height / (1.0f + 4.0f * x) - Gauss_Height * std::exp(-Four_Ln2 * x);
}

float Calc_PV_Eta_Deriv_Raw(float x) {
    return 1.0f / (1.0f + 4.0f * x) - std::exp(-Four_Ln2 * x);
}

void Calc_PV_To_Voigt_Widths(float H, float eta, float& HG, float& HL) {
    constexpr float pi = 3.1415927f;
    const float phi = 2.0f * (eta / pi + (1.0f - eta) / Sqrt_Pi_Over_Ln2);
    const float beta = H / phi;
    if (phi < Lorentz_Height) {
        HG = 2.0f * beta / Sqrt_Pi_Over_Ln2;
        HL = 0.0f;
        return;
    }
    HG =
        beta *
        (0.642f + 1.4187f * std::sqrt(phi - Lorentz_Height) - 2.2043f * phi + 1.8706f * phi * phi) *
        2.0f / Sqrt_Pi_Over_Ln2;
    HL = beta * (2.0207f - 0.4803f * phi - 1.7756f * phi * phi) * Lorentz_Height;
}

}  // namespace engine
