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

constexpr int N = Op_Lanes;

// The sums of one block of lanes; a variant clears those it forms.
struct Lane_Sums {
    float c[N], s[N];
    float sh[3][N], ch[3][N];
    float chh[6][N], shh[6][N];
};

template <bool Derivs, bool Beta_Derivs>
[[gnu::always_inline]] inline void Clear_Sums(Lane_Sums& L) {
    for (int j = 0; j < N; ++j) {
        L.c[j] = L.s[j] = 0.0f;
        for (int m = 0; m < 3 && Derivs; ++m) L.sh[m][j] = L.ch[m][j] = 0.0f;
        for (int u = 0; u < 6 && Beta_Derivs; ++u) L.chh[u][j] = L.shh[u][j] = 0.0f;
    }
}

// The factors exp(2 pi i h_i r_m) of the block's atoms (signed permutations), their imaginary
// parts also negated (the factors of -h_i).
struct Lane_Factors {
    float er[3][3][N], ei[2][3][3][N];
};

// Adds the terms of lane j: tc, ts of T cos(phi), T sin(phi) for the position sums, tcp, tsp for
// the sums themselves and those of even functions of h' (the index products).
template <bool Acentric, bool Derivs, bool Beta_Derivs>
[[gnu::always_inline]] inline void Add_Terms(Lane_Sums& L, int j, float tc, float ts, float tcp,
                                             float tsp, float h1, float h2, float h3,
                                             const float (&p)[6], float q3, float q4, float q5) {
    L.c[j] += tcp;
    if constexpr (Acentric) L.s[j] += tsp;
    if constexpr (Derivs) {
        L.sh[0][j] += ts * h1;
        L.sh[1][j] += ts * h2;
        L.sh[2][j] += ts * h3;
        if constexpr (Acentric) {
            L.ch[0][j] += tc * h1;
            L.ch[1][j] += tc * h2;
            L.ch[2][j] += tc * h3;
        }
    }
    if constexpr (Beta_Derivs) {
        // The index products without the factor 2 of the cross terms.
        L.chh[0][j] += tcp * p[0];
        L.chh[1][j] += tcp * p[1];
        L.chh[2][j] += tcp * p[2];
        L.chh[3][j] += tcp * q3;
        L.chh[4][j] += tcp * q4;
        L.chh[5][j] += tcp * q5;
        if constexpr (Acentric) {
            L.shh[0][j] += tsp * p[0];
            L.shh[1][j] += tsp * p[1];
            L.shh[2][j] += tsp * p[2];
            L.shh[3][j] += tsp * q3;
            L.shh[4][j] += tsp * q4;
            L.shh[5][j] += tsp * q5;
        }
    }
}

// Operators first .. last - 1 (by step) for the block at a0. With Pair, each operator k goes
// with k + 1, (R, t) with (-R, t'): the second's factor exp(2 pi i h'.r) is the conjugate of the
// first's, its anisotropic factor the same and its h' the opposite.
template <bool Perm, bool Acentric, bool Aniso, bool Derivs, bool Beta_Derivs, bool Pair>
[[gnu::always_inline]] inline void Operator_Terms(const Operator_Lanes& ops, const Atom_Block& A,
                                                  int a0, const Lane_Factors& E, Lane_Sums& L,
                                                  int first, int last) {
    for (int k = first; k < last; k += Pair ? 2 : 1) {
        const float h1 = ops.h1[k], h2 = ops.h2[k], h3 = ops.h3[k];
        const int i1 = Perm ? ops.index[0][k] : 0, i2 = Perm ? ops.index[1][k] : 0;
        const int i3 = Perm ? ops.index[2][k] : 0;
        const float* e1r = E.er[i1][0];
        const float* e1i = E.ei[Perm && ops.sign[0][k] < 0.0f][i1][0];
        const float* e2r = E.er[i2][1];
        const float* e2i = E.ei[Perm && ops.sign[1][k] < 0.0f][i2][1];
        const float* e3r = E.er[i3][2];
        const float* e3i = E.ei[Perm && ops.sign[2][k] < 0.0f][i3][2];
        const float ct = ops.cos_tau[k], st = ops.sin_tau[k];
        const float ct2 = Pair ? ops.cos_tau[k + 1] : 0.0f;
        const float st2 = Pair ? ops.sin_tau[k + 1] : 0.0f;
        const float p[6] = {h1 * h1,        h2 * h2,        h3 * h3,
                            2.0f * h1 * h2, 2.0f * h1 * h3, 2.0f * h2 * h3};
        const float q3 = h1 * h2, q4 = h1 * h3, q5 = h2 * h3;
        for (int j = 0; j < N; ++j) {
            const int a = a0 + j;
            // u = exp(2 pi i h'.r)
            float ur, ui;
            if constexpr (Perm) {
                const float ar = e1r[j], ai = e1i[j];
                const float br = e2r[j], bi = e2i[j];
                const float zr = ar * br - ai * bi, zi = ar * bi + ai * br;
                const float cr = e3r[j], ci = e3i[j];
                ur = zr * cr - zi * ci;
                ui = zr * ci + zi * cr;
            } else {
                Sin_Cos_Cycles(h1 * A.x[a] + h2 * A.y[a] + h3 * A.z[a], ui, ur);
            }
            // Padding lanes are summed like atoms at the origin; no one reads their sums.
            float T = 1.0f;
            if constexpr (Aniso) {
                T = Exp_Neg(-(A.beta[0][a] * p[0] + A.beta[1][a] * p[1] + A.beta[2][a] * p[2] +
                              A.beta[3][a] * p[3] + A.beta[4][a] * p[4] + A.beta[5][a] * p[5]));
            }
            const float tc = T * (ur * ct - ui * st), ts = T * (ur * st + ui * ct);
            if constexpr (Pair) {
                const float tc2 = T * (ur * ct2 + ui * st2), ts2 = T * (ur * st2 - ui * ct2);
                Add_Terms<Acentric, Derivs, Beta_Derivs>(L, j, tc - tc2, ts - ts2, tc + tc2,
                                                         ts + ts2, h1, h2, h3, p, q3, q4, q5);
            } else {
                Add_Terms<Acentric, Derivs, Beta_Derivs>(L, j, tc, ts, tc, ts, h1, h2, h3, p, q3,
                                                         q4, q5);
            }
        }
    }
}

template <bool Perm, bool Acentric, bool Aniso, bool Derivs, bool Beta_Derivs>
[[gnu::always_inline]] inline void Sums_Body(const Operator_Lanes& ops, const Atom_Block& A,
                                             int padded, Block_Sums& out) {
    for (int a0 = 0; a0 < padded; a0 += N) {
        Lane_Sums L;
        Clear_Sums<Derivs, Beta_Derivs>(L);
        Lane_Factors E;
        if constexpr (Perm) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < N; ++j) {
                    const int a = a0 + j;
                    Sin_Cos_Cycles(ops.h[i] * A.x[a], E.ei[0][i][0][j], E.er[i][0][j]);
                    Sin_Cos_Cycles(ops.h[i] * A.y[a], E.ei[0][i][1][j], E.er[i][1][j]);
                    Sin_Cos_Cycles(ops.h[i] * A.z[a], E.ei[0][i][2][j], E.er[i][2][j]);
                    for (int m = 0; m < 3; ++m) E.ei[1][i][m][j] = -E.ei[0][i][m][j];
                }
            }
        }
        Operator_Terms<Perm, Acentric, Aniso, Derivs, Beta_Derivs, true>(ops, A, a0, E, L, 0,
                                                                         2 * ops.pairs);
        Operator_Terms<Perm, Acentric, Aniso, Derivs, Beta_Derivs, false>(ops, A, a0, E, L,
                                                                          2 * ops.pairs, ops.count);
        for (int j = 0; j < N; ++j) {
            const int a = a0 + j;
            out.C[a] = L.c[j];
            if constexpr (Acentric) out.S[a] = L.s[j];
            if constexpr (Derivs) {
                for (int m = 0; m < 3; ++m) {
                    out.Sh[m][a] = L.sh[m][j];
                    if constexpr (Acentric) out.Ch[m][a] = L.ch[m][j];
                }
            }
            if constexpr (Beta_Derivs) {
                for (int u = 0; u < 6; ++u) {
                    out.Chh[u][a] = L.chh[u][j];
                    if constexpr (Acentric) out.Shh[u][a] = L.shh[u][j];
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
