#include "engine/structure/operator_sums.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "numerics/vector_lanes.h"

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

using namespace quarnel::lanes;

// exp(2 pi i h'.r) of the block's atoms for operator k.
template <class V, bool Perm>
[[gnu::always_inline]] inline void Atom_Factors(const Operator_Lanes& ops, int k, const float* E,
                                                V x, V y, V z, V& ur, V& ui) {
    if constexpr (Perm) {
        const std::uint32_t* rows = ops.factor_rows[k];
        const V ar = load_lanes<V>(E + rows[0]), ai = load_lanes<V>(E + rows[1]);
        const V br = load_lanes<V>(E + rows[2]), bi = load_lanes<V>(E + rows[3]);
        const V cr = load_lanes<V>(E + rows[4]), ci = load_lanes<V>(E + rows[5]);
        const V zr = ar * br - ai * bi, zi = ar * bi + ai * br;
        ur = zr * cr - zi * ci;
        ui = zr * ci + zi * cr;
    } else {
        sin_cos_cycles(ops.h1[k] * x + ops.h2[k] * y + ops.h3[k] * z, ui, ur);
    }
}

// The sums of the block of atoms at a0 over the operators: the operators run one after the
// other (pairs of opposite rotations together), each lane sums its own atom's terms, and the
// sums stay in registers until the block is done. Padding lanes are summed like atoms at the
// origin; no one reads their sums. With four lanes (V = Float4), the block's other four lanes of
// the sums are set to 0.
template <class V, bool Perm, bool Acentric, bool Aniso, bool Derivs, bool Beta_Derivs>
[[gnu::always_inline]] inline void Block_Body(const Operator_Lanes& ops, const Atom_Block& A,
                                              int a0, Block_Sums& out) {
    const V x = load_lanes<V>(A.x + a0), y = load_lanes<V>(A.y + a0), z = load_lanes<V>(A.z + a0);
    V beta[6];
#pragma GCC unroll 8
    for (int u = 0; u < 6 && Aniso; ++u) beta[u] = load_lanes<V>(A.beta[u] + a0);
    alignas(32) float E[Perm ? Factor_Rows * Op_Lanes : 1];
    if constexpr (Perm) {
        const V r[3] = {x, y, z};
#pragma GCC unroll 8
        for (int i = 0; i < 3; ++i) {
#pragma GCC unroll 8
            for (int m = 0; m < 3; ++m) {
                V sn, cs;
                sin_cos_cycles(ops.h[i] * r[m], sn, cs);
                const int row = 3 * i + m;
                store(E + 8 * row, cs);
                store(E + 8 * (9 + row), sn);
                store(E + 8 * (18 + row), -sn);
            }
        }
    }
    const V zero{};
    V c = zero, s = zero;
    V sh[3] = {zero, zero, zero}, ch[3] = {zero, zero, zero};
    V chh[6] = {zero, zero, zero, zero, zero, zero}, shh[6] = {zero, zero, zero, zero, zero, zero};
    // Adds the terms of one operator or pair: cp, sp of the sums and of even functions of h'
    // (the anisotropic factor, the index products), cm, sm of the odd ones (the position sums).
    const auto add = [&](int k, V cp, V sp, V cm, V sm) __attribute__((always_inline)) {
        c += cp;
        if constexpr (Acentric) s += sp;
        if constexpr (Derivs) {
            const float hk[3] = {ops.h1[k], ops.h2[k], ops.h3[k]};
#pragma GCC unroll 8
            for (int m = 0; m < 3; ++m) {
                sh[m] += sm * hk[m];
                if constexpr (Acentric) ch[m] += cm * hk[m];
            }
            if constexpr (Beta_Derivs) {
                // The index products without the factor 2 of the cross terms (halving is exact).
#pragma GCC unroll 8
                for (int u = 0; u < 6; ++u) {
                    const float q = u < 3 ? ops.quad[u][k] : 0.5f * ops.quad[u][k];
                    chh[u] += cp * q;
                    if constexpr (Acentric) shh[u] += sp * q;
                }
            }
        }
    };
    // With each operator k of a pair goes k + 1, (R, t) with (-R, t'): the second's factor
    // exp(2 pi i h'.r) is the conjugate of the first's, its anisotropic factor the same and its
    // h' the opposite.
    const int paired = 2 * ops.pairs;
    // The anisotropic factors of every operator first, in a loop of their own: each is a long
    // chain of dependent operations (the quadratic form, the exponential) but independent of the
    // others, so there they overlap, where in the loop of the sums they would stall it.
    alignas(32) float T_of[Aniso ? Max_Padded_Ops * Op_Lanes : 1];
    if constexpr (Aniso) {
        const auto factor = [&](int k) __attribute__((always_inline)) {
            const V q = beta[0] * ops.quad[0][k] + beta[1] * ops.quad[1][k] +
                        beta[2] * ops.quad[2][k] + beta[3] * ops.quad[3][k] +
                        beta[4] * ops.quad[4][k] + beta[5] * ops.quad[5][k];
            store(T_of + Op_Lanes * k, exp_minus(q));
        };
        for (int k = 0; k < paired; k += 2) factor(k);
        for (int k = paired; k < ops.count; ++k) factor(k);
    }
    const auto temperature = [&](int k, V& ur, V& ui) __attribute__((always_inline)) {
        if constexpr (Aniso) {
            const V T = load_lanes<V>(T_of + Op_Lanes * k);
            ur *= T;
            ui *= T;
        }
    };
    for (int k = 0; k < paired; k += 2) {
        V ur, ui;
        Atom_Factors<V, Perm>(ops, k, E, x, y, z, ur, ui);
        temperature(k, ur, ui);
        const float pc = ops.pair_c[k], ps = ops.pair_s[k];
        const float pss = ops.pair_sum_s[k], pdc = ops.pair_dif_c[k];
        add(k, ur * pc + ui * ps, ur * pss + ui * pdc, ur * pdc - ui * pss, ui * pc - ur * ps);
    }
    for (int k = paired; k < ops.count; ++k) {
        V ur, ui;
        Atom_Factors<V, Perm>(ops, k, E, x, y, z, ur, ui);
        temperature(k, ur, ui);
        const float ct = ops.cos_tau[k], st = ops.sin_tau[k];
        const V tc = ur * ct - ui * st, ts = ur * st + ui * ct;
        add(k, tc, ts, tc, ts);
    }
    // Every row the variant forms, its lanes beyond V set to 0.
    const auto put = [&](float* row, V v) __attribute__((always_inline)) {
        store(row + a0, v);
        if constexpr (sizeof(V) < sizeof(Float8)) store(row + a0 + 4, zero);
    };
    put(out.C, c);
    if constexpr (Acentric) put(out.S, s);
    if constexpr (Derivs) {
#pragma GCC unroll 8
        for (int m = 0; m < 3; ++m) {
            put(out.Sh[m], sh[m]);
            if constexpr (Acentric) put(out.Ch[m], ch[m]);
        }
        if constexpr (Beta_Derivs) {
#pragma GCC unroll 8
            for (int u = 0; u < 6; ++u) {
                put(out.Chh[u], chh[u]);
                if constexpr (Acentric) put(out.Shh[u], shh[u]);
            }
        }
    }
}

using Sums_Function = void (*)(const Operator_Lanes&, const Atom_Block&, int, int, bool,
                               Block_Sums&);

// Blocks first .. end - 1 (by Op_Lanes); with `half_last`, the last one in four lanes.
#define SF_SUMS_VARIANT(name, acentric, aniso, derivs, beta)                                       \
    [[gnu::always_inline]] inline void name##_Body(const Operator_Lanes& ops,                      \
                                                   const Atom_Block& atoms, int first, int end,    \
                                                   bool half_last, Block_Sums& out) {              \
        for (int a0 = first; a0 < end; a0 += Op_Lanes) {                                           \
            const bool half = half_last && a0 + Op_Lanes >= end;                                   \
            if (ops.permutations) {                                                                \
                if (half) {                                                                        \
                    Block_Body<Float4, true, acentric, aniso, derivs, beta>(ops, atoms, a0, out);  \
                } else {                                                                           \
                    Block_Body<Float8, true, acentric, aniso, derivs, beta>(ops, atoms, a0, out);  \
                }                                                                                  \
            } else {                                                                               \
                if (half) {                                                                        \
                    Block_Body<Float4, false, acentric, aniso, derivs, beta>(ops, atoms, a0, out); \
                } else {                                                                           \
                    Block_Body<Float8, false, acentric, aniso, derivs, beta>(ops, atoms, a0, out); \
                }                                                                                  \
            }                                                                                      \
        }                                                                                          \
    }                                                                                              \
    QUARNEL_VECTOR_VARIANTS(void, name, name##_Body,                                               \
                            (const Operator_Lanes& ops, const Atom_Block& atoms, int first,        \
                             int end, bool half_last, Block_Sums& out),                            \
                            (ops, atoms, first, end, half_last, out))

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
    // A last block of at most four atoms is summed in four lanes.
    const bool half = std::min(atoms.count, last_lane) - (end - Op_Lanes) <= Op_Lanes / 2;
    if (first_lane < end) Variant(kinds)(ops, atoms, first_lane, end, half, out);
}

namespace {

// Lanes l0 .. l0 + 7 of a row; `room` values of the row can be read. The lanes beyond the atoms
// are cleared by the caller.
template <class V, class T>
[[gnu::always_inline]] inline V Row_Lanes(const T* row, int l0, int room) {
    V v;
    if (l0 + Op_Lanes <= room) {
        std::memcpy(&v.v, row + l0, sizeof v.v);
    } else {
        T t[Op_Lanes] = {};
        for (int j = 0; j < Op_Lanes && l0 + j < room; ++j) t[j] = row[l0 + j];
        std::memcpy(&v.v, t, sizeof v.v);
    }
    return v;
}

[[gnu::always_inline]] inline bool Any_Lane(quarnel::lanes::Int8 mask) {
    std::int32_t any = 0;
    for (int j = 0; j < Op_Lanes; ++j) any |= mask[j];
    return any != 0;
}

[[gnu::always_inline]] inline void Load_Lanes_Body(int offset, int n, int ipat, bool derivs,
                                                   bool own_ranges, bool betas_by_type,
                                                   const float* const (&row)[3],
                                                   Phase_Lanes& lanes) {
    using namespace quarnel::lanes;
    Atom_Block& A = lanes.atoms;
    const int first = offset + 1;
    // The rows are per atom: NATS values from the first atom of the array.
    const int room = NATS - offset;
    const float* beta_row[6];
    const std::int32_t* number[6];
    for (int u = 0; u < 6; ++u) {
        beta_row[u] = &Atom_Arrays.xl(first, atom_slot::B11 + u);
        number[u] = &Atom_Arrays.xl_Number(first, atom_slot::B11 + u);
    }
    const std::int32_t* type = &Atom_Arrays.N_t(first);
    const std::int32_t* species = &Atom_Arrays.Atom_Species(first, ipat);
    const std::int32_t* in = &Atom_Arrays.In(first);
    const std::int32_t* fin = &Atom_Arrays.Fin(first);
    const Int8 iota = {0, 1, 2, 3, 4, 5, 6, 7};
    const Int8 none{};
    bool any_aniso = false, any_beta_derivs = false, any_own = false;
    for (int l0 = 0; l0 < lanes.padded; l0 += Op_Lanes) {
        // Lanes of atoms: all ones; padding lanes: all zeros.
        const Int8 live = iota < (n - l0);
        const auto real = [&](const float* r) __attribute__((always_inline)) {
            return floats(bits(Row_Lanes<Float8>(r, l0, room)) & live);
        };
        const auto integer = [&](const std::int32_t* r) __attribute__((always_inline)) {
            return Row_Lanes<Int8>(r, l0, room) & live;
        };
        store(A.x + l0, real(row[0]));
        store(A.y + l0, real(row[1]));
        store(A.z + l0, real(row[2]));
        const Int8 aniso_type = integer(type) > 1;
        // Some beta not 0; betas refined in an atom of anisotropic type.
        Int8 betas = none, refined = none;
#pragma GCC unroll 8
        for (int u = 0; u < 6; ++u) {
            Float8 v = real(beta_row[u]);
            if (betas_by_type) v = floats(bits(v) & aniso_type);
            store(A.beta[u] + l0, v);
            betas |= v != 0.0f;
        }
        if (derivs) {
#pragma GCC unroll 8
            for (int u = 0; u < 6; ++u) refined |= integer(number[u]) != 0;
            refined &= aniso_type;
        }
        Int8 own = none;
        if (own_ranges) {
            own = ((integer(species) < 0) | ((integer(in) != 0) & (integer(fin) != 0))) & live;
        }
        const Int8 own01 = own & 1, aniso01 = (betas | refined) & 1, refined01 = refined & 1;
        std::memcpy(lanes.own + l0, &own01.v, sizeof own01.v);
        std::memcpy(lanes.lane_aniso + l0, &aniso01.v, sizeof aniso01.v);
        std::memcpy(lanes.lane_beta_derivs + l0, &refined01.v, sizeof refined01.v);
        const bool aniso = Any_Lane(betas | refined), beta_derivs = Any_Lane(refined);
        lanes.aniso[l0 / Op_Lanes] = aniso;
        lanes.beta_derivs[l0 / Op_Lanes] = beta_derivs;
        any_aniso |= aniso;
        any_beta_derivs |= beta_derivs;
        any_own |= Any_Lane(own);
    }
    lanes.any_aniso = any_aniso;
    lanes.any_beta_derivs = any_beta_derivs;
    lanes.any_own = any_own;
}

QUARNEL_VECTOR_VARIANTS(void, Load_Lanes, Load_Lanes_Body,
                        (int offset, int n, int ipat, bool derivs, bool own_ranges,
                         bool betas_by_type, const float* const (&row)[3], Phase_Lanes& lanes),
                        (offset, n, ipat, derivs, own_ranges, betas_by_type, row, lanes))

}  // namespace

void Load_Phase_Lanes(int offset, int n, int ipat, bool derivs, bool own_ranges, bool betas_by_type,
                      const float* x, const float* y, const float* z, Phase_Lanes& lanes) {
    offset = std::clamp(offset, 0, NATS);
    n = std::clamp(n, 0, NATS - offset);
    lanes.atoms.count = n;
    lanes.offset = offset;
    lanes.padded = ((n + Op_Lanes - 1) / Op_Lanes) * Op_Lanes;
    lanes.any_aniso = lanes.any_beta_derivs = lanes.any_own = false;
    lanes.permuted = false;
    if (n == 0) return;
    const int first = offset + 1;
    const float* const row[3] = {x ? x : &Atom_Arrays.xl(first, atom_slot::X),
                                 y ? y : &Atom_Arrays.xl(first, atom_slot::Y),
                                 z ? z : &Atom_Arrays.xl(first, atom_slot::Z)};
    Load_Lanes(offset, n, ipat, derivs, own_ranges, betas_by_type, row, lanes);
}

void Sort_Iso_First(Phase_Lanes& lanes) {
    if (!lanes.any_aniso || lanes.any_own || lanes.permuted) return;
    Atom_Block& A = lanes.atoms;
    const int n = A.count;
    int iso = 0;
    for (int l = 0; l < n; ++l) iso += lanes.lane_aniso[l] == 0;
    const int blocks = lanes.padded / Op_Lanes;
    int aniso_blocks = 0;
    for (int b = 0; b < blocks; ++b) aniso_blocks += lanes.aniso[b];
    if (iso == 0 || blocks - iso / Op_Lanes >= aniso_blocks) return;
    int next = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int l = 0; l < n; ++l) {
            if (lanes.lane_aniso[l] == pass) lanes.atom_of[next++] = l;
        }
    }
    const auto permute = [&](auto* row) {
        std::remove_reference_t<decltype(row[0])> keep[Max_Padded_Atoms];
        std::memcpy(keep, row, n * sizeof(row[0]));
        for (int l = 0; l < n; ++l) row[l] = keep[lanes.atom_of[l]];
    };
    permute(A.x);
    permute(A.y);
    permute(A.z);
    for (int u = 0; u < 6; ++u) permute(A.beta[u]);
    permute(lanes.lane_aniso);
    permute(lanes.lane_beta_derivs);
    for (int l = n; l < lanes.padded; ++l) lanes.atom_of[l] = 0;
    for (int b = 0; b < blocks; ++b) {
        std::int32_t a = 0, r = 0;
        for (int l = b * Op_Lanes; l < std::min(n, (b + 1) * Op_Lanes); ++l) {
            a |= lanes.lane_aniso[l];
            r |= lanes.lane_beta_derivs[l];
        }
        lanes.aniso[b] = a != 0;
        lanes.beta_derivs[b] = r != 0;
    }
    lanes.permuted = true;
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
        // A last block of at most four atoms is summed in four lanes.
        const bool half = e == blocks && lanes.count() - (e - 1) * Op_Lanes <= Op_Lanes / 2;
        Variant(kinds)(ops, lanes.atoms, b * Op_Lanes, e * Op_Lanes, half, lanes.sums);
        b = e;
    }
}

[[gnu::always_inline]] inline Weighted_Sums Weighted_Lane_Sums_Body(const Block_Sums& sums,
                                                                    int padded, const float* w1,
                                                                    const float* w2,
                                                                    bool acentric) {
    using namespace quarnel::lanes;
    Float8 c1{}, c2{}, s1{}, s2{};
    for (int l0 = 0; l0 < padded; l0 += Op_Lanes) {
        const Float8 C = load(sums.C + l0), a = load(w1 + l0), b = load(w2 + l0);
        c1 += C * a;
        c2 += C * b;
        if (acentric) {
            const Float8 S = load(sums.S + l0);
            s1 += S * a;
            s2 += S * b;
        }
    }
    // In order, as the loop over the atoms that the lanes replace added them.
    return {sum_lanes_in_order(c1), sum_lanes_in_order(c2), sum_lanes_in_order(s1),
            sum_lanes_in_order(s2)};
}

QUARNEL_VECTOR_VARIANTS(Weighted_Sums, Weighted_Lane_Sums, Weighted_Lane_Sums_Body,
                        (const Block_Sums& sums, int padded, const float* w1, const float* w2,
                         bool acentric),
                        (sums, padded, w1, w2, acentric))

}  // namespace engine::sf
