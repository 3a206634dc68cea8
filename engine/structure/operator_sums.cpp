#include "engine/structure/operator_sums.h"

// On x86-64 the loops are also built for AVX2 with FMA, chosen at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(__SANITIZE_ADDRESS__)
#define SF_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define SF_CLONES
#endif

namespace engine::sf {

namespace {

template <bool Acentric, bool Aniso, bool Derivs, bool Beta_Derivs>
[[gnu::always_inline]] inline void Sums_Body(const Operator_Lanes& L, const float r[3],
                                             const float beta[6], Operator_Sums& out) {
    constexpr int N = Op_Lanes;
    float c_sum[N] = {}, s_sum[N] = {};
    float sh[3][N] = {}, ch[3][N] = {};
    float chh[6][N] = {}, shh[6][N] = {};
    const float x = r[0], y = r[1], z = r[2];
    const float b11 = beta[0], b22 = beta[1], b33 = beta[2];
    const float b12 = 2.0f * beta[3], b13 = 2.0f * beta[4], b23 = 2.0f * beta[5];
    for (int block = 0; block < L.padded; block += N) {
        for (int j = 0; j < N; ++j) {
            const int k = block + j;
            const float h1 = L.h1[k], h2 = L.h2[k], h3 = L.h3[k];
            const float t = h1 * x + h2 * y + h3 * z + L.tau[k];
            float s, c;
            Sin_Cos_Cycles(t, s, c);
            float T = L.w[k];
            if constexpr (Aniso) {
                T *= Exp_Neg(-(b11 * h1 * h1 + b22 * h2 * h2 + b33 * h3 * h3 + b12 * h1 * h2 +
                               b13 * h1 * h3 + b23 * h2 * h3));
            }
            const float tc = T * c;
            const float ts = T * s;
            c_sum[j] += tc;
            if constexpr (Acentric) s_sum[j] += ts;
            if constexpr (Derivs) {
                sh[0][j] += ts * h1;
                sh[1][j] += ts * h2;
                sh[2][j] += ts * h3;
                if constexpr (Acentric) {
                    ch[0][j] += tc * h1;
                    ch[1][j] += tc * h2;
                    ch[2][j] += tc * h3;
                }
            }
            if constexpr (Beta_Derivs) {
                const float p[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
                for (int u = 0; u < 6; ++u) {
                    chh[u][j] += tc * p[u];
                    if constexpr (Acentric) shh[u][j] += ts * p[u];
                }
            }
        }
    }
    for (int j = 0; j < N; ++j) {
        out.C += c_sum[j];
        out.S += s_sum[j];
        for (int m = 0; m < 3; ++m) {
            out.Sh[m] += sh[m][j];
            out.Ch[m] += ch[m][j];
        }
        for (int u = 0; u < 6; ++u) {
            out.Chh[u] += chh[u][j];
            out.Shh[u] += shh[u][j];
        }
    }
}

using Sums_Function = void (*)(const Operator_Lanes&, const float*, const float*, Operator_Sums&);

#define SF_SUMS_VARIANT(name, acentric, aniso, derivs, beta)                         \
    SF_CLONES void name(const Operator_Lanes& L, const float* r, const float* beta_, \
                        Operator_Sums& out) {                                        \
        Sums_Body<acentric, aniso, derivs, beta>(L, r, beta_, out);                  \
    }

SF_SUMS_VARIANT(Sums_c, false, false, false, false)
SF_SUMS_VARIANT(Sums_cd, false, false, true, false)
SF_SUMS_VARIANT(Sums_ca, false, true, false, false)
SF_SUMS_VARIANT(Sums_cad, false, true, true, false)
SF_SUMS_VARIANT(Sums_cadb, false, true, true, true)
SF_SUMS_VARIANT(Sums_a, true, false, false, false)
SF_SUMS_VARIANT(Sums_ad, true, false, true, false)
SF_SUMS_VARIANT(Sums_aa, true, true, false, false)
SF_SUMS_VARIANT(Sums_aad, true, true, true, false)
SF_SUMS_VARIANT(Sums_aadb, true, true, true, true)

#undef SF_SUMS_VARIANT

}  // namespace

void Atom_Operator_Sums(const Operator_Lanes& lanes, const float r[3], const float beta[6],
                        const Sum_Kinds& kinds, Operator_Sums& out) {
    out = Operator_Sums{};
    const bool d = kinds.derivs;
    // The beta derivatives need the index products also when every beta is 0.
    const bool b = d && kinds.beta_derivs;
    Sums_Function f;
    if (kinds.acentric) {
        f = b ? Sums_aadb : kinds.aniso ? (d ? Sums_aad : Sums_aa) : (d ? Sums_ad : Sums_a);
    } else {
        f = b ? Sums_cadb : kinds.aniso ? (d ? Sums_cad : Sums_ca) : (d ? Sums_cd : Sums_c);
    }
    f(lanes, r, beta, out);
}

}  // namespace engine::sf
