#include "engine/profiles/fast_structure_factor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/profiles/vector_math.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace {

constexpr float Two_Pi = 6.2831853f;
constexpr int Lanes = 8;

// The operators of the reflection: h' = h R and h . t, padded with operators of weight 0 up to
// a multiple of Lanes.
struct Op_Table {
    int count = 0;  // padded
    std::array<float, N_EQ> h1{}, h2{}, h3{}, ht{}, weight{};
};

// One atom's sums over the operators: A and B, and for the derivatives the sums of h'_j sin and
// h'_j cos (coordinates) and of the index products times cos and sin (displacements; h1^2, h2^2,
// h3^2, h1 h2, h1 h3, h2 h3).
struct Atom_Sums {
    float A = 0.0f, B = 0.0f;
    float Js[3] = {}, Jc[3] = {};
    float Pc[6] = {}, Ps[6] = {};
};

enum Sum_Index {
    S_A,
    S_B,
    S_Js,
    S_Jc = S_Js + 3,
    S_Pc = S_Jc + 3,
    S_Ps = S_Pc + 6,
    S_Count = S_Ps + 6
};

// The per-operator loop of one atom, Lanes operators at a time with their own partial sums.
template <bool Aniso, bool Derivs>
[[gnu::always_inline]] inline void atom_sums_for(const Op_Table& ops, float x, float y, float z,
                                                 const float (&beta)[6], float (&out)[S_Count]) {
    // Only the sums this variant forms are kept.
    constexpr int used = Derivs ? (Aniso ? S_Count : S_Pc) : S_Js;
    float acc[used][Lanes] = {};
    for (int k0 = 0; k0 < ops.count; k0 += Lanes) {
        for (int l = 0; l < Lanes; ++l) {
            const int k = k0 + l;
            const float a = ops.h1[k], b = ops.h2[k], c = ops.h3[k];
            float Ta = ops.weight[k];
            const float p[6] = {a * a, b * b, c * c, a * b, a * c, b * c};
            if constexpr (Aniso) {
                const float q = beta[0] * p[0] + beta[1] * p[1] + beta[2] * p[2] +
                                2.0f * (beta[3] * p[3] + beta[4] * p[4] + beta[5] * p[5]);
                Ta *= vector_math::exp_minus(q, 87.0f);
            }
            float sn, cs;
            vector_math::sincos_2pi(a * x + b * y + c * z + ops.ht[k], sn, cs);
            cs *= Ta;
            sn *= Ta;
            acc[S_A][l] += cs;
            acc[S_B][l] += sn;
            if constexpr (Derivs) {
                acc[S_Js + 0][l] += a * sn;
                acc[S_Js + 1][l] += b * sn;
                acc[S_Js + 2][l] += c * sn;
                acc[S_Jc + 0][l] += a * cs;
                acc[S_Jc + 1][l] += b * cs;
                acc[S_Jc + 2][l] += c * cs;
                if constexpr (Aniso) {
                    // Written out: a loop here would keep the compiler from running the lanes
                    // side by side.
                    acc[S_Pc + 0][l] += p[0] * cs;
                    acc[S_Pc + 1][l] += p[1] * cs;
                    acc[S_Pc + 2][l] += p[2] * cs;
                    acc[S_Pc + 3][l] += p[3] * cs;
                    acc[S_Pc + 4][l] += p[4] * cs;
                    acc[S_Pc + 5][l] += p[5] * cs;
                    acc[S_Ps + 0][l] += p[0] * sn;
                    acc[S_Ps + 1][l] += p[1] * sn;
                    acc[S_Ps + 2][l] += p[2] * sn;
                    acc[S_Ps + 3][l] += p[3] * sn;
                    acc[S_Ps + 4][l] += p[4] * sn;
                    acc[S_Ps + 5][l] += p[5] * sn;
                }
            }
        }
    }
    for (int s = 0; s < S_Count; ++s) {
        out[s] = 0.0f;
        if (s >= used) continue;
        for (int l = 0; l < Lanes; ++l) out[s] += acc[s][l];
    }
}

// On x86-64 a clone for AVX2 is chosen at load time where the processor has it; both clones do
// the same single-precision operations in the same order.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
__attribute__((target_clones("avx2", "default")))
#endif
#endif
void atom_sums(const Op_Table& ops, float x, float y, float z, const float (&beta)[6],
               bool aniso, bool derivs, float (&out)[S_Count]) {
    if (aniso) {
        derivs ? atom_sums_for<true, true>(ops, x, y, z, beta, out)
               : atom_sums_for<true, false>(ops, x, y, z, beta, out);
    } else {
        derivs ? atom_sums_for<false, true>(ops, x, y, z, beta, out)
               : atom_sums_for<false, false>(ops, x, y, z, beta, out);
    }
}

// Per-atom values kept for the derivatives, once the totals are known.
struct Atom_Terms {
    int atom;
    float w, w2;    // occ T f and occ T f''
    float Tf, Tf2;  // T f and T f'' (the derivatives by the occupancy)
    Atom_Sums sums;
};
std::array<Atom_Terms, NATS> Atom_Scratch;

}  // namespace

void Calc_Crystal_SF_Fast(int n, int ir, int phase, int nops, int natoms, int offset, int icen,
                          float h, float k, float l, float s2, float& F2) {
    const auto& spg = Phase_Flags.Phase_SpaceGroup(phase);
    const auto& at = Atom_Arrays;
    const auto& pb = Pattern_Block;
    auto& refl = Reflection_Arrays;
    nops = std::clamp(nops, 0, std::min(spg.Operators.size(), N_EQ));
    natoms = std::clamp(natoms, 0, NATS - std::clamp(offset, 0, NATS));
    const bool acentric = icen == 1;
    const bool derivs =
        Run_Controls.Num_Refined_Params > 0 && Run_Controls.Cry != 2 && Run_Controls.Cry != -2;
    const bool electrons = std::abs(pb.Jtyp(phase, n)) == 4;

    static Op_Table ops;
    ops.count = (nops + Lanes - 1) / Lanes * Lanes;
    for (int o = 1; o <= ops.count; ++o) {
        if (o > nops) {
            ops.h1[o - 1] = ops.h2[o - 1] = ops.h3[o - 1] = ops.ht[o - 1] = ops.weight[o - 1] = 0;
            continue;
        }
        const auto& op = spg.Operators(o);
        const auto& R = op.Rotation;
        ops.h1[o - 1] = h * R(1, 1) + k * R(2, 1) + l * R(3, 1);
        ops.h2[o - 1] = h * R(1, 2) + k * R(2, 2) + l * R(3, 2);
        ops.h3[o - 1] = h * R(1, 3) + k * R(2, 3) + l * R(3, 3);
        ops.ht[o - 1] = h * op.Translation(1) + k * op.Translation(2) + l * op.Translation(3);
        ops.weight[o - 1] = 1.0f;
    }

    // The scattering factor of each species, formed once for the reflection.
    float f_of[N_SPE + 1];
    bool f_known[N_SPE + 1] = {};
    auto form_factor = [&](int sp) {
        if (f_known[sp]) return f_of[sp];
        const auto& d = pb.Scatt_Table_Y;
        float f = pb.Scatt_Value1(sp, n) + d(9, sp, n);
        for (int g = 0; g < 4; ++g) f += d(1 + 2 * g, sp, n) * std::exp(-d(2 + 2 * g, sp, n) * s2);
        if (electrons) f = 0.023934f * (d(11, sp, n) - f) / s2;
        f_known[sp] = true;
        return f_of[sp] = f;
    };

    float A1 = 0.0f, A2 = 0.0f, B1 = 0.0f, B2 = 0.0f;  // A', A'', B', B''
    for (int i = 0; i < natoms; ++i) {
        const int atom = offset + i + 1;
        const float T = std::exp(-at.xl(atom, 4) * s2);
        const int sp = Atom_Arrays.Atom_Species(atom, n);
        float f = 0.0f, f2 = 0.0f;
        // An atom without a scattering species scatters nothing here.
        if (sp >= 1 && sp <= N_SPE) {
            f = form_factor(sp);
            f2 = pb.Scatt_Value2(sp, n);
        }
        const float beta[6] = {at.xl(atom, 13), at.xl(atom, 14), at.xl(atom, 15),
                               at.xl(atom, 16), at.xl(atom, 17), at.xl(atom, 18)};
        float raw[S_Count];
        atom_sums(ops, at.xl(atom, 1), at.xl(atom, 2), at.xl(atom, 3), beta, at.N_t(atom) > 1,
                  derivs, raw);
        Atom_Terms& a = Atom_Scratch[i];
        a.atom = atom;
        a.sums.A = raw[S_A];
        a.sums.B = acentric ? raw[S_B] : 0.0f;
        for (int j = 0; j < 3; ++j) {
            a.sums.Js[j] = raw[S_Js + j];
            a.sums.Jc[j] = acentric ? raw[S_Jc + j] : 0.0f;
        }
        for (int q = 0; q < 6; ++q) {
            a.sums.Pc[q] = raw[S_Pc + q];
            a.sums.Ps[q] = acentric ? raw[S_Ps + q] : 0.0f;
        }
        const float occ = at.xl(atom, 5);
        a.Tf = T * f;
        a.Tf2 = T * f2;
        a.w = occ * a.Tf;
        a.w2 = occ * a.Tf2;
        A1 += a.w * a.sums.A;
        A2 += a.w2 * a.sums.A;
        B1 += a.w * a.sums.B;
        B2 += a.w2 * a.sums.B;
    }

    const float ms = Phase_Flags.SF_Part_Factor(phase);
    const int irf = pb.Irf(phase, n);
    if (irf == 3 || irf == -4) {
        A1 += refl.ASFA(ir, n) / ms;
        B1 += refl.BSFA(ir, n) / ms;
    } else {
        refl.ASFA(ir, n) = (A1 - B2) * ms;
        refl.BSFA(ir, n) = (B1 + A2) * ms;
    }
    const float cross = 2.0f * (B1 * A2 - B2 * A1);
    const bool friedel = !(std::abs(irf) == 4 && std::abs(pb.Friedel_Mode(phase, n)) < 2);
    float F = A1 * A1 + A2 * A2 + B1 * B1 + B2 * B2;
    if (!friedel) F += cross;

    if (pb.Fou(n) != 0) {
        const float F2x = A1 * A1 + A2 * A2 + B1 * B1 + B2 * B2 + cross;
        float sphi = std::fabs(F2x) >= 1.0e-5f ? (B1 + A2) / std::sqrt(F2x) : 0.0f;
        sphi = std::clamp(sphi, -1.0f, 1.0f);
        float phi = std::fabs(F2x) >= 1.0e-7f ? std::asin(sphi) : 0.0f;
        if (A1 - B2 < 0.0f) phi = 3.1415927f - phi;
        if (phi < 0.0f) phi += 2.0f * 3.1415927f;
        refl.FHASEN(ir, n) = phi;
    }
    const int M = Phase_Flags.SF_Mult_Factor(phase);
    F2 = F * M;
    if (!derivs) return;

    // d(F^2) for the changes dA', dA'', dB', dB'' of the totals.
    auto dF2 = [&](float dA1, float dA2, float dB1, float dB2) {
        float g = 2.0f * (A1 * dA1 + A2 * dA2 + B1 * dB1 + B2 * dB2);
        if (!friedel) g += 2.0f * (dB1 * A2 + B1 * dA2 - dB2 * A1 - B2 * dA1);
        return g;
    };
    auto& deriv = Parameter_Arrays.DERIV;
    const int max_param = deriv.size();
    auto add = [&](int atom, int slot, float g) {
        const int number = at.xl_Number(atom, slot);
        if (number < 1 || number > max_param) return;
        const float sign = at.xl_Code(atom, slot) < 0.0f ? -1.0f : 1.0f;
        deriv(number) += sign * M * g;
    };
    for (int i = 0; i < natoms; ++i) {
        const Atom_Terms& a = Atom_Scratch[i];
        const Atom_Sums& s = a.sums;
        // A change da, db of the atom's own sums.
        auto own = [&](float da, float db) {
            return dF2(a.w * da, a.w2 * da, a.w * db, a.w2 * db);
        };
        for (int j = 0; j < 3; ++j) add(a.atom, j + 1, own(-Two_Pi * s.Js[j], Two_Pi * s.Jc[j]));
        add(a.atom, 4, dF2(-s2 * a.w * s.A, -s2 * a.w2 * s.A, -s2 * a.w * s.B, -s2 * a.w2 * s.B));
        add(a.atom, 5, dF2(a.Tf * s.A, a.Tf2 * s.A, a.Tf * s.B, a.Tf2 * s.B));
        if (at.N_t(a.atom) > 1) {
            for (int q = 0; q < 6; ++q) {
                const float twice = q < 3 ? 1.0f : 2.0f;
                add(a.atom, 13 + q, own(-twice * s.Pc[q], -twice * s.Ps[q]));
            }
        }
    }
}

}  // namespace engine
