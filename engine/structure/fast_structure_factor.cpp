#include "engine/structure/fast_structure_factor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/storage/data_model.h"
#include "engine/structure/operator_sums.h"
#include "numerics/vector_lanes.h"

namespace engine {

namespace {

using namespace quarnel::lanes;

constexpr float Two_Pi = 6.2831853f;

// The weights of the lanes of a call, occ T f, occ T f'' and T f, T f'' (the derivatives by the
// occupancy), 0 in the padding lanes, and the slots' derivatives of F^2.
struct Fast_Work {
    alignas(32) float w[sf::Max_Padded_Atoms], w2[sf::Max_Padded_Atoms];
    alignas(32) float Tf[sf::Max_Padded_Atoms], Tf2[sf::Max_Padded_Atoms];
    alignas(32) float D[18][sf::Max_Padded_Atoms];
};
Fast_Work fast;
sf::Operator_Lanes ops;

// The rows of the atom arrays that lanes and derivative terms are made from, as they were when
// they were made; a call whose rows agree with them finds its lanes made. Within a cycle every
// reflection of a phase sees the same atoms.
constexpr int Value_Slots[11] = {atom_slot::X,   atom_slot::Y,   atom_slot::Z,   atom_slot::Biso,
                                 atom_slot::Occ, atom_slot::B11, atom_slot::B22, atom_slot::B33,
                                 atom_slot::B12, atom_slot::B13, atom_slot::B23};
constexpr int Kept_Rows = 3 * 11 + 2;
struct Lanes_Key {
    bool valid = false;
    int offset = 0, natoms = 0, pattern = 0;
    bool derivs = false;
    // Row r of the natoms atoms at r * natoms, side by side: the copy is read through in order
    // (whole blocks of eight words).
    alignas(32) std::int32_t rows[Kept_Rows * NATS + 8];
};

// The atoms of a call in lanes (atom i in lane i, or as Sort_Iso_First puts them), with what the
// weights and the derivatives need of them.
struct Kept_Lanes {
    Lanes_Key key;
    sf::Phase_Lanes lanes;
    // Biso, occupancy and species entry of each lane (0 in the padding lanes), and the species
    // entries that occur.
    alignas(32) float biso[sf::Max_Padded_Atoms], occ[sf::Max_Padded_Atoms];
    std::int32_t species[sf::Max_Padded_Atoms];
    int species_count = 0;
    std::int32_t species_present[N_SPE + 1];
    // The derivative terms, in the order they are added to DERIV: the parameter number, the
    // sign of the multiplier and the place of the term in D (at most 11 slots of each atom).
    int terms = 0;
    std::int32_t term_number[11 * NATS];
    float term_multiplier[11 * NATS];
    std::int32_t term_place[11 * NATS];
};
// The lanes of the last phases in use: a pattern's reflections come phase after phase in turn.
constexpr int Kept_Sets = 4;
Kept_Lanes kept_sets[Kept_Sets];
int next_kept = 0;

// The rows from atom offset + 1 on, as 32-bit words.
void Key_Rows(int offset, const std::int32_t* (&rows)[Kept_Rows]) {
    const int first = offset + 1;
    const auto words = [](const float* p) { return reinterpret_cast<const std::int32_t*>(p); };
    for (int r = 0; r < 11; ++r) {
        const int slot = Value_Slots[r];
        rows[r] = words(&Atom_Arrays.xl(first, slot));
        rows[11 + r] = words(&Atom_Arrays.xl_Code(first, slot));
        rows[22 + r] = &Atom_Arrays.xl_Number(first, slot);
    }
    rows[33] = &Atom_Arrays.N_t(first);
    rows[34] = nullptr;  // the species, of the pattern
}

// Whether every row agrees with the kept one over the first n words; `room` words of each row
// can be read. The rows are read in whole blocks of eight words, the words beyond n masked.
[[gnu::always_inline]] inline bool Rows_Agree_Body(const Lanes_Key& kept,
                                                   const std::int32_t* const (&rows)[Kept_Rows],
                                                   int n, int room) {
    const int blocks = (n + 7) / 8;
    if (room < 8 * blocks) {
        for (int r = 0; r < Kept_Rows; ++r) {
            if (std::memcmp(rows[r], kept.rows + r * n, n * sizeof(std::int32_t)) != 0)
                return false;
        }
        return true;
    }
    const Int8 iota = {0, 1, 2, 3, 4, 5, 6, 7};
    const Int8 last = iota < n - 8 * (blocks - 1);
    Int8 diff{};
    for (int r = 0; r < Kept_Rows; ++r) {
        const std::int32_t* a = rows[r];
        const std::int32_t* b = kept.rows + r * n;
        for (int i = 0; i < 8 * (blocks - 1); i += 8) diff |= load_ints(a + i) ^ load_ints(b + i);
        diff |= (load_ints(a + 8 * (blocks - 1)) ^ load_ints(b + 8 * (blocks - 1))) & last;
    }
    std::int32_t any = 0;
    for (int j = 0; j < 8; ++j) any |= diff[j];
    return any == 0;
}

QUARNEL_VECTOR_VARIANTS(bool, Rows_Agree, Rows_Agree_Body,
                        (const Lanes_Key& kept, const std::int32_t* const (&rows)[Kept_Rows], int n,
                         int room),
                        (kept, rows, n, room))

// The lanes of the atoms of a call and their derivative terms: those kept, when the atoms are
// those they were made from, else made anew in place of the oldest.
Kept_Lanes& Make_Lanes(int n, int offset, int natoms, bool derivs) {
    offset = std::clamp(offset, 0, NATS);
    natoms = std::clamp(natoms, 0, NATS - offset);
    if (natoms == 0) {
        Kept_Lanes& K = kept_sets[next_kept];
        K.key.valid = false;
        sf::Load_Phase_Lanes(offset, 0, n, derivs, false, true, nullptr, nullptr, nullptr, K.lanes);
        K.species_count = K.terms = 0;
        return K;
    }
    const std::int32_t* rows[Kept_Rows];
    Key_Rows(offset, rows);
    rows[34] = &Atom_Arrays.Atom_Species(offset + 1, n);
    for (Kept_Lanes& K : kept_sets) {
        const Lanes_Key& k = K.key;
        if (k.valid && k.offset == offset && k.natoms == natoms && k.pattern == n &&
            k.derivs == derivs && Rows_Agree(k, rows, natoms, NATS - offset)) {
            return K;
        }
    }
    Kept_Lanes& K = kept_sets[next_kept];
    next_kept = (next_kept + 1) % Kept_Sets;
    Lanes_Key& kept = K.key;
    kept.valid = false;
    sf::Phase_Lanes& L = K.lanes;
    // Every atom is summed here over the operators; only atoms of anisotropic type have betas.
    sf::Load_Phase_Lanes(offset, natoms, n, derivs, false, true, nullptr, nullptr, nullptr, L);
    sf::Sort_Iso_First(L);
    const int count = L.count();
    const int first = L.offset + 1;
    const std::int32_t* species = &Atom_Arrays.Atom_Species(first, n);
    const float* biso = &Atom_Arrays.xl(first, atom_slot::Biso);
    const float* occ = &Atom_Arrays.xl(first, atom_slot::Occ);
    bool seen[N_SPE + 1] = {};
    K.species_count = 0;
    for (int l = 0; l < L.padded; ++l) {
        const bool atom = l < count;
        const int i = atom ? L.atom(l) : 0;
        const int sp = atom && species[i] >= 1 && species[i] <= N_SPE ? species[i] : 0;
        K.biso[l] = atom ? biso[i] : 0.0f;
        K.occ[l] = atom ? occ[i] : 0.0f;
        K.species[l] = sp;
        if (!seen[sp]) K.species_present[K.species_count++] = sp;
        seen[sp] = true;
    }
    // The terms of slots 1 to 5 slot by slot, then those of the betas atom by atom.
    int t = 0;
    const auto term = [&](int number, float code, int slot, int l) {
        if (number == 0) return;
        K.term_number[t] = number;
        K.term_multiplier[t] = code;
        K.term_place[t] = (slot - 1) * sf::Max_Padded_Atoms + l;
        ++t;
    };
    if (derivs) {
        for (int slot = atom_slot::X; slot <= atom_slot::Occ; ++slot) {
            const std::int32_t* number = &Atom_Arrays.xl_Number(first, slot);
            const float* code = &Atom_Arrays.xl_Code(first, slot);
            for (int l = 0; l < count; ++l) term(number[L.atom(l)], code[L.atom(l)], slot, l);
        }
        const std::int32_t* type = &Atom_Arrays.N_t(first);
        for (int l = 0; l < count && L.any_beta_derivs; ++l) {
            const int i = L.atom(l);
            if (type[i] <= 1 || !L.beta_derivs[l / sf::Op_Lanes]) continue;
            for (int slot = atom_slot::B11; slot <= atom_slot::B23; ++slot)
                term(Atom_Arrays.xl_Number(first + i, slot), Atom_Arrays.xl_Code(first + i, slot),
                     slot, l);
        }
    }
    K.terms = t;
    for (int r = 0; r < Kept_Rows; ++r)
        std::memcpy(kept.rows + r * natoms, rows[r], natoms * sizeof(std::int32_t));
    kept.offset = offset;
    kept.natoms = natoms;
    kept.pattern = n;
    kept.derivs = derivs;
    kept.valid = true;
    return K;
}

// The weights of the lanes: exp(-Biso s2) side by side, f of each species formed once.
[[gnu::always_inline]] inline void Weights_Body(const Kept_Lanes& K, int n, float s2,
                                                bool electrons) {
    const auto& pb = Pattern_Block;
    const sf::Phase_Lanes& L = K.lanes;
    // f and f'' by species; entry 0, an atom without a scattering species, scatters nothing here.
    float f_of[N_SPE + 1], f2_of[N_SPE + 1];
    for (int e = 0; e < K.species_count; ++e) {
        const int sp = K.species_present[e];
        if (sp == 0) {
            f_of[0] = f2_of[0] = 0.0f;
            continue;
        }
        const auto& d = pb.Scatt_Table_Y;
        float fs = pb.Scatt_Value1(sp, n) + d(9, sp, n);
        for (int g = 0; g < 4; ++g) fs += d(1 + 2 * g, sp, n) * std::exp(-d(2 + 2 * g, sp, n) * s2);
        if (electrons) fs = sf::Mott_Bethe(d(11, sp, n), fs, s2);
        f_of[sp] = fs;
        f2_of[sp] = pb.Scatt_Value2(sp, n);
    }
    for (int l0 = 0; l0 < L.padded; l0 += sf::Op_Lanes) {
        alignas(32) float f[sf::Op_Lanes], f2[sf::Op_Lanes];
        for (int j = 0; j < sf::Op_Lanes; ++j) {
            f[j] = f_of[K.species[l0 + j]];
            f2[j] = f2_of[K.species[l0 + j]];
        }
        const Float8 T = exp_minus(load(K.biso + l0) * s2);
        const Float8 Tf = T * load(f), Tf2 = T * load(f2);
        const Float8 o = load(K.occ + l0);
        store(fast.Tf + l0, Tf);
        store(fast.Tf2 + l0, Tf2);
        store(fast.w + l0, o * Tf);
        store(fast.w2 + l0, o * Tf2);
    }
}

QUARNEL_VECTOR_VARIANTS(void, Weights, Weights_Body,
                        (const Kept_Lanes& K, int n, float s2, bool electrons),
                        (K, n, s2, electrons))

// The slots' derivatives of F^2 (without M) of every lane. A change dA', dA'', dB', dB'' of the
// totals changes F^2 by 2 (A' dA' + A'' dA'' + B' dB' + B'' dB'') and, without Friedel averaging,
// by 2 (dB' A'' + B' dA'' - dB'' A' - B'' dA') more; an atom's own sums change them by w, w'' times
// the change of its cosine and sine sums.
[[gnu::always_inline]] inline void Derivative_Rows_Body(const sf::Phase_Lanes& L, bool acentric,
                                                        bool friedel, float s2, float A1, float A2,
                                                        float B1, float B2) {
    const sf::Block_Sums& S = L.sums;
    const float nf = friedel ? 0.0f : 1.0f;
    const Float8 zero{};
    // d(F^2) per unit change of an atom's cosine and sine sums, for weights w, w2.
    const auto grads = [&](Float8 w, Float8 w2, Float8& gc,
                           Float8& gs) __attribute__((always_inline)) {
        gc = 2.0f * (A1 * w + A2 * w2) + (2.0f * nf) * (B1 * w2 - B2 * w);
        gs = 2.0f * (B1 * w + B2 * w2) + (2.0f * nf) * (A2 * w - A1 * w2);
    };
    for (int l0 = 0; l0 < L.padded; l0 += sf::Op_Lanes) {
        Float8 gc, gs, gcu, gsu;
        grads(load(fast.w + l0), load(fast.w2 + l0), gc, gs);
        grads(load(fast.Tf + l0), load(fast.Tf2 + l0), gcu, gsu);
        const Float8 sA = load(S.C + l0), sB = acentric ? load(S.S + l0) : zero;
        for (int m = 0; m < 3; ++m) {
            const Float8 jc = acentric ? load(S.Ch[m] + l0) : zero;
            store(fast.D[m] + l0, gc * (-Two_Pi * load(S.Sh[m] + l0)) + gs * (Two_Pi * jc));
        }
        store(fast.D[3] + l0, -s2 * (gc * sA + gs * sB));
        store(fast.D[4] + l0, gcu * sA + gsu * sB);
        if (!L.beta_derivs[l0 / sf::Op_Lanes]) continue;
        for (int q = 0; q < 6; ++q) {
            const float twice = q < 3 ? 1.0f : 2.0f;
            const Float8 ps = acentric ? load(S.Shh[q] + l0) : zero;
            store(fast.D[12 + q] + l0, gc * (-twice * load(S.Chh[q] + l0)) + gs * (-twice * ps));
        }
    }
}

QUARNEL_VECTOR_VARIANTS(void, Derivative_Rows, Derivative_Rows_Body,
                        (const sf::Phase_Lanes& L, bool acentric, bool friedel, float s2, float A1,
                         float A2, float B1, float B2),
                        (L, acentric, friedel, s2, A1, A2, B1, B2))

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
    Kept_Lanes& K = Make_Lanes(n, offset, natoms, derivs);
    sf::Phase_Lanes& L = K.lanes;
    natoms = L.count();
    Weights(K, n, s2, electrons);
    sf::Phase_Lane_Sums(ops, L, acentric, derivs);
    // A', A'', B', B'': the cosine and sine sums weighted by occ T f and occ T f''.
    const sf::Weighted_Sums t = sf::Weighted_Lane_Sums(L.sums, L.padded, fast.w, fast.w2, acentric);
    float A1 = t.C1, A2 = t.C2, B1 = t.S1, B2 = t.S2;

    const float ms = Phase_Flags.SF_Part_Factor(phase);
    const int irf = pb.Irf(phase, n);
    if (irf == 3 || irf == -4) {
        // The stored part's Friedel mate: its conjugate when acentric (b with the sine sum of
        // f), itself when centric (b with the cosine sum of f'').
        A1 += refl.ASFA(ir, n) / ms;
        if (acentric) B1 += refl.BSFA(ir, n) / ms;
        else A2 += refl.BSFA(ir, n) / ms;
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

    Derivative_Rows(L, acentric, friedel, s2, A1, A2, B1, B2);
    const sf::Deriv_Adder add;
    const float Mf = static_cast<float>(M);
    const float* D = &fast.D[0][0];
    for (int t = 0; t < K.terms; ++t)
        add(K.term_number[t], K.term_multiplier[t] * Mf * D[K.term_place[t]]);
}

}  // namespace engine
