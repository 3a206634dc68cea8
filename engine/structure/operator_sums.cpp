#include "engine/structure/operator_sums.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/sf_vector.h"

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

using namespace vec;

// exp(2 pi i h'.r) of the block's atoms for operator k.
template <bool Perm>
[[gnu::always_inline]] inline void Atom_Factors(const Operator_Lanes& ops, int k, const float* E,
                                                F8 x, F8 y, F8 z, F8& ur, F8& ui) {
    if constexpr (Perm) {
        const std::int32_t* rows = ops.factor_rows[k];
        const F8 ar = load(E + 8 * rows[0]), ai = load(E + 8 * rows[1]);
        const F8 br = load(E + 8 * rows[2]), bi = load(E + 8 * rows[3]);
        const F8 cr = load(E + 8 * rows[4]), ci = load(E + 8 * rows[5]);
        const F8 zr = ar * br - ai * bi, zi = ar * bi + ai * br;
        ur = zr * cr - zi * ci;
        ui = zr * ci + zi * cr;
    } else {
        sin_cos_cycles(ops.h1[k] * x + ops.h2[k] * y + ops.h3[k] * z, ui, ur);
    }
}

// The sums of the block of atoms at a0 over the operators: the operators run one after the
// other (pairs of opposite rotations together), each lane sums its own atom's terms, and the
// sums stay in registers until the block is done. Padding lanes are summed like atoms at the
// origin; no one reads their sums.
template <bool Perm, bool Acentric, bool Aniso, bool Derivs, bool Beta_Derivs>
[[gnu::always_inline]] inline void Block_Body(const Operator_Lanes& ops, const Atom_Block& A,
                                              int a0, Block_Sums& out) {
    const F8 x = load(A.x + a0), y = load(A.y + a0), z = load(A.z + a0);
    F8 beta[6];
    for (int u = 0; u < 6 && Aniso; ++u) beta[u] = load(A.beta[u] + a0);
    alignas(32) float E[Perm ? Factor_Rows * Op_Lanes : 1];
    if constexpr (Perm) {
        const F8 r[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            for (int m = 0; m < 3; ++m) {
                F8 sn, cs;
                sin_cos_cycles(ops.h[i] * r[m], sn, cs);
                const int row = 3 * i + m;
                store(E + 8 * row, cs);
                store(E + 8 * (9 + row), sn);
                store(E + 8 * (18 + row), -sn);
            }
        }
    }
    const F8 zero{};
    F8 c = zero, s = zero;
    F8 sh[3] = {zero, zero, zero}, ch[3] = {zero, zero, zero};
    F8 chh[6] = {zero, zero, zero, zero, zero, zero}, shh[6] = {zero, zero, zero, zero, zero, zero};
    // Adds the terms of one operator or pair: cp, sp of the sums and of even functions of h'
    // (the anisotropic factor, the index products), cm, sm of the odd ones (the position sums).
    const auto add = [&](int k, F8 cp, F8 sp, F8 cm, F8 sm) {
        c += cp;
        if constexpr (Acentric) s += sp;
        if constexpr (Derivs) {
            const float hk[3] = {ops.h1[k], ops.h2[k], ops.h3[k]};
            for (int m = 0; m < 3; ++m) {
                sh[m] += sm * hk[m];
                if constexpr (Acentric) ch[m] += cm * hk[m];
            }
            if constexpr (Beta_Derivs) {
                // The index products without the factor 2 of the cross terms.
                const float q[6] = {hk[0] * hk[0], hk[1] * hk[1], hk[2] * hk[2],
                                    hk[0] * hk[1], hk[0] * hk[2], hk[1] * hk[2]};
                for (int u = 0; u < 6; ++u) {
                    chh[u] += cp * q[u];
                    if constexpr (Acentric) shh[u] += sp * q[u];
                }
            }
        }
    };
    const auto temperature = [&](int k, F8& ur, F8& ui) {
        if constexpr (Aniso) {
            const float h1 = ops.h1[k], h2 = ops.h2[k], h3 = ops.h3[k];
            const F8 q = beta[0] * (h1 * h1) + beta[1] * (h2 * h2) + beta[2] * (h3 * h3) +
                         beta[3] * (2.0f * h1 * h2) + beta[4] * (2.0f * h1 * h3) +
                         beta[5] * (2.0f * h2 * h3);
            const F8 T = exp_neg(-q);
            ur *= T;
            ui *= T;
        }
    };
    // With each operator k of a pair goes k + 1, (R, t) with (-R, t'): the second's factor
    // exp(2 pi i h'.r) is the conjugate of the first's, its anisotropic factor the same and its
    // h' the opposite.
    const int paired = 2 * ops.pairs;
    for (int k = 0; k < paired; k += 2) {
        F8 ur, ui;
        Atom_Factors<Perm>(ops, k, E, x, y, z, ur, ui);
        temperature(k, ur, ui);
        const float ct = ops.cos_tau[k], st = ops.sin_tau[k];
        const float ct2 = ops.cos_tau[k + 1], st2 = ops.sin_tau[k + 1];
        const F8 tc = ur * ct - ui * st, ts = ur * st + ui * ct;
        const F8 tc2 = ur * ct2 + ui * st2, ts2 = ur * st2 - ui * ct2;
        add(k, tc + tc2, ts + ts2, tc - tc2, ts - ts2);
    }
    for (int k = paired; k < ops.count; ++k) {
        F8 ur, ui;
        Atom_Factors<Perm>(ops, k, E, x, y, z, ur, ui);
        temperature(k, ur, ui);
        const float ct = ops.cos_tau[k], st = ops.sin_tau[k];
        const F8 tc = ur * ct - ui * st, ts = ur * st + ui * ct;
        add(k, tc, ts, tc, ts);
    }
    store(out.C + a0, c);
    if constexpr (Acentric) store(out.S + a0, s);
    if constexpr (Derivs) {
        for (int m = 0; m < 3; ++m) {
            store(out.Sh[m] + a0, sh[m]);
            if constexpr (Acentric) store(out.Ch[m] + a0, ch[m]);
        }
        if constexpr (Beta_Derivs) {
            for (int u = 0; u < 6; ++u) {
                store(out.Chh[u] + a0, chh[u]);
                if constexpr (Acentric) store(out.Shh[u] + a0, shh[u]);
            }
        }
    }
}

using Sums_Function = void (*)(const Operator_Lanes&, const Atom_Block&, int, int, Block_Sums&);

#define SF_SUMS_VARIANT(name, acentric, aniso, derivs, beta)                                    \
    SF_CLONES void name(const Operator_Lanes& ops, const Atom_Block& atoms, int first, int end, \
                        Block_Sums& out) {                                                      \
        for (int a0 = first; a0 < end; a0 += Op_Lanes) {                                        \
            if (ops.permutations) {                                                             \
                Block_Body<true, acentric, aniso, derivs, beta>(ops, atoms, a0, out);           \
            } else {                                                                            \
                Block_Body<false, acentric, aniso, derivs, beta>(ops, atoms, a0, out);          \
            }                                                                                   \
        }                                                                                       \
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

Sums_Function Variant(const Sum_Kinds& kinds) {
    const bool d = kinds.derivs;
    // The beta derivatives need the index products also when every beta is 0.
    const bool b = d && kinds.beta_derivs;
    if (kinds.acentric)
        return b ? Sums_aadb : kinds.aniso ? (d ? Sums_aad : Sums_aa) : (d ? Sums_ad : Sums_a);
    return b ? Sums_cadb : kinds.aniso ? (d ? Sums_cad : Sums_ca) : (d ? Sums_cd : Sums_c);
}

}  // namespace

void Block_Operator_Sums(const Operator_Lanes& ops, Atom_Block& atoms, const Sum_Kinds& kinds,
                         Block_Sums& out) {
    Block_Operator_Sums(ops, atoms, kinds, out, 0, atoms.count);
}

void Block_Operator_Sums(const Operator_Lanes& ops, Atom_Block& atoms, const Sum_Kinds& kinds,
                         Block_Sums& out, int first_lane, int last_lane) {
    const int padded = atoms.padded();
    const int end = std::min(padded, ((last_lane + Op_Lanes - 1) / Op_Lanes) * Op_Lanes);
    if (first_lane < end) Variant(kinds)(ops, atoms, first_lane, end, out);
}

void Load_Phase_Lanes(int offset, int n, int ipat, bool derivs, bool own_ranges, const float* x,
                      const float* y, const float* z, Phase_Lanes& lanes) {
    offset = std::clamp(offset, 0, NATS);
    n = std::clamp(n, 0, NATS - offset);
    Atom_Block& A = lanes.atoms;
    A.count = n;
    lanes.offset = offset;
    const int padded = A.padded();
    lanes.padded = padded;
    if (n == 0) return;
    const std::size_t bytes = n * sizeof(float);
    const float* row[3] = {x ? x : &Atom_Arrays.xl(offset + 1, 1),
                           y ? y : &Atom_Arrays.xl(offset + 1, 2),
                           z ? z : &Atom_Arrays.xl(offset + 1, 3)};
    std::memcpy(A.x, row[0], bytes);
    std::memcpy(A.y, row[1], bytes);
    std::memcpy(A.z, row[2], bytes);
    for (int u = 0; u < 6; ++u) std::memcpy(A.beta[u], &Atom_Arrays.xl(offset + 1, 13 + u), bytes);
    const std::int32_t* type = &Atom_Arrays.N_t(offset + 1);
    const std::int32_t* species = &Atom_Arrays.Atom_Species(offset + 1, ipat);
    const std::int32_t* in = &Atom_Arrays.In(offset + 1);
    const std::int32_t* fin = &Atom_Arrays.Fin(offset + 1);
    const std::int32_t* number[6];
    for (int u = 0; u < 6; ++u) number[u] = &Atom_Arrays.xl_Number(offset + 1, 13 + u);
    lanes.any_aniso = lanes.any_beta_derivs = lanes.any_own = false;
    for (int b0 = 0; b0 < padded; b0 += Op_Lanes) {
        bool aniso = false, beta_derivs = false;
        const int end = std::min(b0 + Op_Lanes, n);
        for (int l = b0; l < end; ++l) {
            bool betas = false;
            for (int u = 0; u < 6; ++u) betas |= A.beta[u][l] != 0.0f;
            bool refined = false;
            if (derivs && type[l] > 1) {
                for (int u = 0; u < 6; ++u) refined |= number[u][l] != 0;
            }
            aniso |= betas | refined;
            beta_derivs |= refined;
        }
        lanes.aniso[b0 / Op_Lanes] = aniso;
        lanes.beta_derivs[b0 / Op_Lanes] = beta_derivs;
        lanes.any_aniso |= aniso;
        lanes.any_beta_derivs |= beta_derivs;
    }
    for (int l = 0; l < padded; ++l) {
        const bool own = l < n && own_ranges && (species[l] < 0 || (in[l] != 0 && fin[l] != 0));
        lanes.own[l] = own;
        lanes.any_own |= own;
    }
}

void Phase_Lane_Sums(const Operator_Lanes& ops, Phase_Lanes& lanes, bool acentric, bool derivs) {
    // Runs of blocks that need the same sums, each in one call.
    const int blocks = lanes.padded / Op_Lanes;
    for (int b = 0; b < blocks;) {
        int e = b + 1;
        while (e < blocks && lanes.aniso[e] == lanes.aniso[b] &&
               lanes.beta_derivs[e] == lanes.beta_derivs[b])
            ++e;
        const Sum_Kinds kinds{acentric, lanes.aniso[b] != 0, derivs, lanes.beta_derivs[b] != 0};
        Variant(kinds)(ops, lanes.atoms, b * Op_Lanes, e * Op_Lanes, lanes.sums);
        b = e;
    }
}

}  // namespace engine::sf
