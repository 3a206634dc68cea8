#include "engine/profiles/fast_structure_factor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/storage/data_model.h"
#include "engine/structure/operator_sums.h"

namespace engine {

namespace {

constexpr float Two_Pi = 6.2831853f;

// The atoms of a call in lanes: isotropic ones (type code 1 or less) and anisotropic ones, each
// lane with its atom, its weights occ T f, occ T f'' and T f, T f'' (the derivatives by the
// occupancy), and once summed, its sums over the operators.
struct Atom_Lanes {
    sf::Atom_Block atoms;
    sf::Block_Sums sums;
    int atom[sf::Max_Padded_Atoms];
    float w[sf::Max_Padded_Atoms], w2[sf::Max_Padded_Atoms];
    float Tf[sf::Max_Padded_Atoms], Tf2[sf::Max_Padded_Atoms];
    bool beta_derivs = false;
};
Atom_Lanes iso_lanes, aniso_lanes;
sf::Operator_Lanes ops;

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

    sf::Fill_Operator_Lanes(phase, quarnel::Vec3{{h, k, l}}, 1, nops, false, ops);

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

    iso_lanes.atoms.clear();
    aniso_lanes.atoms.clear();
    iso_lanes.beta_derivs = aniso_lanes.beta_derivs = false;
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
        const bool aniso = at.N_t(atom) > 1;
        Atom_Lanes& lanes = aniso ? aniso_lanes : iso_lanes;
        const float r[3] = {at.xl(atom, 1), at.xl(atom, 2), at.xl(atom, 3)};
        const float beta[6] = {at.xl(atom, 13), at.xl(atom, 14), at.xl(atom, 15),
                               at.xl(atom, 16), at.xl(atom, 17), at.xl(atom, 18)};
        const int lane = lanes.atoms.add(r, beta);
        const float occ = at.xl(atom, 5);
        lanes.atom[lane] = atom;
        lanes.Tf[lane] = T * f;
        lanes.Tf2[lane] = T * f2;
        lanes.w[lane] = occ * lanes.Tf[lane];
        lanes.w2[lane] = occ * lanes.Tf2[lane];
        if (aniso && derivs) {
            for (int q = 13; q <= 18; ++q)
                lanes.beta_derivs = lanes.beta_derivs || at.xl_Number(atom, q) != 0;
        }
    }

    float A1 = 0.0f, A2 = 0.0f, B1 = 0.0f, B2 = 0.0f;  // A', A'', B', B''
    for (Atom_Lanes* lanes : {&iso_lanes, &aniso_lanes}) {
        if (lanes->atoms.count == 0) continue;
        const sf::Sum_Kinds kinds{acentric, lanes == &aniso_lanes, derivs, lanes->beta_derivs};
        sf::Block_Operator_Sums(ops, lanes->atoms, kinds, lanes->sums);
        const sf::Block_Sums& S = lanes->sums;
        for (int j = 0; j < lanes->atoms.count; ++j) {
            const float B = acentric ? S.S[j] : 0.0f;
            A1 += lanes->w[j] * S.C[j];
            A2 += lanes->w2[j] * S.C[j];
            B1 += lanes->w[j] * B;
            B2 += lanes->w2[j] * B;
        }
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
    for (const Atom_Lanes* lanes : {&iso_lanes, &aniso_lanes}) {
        const sf::Block_Sums& S = lanes->sums;
        const bool betas = lanes == &aniso_lanes && lanes->beta_derivs;
        for (int j = 0; j < lanes->atoms.count; ++j) {
            const int atom = lanes->atom[j];
            const float w = lanes->w[j], w2 = lanes->w2[j];
            const float sA = S.C[j], sB = acentric ? S.S[j] : 0.0f;
            // A change da, db of the atom's own sums.
            auto own = [&](float da, float db) { return dF2(w * da, w2 * da, w * db, w2 * db); };
            for (int m = 0; m < 3; ++m) {
                const float jc = acentric ? S.Ch[m][j] : 0.0f;
                add(atom, m + 1, own(-Two_Pi * S.Sh[m][j], Two_Pi * jc));
            }
            add(atom, 4, dF2(-s2 * w * sA, -s2 * w2 * sA, -s2 * w * sB, -s2 * w2 * sB));
            add(atom, 5,
                dF2(lanes->Tf[j] * sA, lanes->Tf2[j] * sA, lanes->Tf[j] * sB, lanes->Tf2[j] * sB));
            if (!betas) continue;
            for (int q = 0; q < 6; ++q) {
                const float twice = q < 3 ? 1.0f : 2.0f;
                const float ps = acentric ? S.Shh[q][j] : 0.0f;
                add(atom, 13 + q, own(-twice * S.Chh[q][j], -twice * ps));
            }
        }
    }
}

}  // namespace engine
