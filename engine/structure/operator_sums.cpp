#include "engine/structure/operator_sums.h"

namespace engine::sf {

int Atom_Block::padded() {
    const int n = ((count + Op_Lanes - 1) / Op_Lanes) * Op_Lanes;
    for (int lane = count; lane < n; ++lane) {
        x[lane] = y[lane] = z[lane] = 0.0f;
        for (int u = 0; u < 6; ++u) beta[u][lane] = 0.0f;
    }
    return n;
}

namespace {

template <bool Perm, bool Acentric, bool Aniso, bool Derivs, bool Beta_Derivs>
[[gnu::always_inline]] inline void Sums_Body(const Operator_Lanes& ops, const Atom_Block& A,
                                             int padded, Block_Sums& out) {
    constexpr int N = Op_Lanes;
    for (int a0 = 0; a0 < padded; a0 += N) {
        float c_sum[N] = {}, s_sum[N] = {};
        float sh[3][N] = {}, ch[3][N] = {};
        float chh[6][N] = {}, shh[6][N] = {};
        // Signed permutations: the factors exp(2 pi i h_i r_m) of the block's atoms, their
        // imaginary parts also negated (the factors of -h_i).
        float er[3][3][N], ei[2][3][3][N];
        if constexpr (Perm) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < N; ++j) {
                    const int a = a0 + j;
                    Sin_Cos_Cycles(ops.h[i] * A.x[a], ei[0][i][0][j], er[i][0][j]);
                    Sin_Cos_Cycles(ops.h[i] * A.y[a], ei[0][i][1][j], er[i][1][j]);
                    Sin_Cos_Cycles(ops.h[i] * A.z[a], ei[0][i][2][j], er[i][2][j]);
                    for (int m = 0; m < 3; ++m) ei[1][i][m][j] = -ei[0][i][m][j];
                }
            }
        }
        for (int k = 0; k < ops.count; ++k) {
            const float h1 = ops.h1[k], h2 = ops.h2[k], h3 = ops.h3[k], tau = ops.tau[k];
            const int i1 = Perm ? ops.index[0][k] : 0, i2 = Perm ? ops.index[1][k] : 0;
            const int i3 = Perm ? ops.index[2][k] : 0;
            const float* e1r = er[i1][0];
            const float* e1i = ei[Perm && ops.sign[0][k] < 0.0f][i1][0];
            const float* e2r = er[i2][1];
            const float* e2i = ei[Perm && ops.sign[1][k] < 0.0f][i2][1];
            const float* e3r = er[i3][2];
            const float* e3i = ei[Perm && ops.sign[2][k] < 0.0f][i3][2];
            const float ct = Perm ? ops.cos_tau[k] : 0.0f, st = Perm ? ops.sin_tau[k] : 0.0f;
            const float p[6] = {h1 * h1,        h2 * h2,        h3 * h3,
                                2.0f * h1 * h2, 2.0f * h1 * h3, 2.0f * h2 * h3};
            const float q3 = h1 * h2, q4 = h1 * h3, q5 = h2 * h3;
            for (int j = 0; j < N; ++j) {
                const int a = a0 + j;
                float s, c;
                if constexpr (Perm) {
                    const float ar = e1r[j], ai = e1i[j];
                    const float br = e2r[j], bi = e2i[j];
                    const float zr = ar * br - ai * bi, zi = ar * bi + ai * br;
                    const float cr = e3r[j], ci = e3i[j];
                    const float ur = zr * cr - zi * ci, ui = zr * ci + zi * cr;
                    c = ur * ct - ui * st;
                    s = ur * st + ui * ct;
                } else {
                    Sin_Cos_Cycles(h1 * A.x[a] + h2 * A.y[a] + h3 * A.z[a] + tau, s, c);
                }
                // Padding lanes are summed like atoms at the origin; no one reads their sums.
                float T = 1.0f;
                if constexpr (Aniso) {
                    T = Exp_Neg(-(A.beta[0][a] * p[0] + A.beta[1][a] * p[1] + A.beta[2][a] * p[2] +
                                  A.beta[3][a] * p[3] + A.beta[4][a] * p[4] + A.beta[5][a] * p[5]));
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
                    // The index products without the factor 2 of the cross terms.
                    chh[0][j] += tc * p[0];
                    chh[1][j] += tc * p[1];
                    chh[2][j] += tc * p[2];
                    chh[3][j] += tc * q3;
                    chh[4][j] += tc * q4;
                    chh[5][j] += tc * q5;
                    if constexpr (Acentric) {
                        shh[0][j] += ts * p[0];
                        shh[1][j] += ts * p[1];
                        shh[2][j] += ts * p[2];
                        shh[3][j] += ts * q3;
                        shh[4][j] += ts * q4;
                        shh[5][j] += ts * q5;
                    }
                }
            }
        }
        for (int j = 0; j < N; ++j) {
            const int a = a0 + j;
            out.C[a] = c_sum[j];
            if constexpr (Acentric) out.S[a] = s_sum[j];
            if constexpr (Derivs) {
                for (int m = 0; m < 3; ++m) {
                    out.Sh[m][a] = sh[m][j];
                    if constexpr (Acentric) out.Ch[m][a] = ch[m][j];
                }
            }
            if constexpr (Beta_Derivs) {
                for (int u = 0; u < 6; ++u) {
                    out.Chh[u][a] = chh[u][j];
                    if constexpr (Acentric) out.Shh[u][a] = shh[u][j];
                }
            }
        }
    }
}

using Sums_Function = void (*)(const Operator_Lanes&, const Atom_Block&, int, Block_Sums&);

#define SF_SUMS_VARIANT(name, acentric, aniso, derivs, beta)                            \
    SF_CLONES void name(const Operator_Lanes& ops, const Atom_Block& atoms, int padded, \
                        Block_Sums& out) {                                              \
        if (ops.permutations) {                                                         \
            Sums_Body<true, acentric, aniso, derivs, beta>(ops, atoms, padded, out);    \
        } else {                                                                        \
            Sums_Body<false, acentric, aniso, derivs, beta>(ops, atoms, padded, out);   \
        }                                                                               \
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

void Block_Operator_Sums(const Operator_Lanes& ops, Atom_Block& atoms, const Sum_Kinds& kinds,
                         Block_Sums& out) {
    const int padded = atoms.padded();
    const bool d = kinds.derivs;
    // The beta derivatives need the index products also when every beta is 0.
    const bool b = d && kinds.beta_derivs;
    Sums_Function f;
    if (kinds.acentric) {
        f = b ? Sums_aadb : kinds.aniso ? (d ? Sums_aad : Sums_aa) : (d ? Sums_ad : Sums_a);
    } else {
        f = b ? Sums_cadb : kinds.aniso ? (d ? Sums_cad : Sums_ca) : (d ? Sums_cd : Sums_c);
    }
    f(ops, atoms, padded, out);
}

}  // namespace engine::sf
