#include "engine/profiles/fast_structure_factor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/storage/data_model.h"
#include "engine/structure/operator_sums.h"
#include "engine/structure/sf_vector.h"

namespace engine {

namespace {

using namespace sf::vec;

constexpr float Two_Pi = 6.2831853f;

// The atoms of a call in lanes (atom i in lane i), with each lane's weights occ T f, occ T f''
// and T f, T f'' (the derivatives by the occupancy), 0 in the padding lanes.
struct Fast_Lanes {
    sf::Phase_Lanes lanes;
    alignas(32) float w[sf::Max_Padded_Atoms], w2[sf::Max_Padded_Atoms];
    alignas(32) float Tf[sf::Max_Padded_Atoms], Tf2[sf::Max_Padded_Atoms];
    alignas(32) float D[18][sf::Max_Padded_Atoms];  // the slots' derivatives of F^2
};
Fast_Lanes fast;
sf::Operator_Lanes ops;

// The weights of the lanes: exp(-Biso s2) side by side, f of each species formed once.
SF_CLONES void Weights(int n, int offset, float s2, bool electrons) {
    const auto& pb = Pattern_Block;
    const sf::Phase_Lanes& L = fast.lanes;
    const int natoms = L.count();
    const int first = offset + 1;
    const std::int32_t* species = &Atom_Arrays.Atom_Species(first, n);
    const float* biso = &Atom_Arrays.xl(first, 4);
    const float* occ = &Atom_Arrays.xl(first, 5);
    // f and f'' by species; entry 0, an atom without a scattering species, scatters nothing here.
    float f_of[N_SPE + 1], f2_of[N_SPE + 1];
    bool known[N_SPE + 1] = {};
    f_of[0] = f2_of[0] = 0.0f;
    known[0] = true;
    const auto entry = [](int sp) { return sp >= 1 && sp <= N_SPE ? sp : 0; };
    for (int i = 0; i < natoms; ++i) {
        const int sp = entry(species[i]);
        if (known[sp]) continue;
        const auto& d = pb.Scatt_Table_Y;
        float fs = pb.Scatt_Value1(sp, n) + d(9, sp, n);
        for (int g = 0; g < 4; ++g) fs += d(1 + 2 * g, sp, n) * std::exp(-d(2 + 2 * g, sp, n) * s2);
        if (electrons) fs = sf::Mott_Bethe(d(11, sp, n), fs, s2);
        f_of[sp] = fs;
        f2_of[sp] = pb.Scatt_Value2(sp, n);
        known[sp] = true;
    }
    for (int l0 = 0; l0 < L.padded; l0 += sf::Op_Lanes) {
        alignas(32) float b[sf::Op_Lanes], o[sf::Op_Lanes], f[sf::Op_Lanes], f2[sf::Op_Lanes];
        for (int j = 0; j < sf::Op_Lanes; ++j) {
            const bool atom = l0 + j < natoms;
            const int i = atom ? L.atom(l0 + j) : 0;
            const int sp = atom ? entry(species[i]) : 0;
            b[j] = atom ? biso[i] : 0.0f;
            o[j] = atom ? occ[i] : 0.0f;
            f[j] = f_of[sp];
            f2[j] = f2_of[sp];
        }
        const F8 T = exp_neg(-load(b) * s2);
        const F8 Tf = T * load(f), Tf2 = T * load(f2);
        store(fast.Tf + l0, Tf);
        store(fast.Tf2 + l0, Tf2);
        store(fast.w + l0, load(o) * Tf);
        store(fast.w2 + l0, load(o) * Tf2);
    }
}

// The totals A', A'', B', B'' of the lanes.
SF_CLONES void Totals(bool acentric, float& A1, float& A2, float& B1, float& B2) {
    const sf::Phase_Lanes& L = fast.lanes;
    const sf::Block_Sums& S = L.sums;
    F8 a1{}, a2{}, b1{}, b2{};
    for (int l0 = 0; l0 < L.padded; l0 += sf::Op_Lanes) {
        const F8 C = load(S.C + l0), w = load(fast.w + l0), w2 = load(fast.w2 + l0);
        a1 += w * C;
        a2 += w2 * C;
        if (acentric) {
            const F8 Sn = load(S.S + l0);
            b1 += w * Sn;
            b2 += w2 * Sn;
        }
    }
    A1 = sum(a1);
    A2 = sum(a2);
    B1 = sum(b1);
    B2 = sum(b2);
}

// The slots' derivatives of F^2 (without M) of every lane. A change dA', dA'', dB', dB'' of the
// totals changes F^2 by 2 (A' dA' + A'' dA'' + B' dB' + B'' dB'') and, without Friedel averaging,
// by 2 (dB' A'' + B' dA'' - dB'' A' - B'' dA') more; an atom's own sums change them by w, w'' times
// the change of its cosine and sine sums.
SF_CLONES void Derivative_Rows(bool acentric, bool friedel, float s2, float A1, float A2, float B1,
                               float B2) {
    const sf::Phase_Lanes& L = fast.lanes;
    const sf::Block_Sums& S = L.sums;
    const float nf = friedel ? 0.0f : 1.0f;
    const F8 zero{};
    // d(F^2) per unit change of an atom's cosine and sine sums, for weights w, w2.
    const auto grads = [&](F8 w, F8 w2, F8& gc, F8& gs) {
        gc = 2.0f * (A1 * w + A2 * w2) + (2.0f * nf) * (B1 * w2 - B2 * w);
        gs = 2.0f * (B1 * w + B2 * w2) + (2.0f * nf) * (A2 * w - A1 * w2);
    };
    for (int l0 = 0; l0 < L.padded; l0 += sf::Op_Lanes) {
        F8 gc, gs, gcu, gsu;
        grads(load(fast.w + l0), load(fast.w2 + l0), gc, gs);
        grads(load(fast.Tf + l0), load(fast.Tf2 + l0), gcu, gsu);
        const F8 sA = load(S.C + l0), sB = acentric ? load(S.S + l0) : zero;
        for (int m = 0; m < 3; ++m) {
            const F8 jc = acentric ? load(S.Ch[m] + l0) : zero;
            store(fast.D[m] + l0, gc * (-Two_Pi * load(S.Sh[m] + l0)) + gs * (Two_Pi * jc));
        }
        store(fast.D[3] + l0, -s2 * (gc * sA + gs * sB));
        store(fast.D[4] + l0, gcu * sA + gsu * sB);
        if (!L.beta_derivs[l0 / sf::Op_Lanes]) continue;
        for (int q = 0; q < 6; ++q) {
            const float twice = q < 3 ? 1.0f : 2.0f;
            const F8 ps = acentric ? load(S.Shh[q] + l0) : zero;
            store(fast.D[12 + q] + l0, gc * (-twice * load(S.Chh[q] + l0)) + gs * (-twice * ps));
        }
    }
}

}  // namespace

void Calc_Crystal_SF_Fast(int n, int ir, int phase, int nops, int natoms, int offset, int icen,
                          float h, float k, float l, float s2, float& F2) {
    const auto& spg = Phase_Flags.Phase_SpaceGroup(phase);
    const auto& pb = Pattern_Block;
    auto& refl = Reflection_Arrays;
    nops = std::clamp(nops, 0, std::min(spg.Operators.size(), N_EQ));
    const bool acentric = icen == 1;
    const bool derivs =
        Run_Controls.Num_Refined_Params > 0 && Run_Controls.Cry != 2 && Run_Controls.Cry != -2;
    const bool electrons = std::abs(pb.Jtyp(phase, n)) == 4;

    sf::Fill_Operator_Lanes(phase, quarnel::Vec3{{h, k, l}}, 1, nops, false, ops);
    sf::Phase_Lanes& L = fast.lanes;
    // Every atom is summed here over the operators; only atoms of anisotropic type have betas.
    sf::Load_Phase_Lanes(offset, natoms, n, derivs, false, true, nullptr, nullptr, nullptr, L);
    sf::Sort_Iso_First(L);
    offset = L.offset;
    natoms = L.count();
    Weights(n, offset, s2, electrons);
    sf::Phase_Lane_Sums(ops, L, acentric, derivs);
    float A1, A2, B1, B2;  // A', A'', B', B''
    Totals(acentric, A1, A2, B1, B2);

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
    if (!derivs || natoms == 0) return;

    Derivative_Rows(acentric, friedel, s2, A1, A2, B1, B2);
    const sf::Deriv_Adder add;
    const float Mf = static_cast<float>(M);
    const int first = offset + 1;
    // Lane l holds atom first + L.atom(l).
    const auto slot_row = [&](int slot) {
        const std::int32_t* number = &Atom_Arrays.xl_Number(first, slot);
        const float* code = &Atom_Arrays.xl_Code(first, slot);
        for (int l = 0; l < natoms; ++l) {
            const int i = L.atom(l);
            if (number[i] == 0) continue;
            add(number[i], (code[i] < 0.0f ? -Mf : Mf) * fast.D[slot - 1][l]);
        }
    };
    for (int slot = 1; slot <= 5; ++slot) slot_row(slot);
    if (!L.any_beta_derivs) return;
    const std::int32_t* type = &Atom_Arrays.N_t(first);
    for (int l = 0; l < natoms; ++l) {
        const int i = L.atom(l);
        if (type[i] <= 1 || !L.beta_derivs[l / sf::Op_Lanes]) continue;
        for (int slot = 13; slot <= 18; ++slot) {
            const int number = Atom_Arrays.xl_Number(first + i, slot);
            if (number == 0) continue;
            const float sign = Atom_Arrays.xl_Code(first + i, slot) < 0.0f ? -Mf : Mf;
            add(number, sign * fast.D[slot - 1][l]);
        }
    }
}

}  // namespace engine
