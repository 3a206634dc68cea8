#include "engine/structure/crystal_sf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/structure/object_form_factors.h"
#include "engine/structure/operator_sums.h"
#include "engine/structure/sash_form_factor.h"
#include "engine/structure/structure_common.h"
#include "numerics/fixed_text.h"
#include "numerics/vector_lanes.h"

namespace engine {

using quarnel::Vec3;
using sf::Add_Deriv;
using sf::Slot_Multiplier;
using sf::Two_Pi;

namespace {

constexpr float Pi = 3.14159265f;
constexpr int First_Object_Slot = Form_Factor_Slot(1);
constexpr int Last_Object_Slot = NAT_P;

// The four operator sums of an atom, in this order.
enum Sum { Cr = 0, Ci = 1, Sr = 2, Si = 3 };

// What one atom leaves for the derivatives: its four sums and their derivatives by the
// positions, the betas and (objects only) slots 19 to 64, and its weights f Occ Tiso and
// f'' Occ Tiso, also per unit occupancy.
struct Atom_Work {
    float X[4] = {};
    float dpos[4][3] = {};
    float dbeta[4][6] = {};
    float F1 = 0.0f, F2 = 0.0f, F1u = 0.0f, F2u = 0.0f;
    int object = -1;

    // Clears the sums, and the derivative sums that the call forms.
    void clear(bool derivs, bool betas) {
        std::fill(std::begin(X), std::end(X), 0.0f);
        if (derivs) std::fill(&dpos[0][0], &dpos[0][0] + 12, 0.0f);
        if (betas) std::fill(&dbeta[0][0], &dbeta[0][0] + 24, 0.0f);
        object = -1;
    }
};

using Object_Work = std::array<std::array<float, 4>, Last_Object_Slot + 1>;

// Routine-level working storage; it grows to the largest phase and is then reused.
std::vector<Atom_Work> atom_work;
std::vector<Object_Work> object_work;
sf::Operator_Lanes phase_lanes;
sf::Operator_Lanes atom_lanes;

// Symmetry-mode state of the phases of kind 6: mode positions of every atom and, per atom, the
// derivatives of its positions by the refined amplitudes.
struct Mode_Derivative {
    int m = 0;
    int u = 0;
    float v = 0.0f;
};
quarnel::Array<float, 2> mode_positions{NATS, 3};
std::array<std::vector<Mode_Derivative>, NATS + 1> mode_derivatives;

constexpr float Beta_Factor[6] = {1.0f, 1.0f, 1.0f, 2.0f, 2.0f, 2.0f};

// The scattering factors of the pattern's species for one reflection, each evaluated once.
class Species_Factors {
  public:
    Species_Factors(int ipat, int iph, float s2) : ipat_(ipat), iph_(iph), s2_(s2) {}
    void get(int sp, float& f, float& fpp) {
        if (sp < 1 || sp > N_SPE) {
            sf::Nuclear_Scattering_Factor(ipat_, iph_, sp, s2_, f, fpp);
            return;
        }
        if (!known_[sp]) {
            sf::Nuclear_Scattering_Factor(ipat_, iph_, sp, s2_, f_[sp], fpp_[sp]);
            known_[sp] = true;
        }
        f = f_[sp];
        fpp = fpp_[sp];
    }

  private:
    int ipat_, iph_;
    float s2_;
    std::array<bool, N_SPE + 1> known_{};
    std::array<float, N_SPE + 1> f_{}, fpp_{};
};

// The operators an atom uses: its In..Fin range (identity first) or the phase's lanes.
const sf::Operator_Lanes& Atom_Lanes(int iph, int iat, const Vec3& h) {
    const int in = Atom_Arrays.In(iat), fin = Atom_Arrays.Fin(iat);
    if (in == 0 || fin == 0) return phase_lanes;
    sf::Fill_Operator_Lanes(iph, h, in, fin, true, atom_lanes);
    return atom_lanes;
}

bool Any_Refined(int iat, int first, int last) {
    for (int k = first; k <= last; ++k) {
        if (Atom_Arrays.xl_Number(iat, k) != 0) return true;
    }
    return false;
}

// The plain atoms of a call (no object: G = 1, so Ci = Si = 0), gathered in blocks of lanes:
// atoms without betas, and atoms with betas or beta derivatives. Each lane keeps its atom (0-based
// in the phase), its weights f Occ Tiso and f'' Occ Tiso (also per unit occupancy) and, once
// summed, its operator sums.
struct Plain_Block {
    sf::Atom_Block atoms;
    sf::Block_Sums sums;
    std::array<int, sf::Max_Padded_Atoms> atom{};
    alignas(32) float F1[sf::Max_Padded_Atoms];
    alignas(32) float F2[sf::Max_Padded_Atoms];
    alignas(32) float F1u[sf::Max_Padded_Atoms];
    alignas(32) float F2u[sf::Max_Padded_Atoms];
    bool beta_derivs = false;
    int count() const { return atoms.count; }
};
struct Plain_Atoms {
    Plain_Block iso, aniso;
    void clear() {
        iso.atoms.clear();
        aniso.atoms.clear();
        iso.beta_derivs = aniso.beta_derivs = false;
    }
};
Plain_Atoms plain;
sf::Atom_Block single;
sf::Block_Sums block_sums;
// The atoms of a call that are not gathered in the plain blocks (objects, own operator ranges).
std::vector<int> own_atoms;

bool Any_Beta(const float beta[6]) {
    return beta[0] != 0.0f || beta[1] != 0.0f || beta[2] != 0.0f || beta[3] != 0.0f ||
           beta[4] != 0.0f || beta[5] != 0.0f;
}

// Work entry of the atom in lane `lane` from the block's sums.
inline void Take_Sums(const sf::Block_Sums& s, int lane, const sf::Sum_Kinds& kinds, Atom_Work& w) {
    w.X[Cr] = s.C[lane];
    if (kinds.acentric) w.X[Sr] = s.S[lane];
    if (kinds.derivs) {
        for (int m = 0; m < 3; ++m) {
            w.dpos[Cr][m] = -Two_Pi * s.Sh[m][lane];
            if (kinds.acentric) w.dpos[Sr][m] = Two_Pi * s.Ch[m][lane];
        }
    }
    if (kinds.derivs && kinds.beta_derivs) {
        for (int u = 0; u < 6; ++u) {
            w.dbeta[Cr][u] = -Beta_Factor[u] * s.Chh[u][lane];
            if (kinds.acentric) w.dbeta[Sr][u] = -Beta_Factor[u] * s.Shh[u][lane];
        }
    }
}

// The sums of the gathered plain atoms over the phase's operators; with `take`, copied into the
// atoms' work entries.
void Finish_Plain_Atoms(bool acentric, bool derivs, bool take) {
    for (Plain_Block* block : {&plain.iso, &plain.aniso}) {
        if (block->count() == 0) continue;
        const sf::Sum_Kinds kinds{acentric, block == &plain.aniso, derivs, block->beta_derivs};
        sf::Block_Operator_Sums(phase_lanes, block->atoms, kinds, block->sums);
        if (!take) continue;
        for (int lane = 0; lane < block->count(); ++lane) {
            Take_Sums(block->sums, lane, kinds, atom_work[block->atom[lane]]);
        }
    }
}

// The sums of plain atom j at once when it has an operator range of its own (returns false),
// else gathered in a block (returns true, with the lane's weights).
[[gnu::noinline]] void Ranged_Atom_Sums(int iph, int j, const Vec3& h, int in, int fin,
                                        const float r[3], const float beta[6], bool aniso,
                                        bool acentric, bool derivs, bool beta_derivs) {
    sf::Fill_Operator_Lanes(iph, h, in, fin, true, atom_lanes);
    single.clear();
    single.add(r, beta);
    atom_work[j - 1].clear(derivs, derivs);
    const sf::Sum_Kinds kinds{acentric, aniso, derivs, beta_derivs};
    sf::Block_Operator_Sums(atom_lanes, single, kinds, block_sums);
    Take_Sums(block_sums, 0, kinds, atom_work[j - 1]);
}

[[gnu::always_inline]] inline bool Plain_Atom_Sums(int iph, int iat, int j, const Vec3& h,
                                                   const float r[3], const float beta[6],
                                                   bool acentric, bool derivs, bool beta_derivs,
                                                   const float (&F)[4]) {
    const bool aniso = Any_Beta(beta) || beta_derivs;
    const int in = (&Atom_Arrays.In(1))[iat - 1], fin = (&Atom_Arrays.Fin(1))[iat - 1];
    if (in != 0 && fin != 0) {
        Ranged_Atom_Sums(iph, j, h, in, fin, r, beta, aniso, acentric, derivs, beta_derivs);
        return false;
    }
    Plain_Block& block = aniso ? plain.aniso : plain.iso;
    const int lane = block.atoms.add(r, beta);
    block.atom[lane] = j - 1;
    block.F1[lane] = F[0];
    block.F2[lane] = F[1];
    block.F1u[lane] = F[2];
    block.F2u[lane] = F[3];
    block.beta_derivs = block.beta_derivs || beta_derivs;
    return true;
}

// Sums of an object atom, operator by operator with its form factor G at each h'.
void Object_Atom_Sums(int ipat, int iph, int sp, int iat, float s2, bool simple,
                      const sf::Operator_Lanes& lanes, const float r[3], const float beta[6],
                      bool acentric, bool derivs, bool slot_derivs, Atom_Work& w, Object_Work* ow,
                      float* last_gi, Slot_Derivs* last_dgi) {
    static Slot_Derivs dGr, dGi;
    const bool sash = !simple && Atom_Arrays.Atom_Type(iat) == "SASH";
    for (int k = 0; k < lanes.count; ++k) {
        const Vec3 hp{{lanes.h1[k], lanes.h2[k], lanes.h3[k]}};
        const float hv[3] = {hp(1), hp(2), hp(3)};
        const float t = hv[0] * r[0] + hv[1] * r[1] + hv[2] * r[2] + lanes.tau[k];
        float sine, c;
        quarnel::lanes::sin_cos_cycles(t, sine, c);
        // A centric phase sums half its operators, and its sine sums cancel; the cosine's change
        // by the position still takes the sine.
        const float s = acentric ? sine : 0.0f;
        const float p[6] = {hv[0] * hv[0], hv[1] * hv[1], hv[2] * hv[2],
                            hv[0] * hv[1], hv[0] * hv[2], hv[1] * hv[2]};
        float arg = 0.0f;
        for (int u = 0; u < 6; ++u) arg += Beta_Factor[u] * beta[u] * p[u];
        const float T = std::exp(-arg);
        float gr, gi;
        Slot_Derivs* pr = slot_derivs ? &dGr : nullptr;
        Slot_Derivs* pi = slot_derivs ? &dGi : nullptr;
        if (sash) {
            Calc_SASH_Form_Factor(ipat, iph, sp, iat, s2, hp, gr, gi, pr, pi);
        } else {
            Set_Object_Form_Factors(ipat, iph, sp, iat, s2, hp, gr, gi, pr, pi);
        }
        if (simple) {
            // The imaginary amplitude is the atom's anomalous term, not part of G.
            if (last_gi) *last_gi = gi;
            if (last_dgi && pi) *last_dgi = dGi;
            gi = 0.0f;
        }
        const float G[2] = {gr, gi};
        for (int part = 0; part < 2; ++part) {
            const float tc = T * G[part] * c, ts = T * G[part] * s;
            const int C = part == 0 ? Cr : Ci;
            const int S = part == 0 ? Sr : Si;
            w.X[C] += tc;
            w.X[S] += ts;
            if (!derivs) continue;
            for (int m = 0; m < 3; ++m) {
                w.dpos[C][m] -= Two_Pi * T * G[part] * sine * hv[m];
                if (acentric) w.dpos[S][m] += Two_Pi * tc * hv[m];
            }
            for (int u = 0; u < 6; ++u) {
                w.dbeta[C][u] -= Beta_Factor[u] * tc * p[u];
                w.dbeta[S][u] -= Beta_Factor[u] * ts * p[u];
            }
        }
        if (!slot_derivs || !ow) continue;
        for (int slot = First_Object_Slot; slot <= Last_Object_Slot; ++slot) {
            if (std::abs(gr) > 1.0e-6f) {
                (*ow)[slot][Cr] += T * dGr[slot] * c;
                (*ow)[slot][Sr] += T * dGr[slot] * s;
            }
            if (!simple && std::abs(gi) > 1.0e-6f) {
                (*ow)[slot][Ci] += T * dGi[slot] * c;
                (*ow)[slot][Si] += T * dGi[slot] * s;
            }
        }
    }
}

// Derivative weights of the four sums: d(result)/d(sum X) = 2 n2 (w[X]) for an atom of
// weights F1, F2.
struct Weights {
    bool friedel = true;
    float a = 0, b = 0, c = 0, d = 0, e = 0, g = 0, p = 0, q = 0, A = 0, B = 0;

    void of(float F1, float F2, float w[4]) const {
        if (friedel) {
            const float am = a - b, gp = g + p, cd = c + d, qe = q - e;
            w[Cr] = am * F1 + cd * F2;
            w[Ci] = cd * F1 - am * F2;
            w[Sr] = gp * F2 + qe * F1;
            w[Si] = gp * F1 - qe * F2;
        } else {
            w[Cr] = A * F1 + B * F2;
            w[Ci] = B * F1 - A * F2;
            w[Sr] = B * F1 - A * F2;
            w[Si] = -(A * F1 + B * F2);
        }
    }
};

float Dot4(const float w[4], const float x[4]) {
    return w[0] * x[0] + w[1] * x[1] + w[2] * x[2] + w[3] * x[3];
}

// FHASEN of a reflection from its structure factor A + iB.
float Phase_Angle(float A, float B) {
    const float q2 = A * A + B * B;
    float x = q2 >= 1.0e-5f ? B / std::sqrt(q2) : 0.0f;
    x = std::clamp(x, -1.0f, 1.0f);
    const float phi0 = q2 >= 1.0e-6f ? std::asin(x) : 0.0f;
    float phi = A < 0.0f ? Pi - phi0 : phi0;
    if (phi < 0.0f) phi += 2.0f * Pi;
    return phi;
}

bool Reflection_In_Arrays(int iref, int ipat) {
    const auto& a = Reflection_Arrays.ASFA;
    return iref >= 1 && iref <= a.extent(1) && ipat >= 1 && ipat <= a.extent(2);
}

// Builds the mode positions and their amplitude derivatives for the atoms of phase iph.
void Prepare_Modes(int iph, int Nat, int offset) {
    const int na = std::clamp(Phase_Flags.N_Amplitudes(iph), 0, MPAR - phase_slot::phSySin);
    const int nv = Phase_Flags.N_Vector_Modes(iph);
    const bool table = Mode_Table.allocated() && iph <= Mode_Table.extent(2);
    const int rows = table ? std::min(nv, Mode_Table.extent(1)) : 0;
    const auto& values = Phase_Pattern_Params.Phase_Param_Values;
    const auto& numbers = Phase_Pattern_Params.Phase_Param_Numbers;
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        mode_derivatives[iat].clear();
        for (int m = 1; m <= 3; ++m) {
            float pos = Atom_Arrays.xl(iat, atom_slot::X + m - 1);
            for (int v = 1; v <= rows; ++v) {
                const Symmetry_Mode_Record& mode = Mode_Table(v, iph);
                if (mode.Nm < 1 || mode.Nm > na) continue;
                if (!quarnel::Same_Text(mode.Atm, Atom_Arrays.Atom_Label(iat))) continue;
                const float dv = mode.V(m) * mode.Coeff;
                pos += values(iph, Amplitude_Slot(mode.Nm), 1) * dv;
                if (numbers(iph, Amplitude_Slot(mode.Nm), 1) != 0) {
                    mode_derivatives[iat].push_back({m, mode.Nm, dv});
                }
            }
            mode_positions(iat, m) = pos;
        }
    }
    Phase_Flags.Modes_Prepared_Flag(iph) = 1;
}

// The derivatives D of the position slots X, Y, Z of atom iat; a position without a parameter of
// its own in a phase of kind 6 passes its derivative on to the mode amplitudes that move it.
void Put_Position_Derivs(int iph, int iat, bool modes, const sf::Atom_View& P,
                         const float (&D)[3]) {
    for (int m = 1; m <= 3; ++m) {
        const int slot = atom_slot::X + m - 1;
        const int np = P.number(slot);
        if (np != 0 || !modes) {
            if (np != 0) Add_Deriv(np, P.multiplier(slot) * D[m - 1]);
            continue;
        }
        for (const Mode_Derivative& md : mode_derivatives[iat]) {
            if (md.m != m) continue;
            const int slot = Amplitude_Slot(md.u);
            const int na = Phase_Pattern_Params.Phase_Param_Numbers(iph, slot, 1);
            const float mult = Phase_Pattern_Params.Phase_Param_Codes(iph, slot, 1);
            if (na != 0) Add_Deriv(na, mult * md.v * D[m - 1]);
        }
    }
}

// The atoms of a Nuclear_SF call in lanes, with each lane's weights f Occ Tiso and f'' Occ Tiso,
// also per unit occupancy (0 in the padding lanes and the lanes of atoms summed on their own).
struct Plain_Lanes {
    sf::Phase_Lanes lanes;
    alignas(32) float F1[sf::Max_Padded_Atoms];
    alignas(32) float F2[sf::Max_Padded_Atoms];
    alignas(32) float F1u[sf::Max_Padded_Atoms];
    alignas(32) float F2u[sf::Max_Padded_Atoms];
};
Plain_Lanes plain_lanes;

// Rows 1 to 5 (and 13 to 18 in the blocks with beta derivatives) of the slots' derivatives of
// every lane, from the weights (k1 F1 + k2 F2, k3 F1 + k4 F2) of its cosine and sine sums.
[[gnu::always_inline]] inline void Derivative_Rows_Body(const Plain_Lanes& P, float k1, float k2,
                                                        float k3, float k4, bool acentric,
                                                        float scale, float s2,
                                                        float (&D)[18][sf::Max_Padded_Atoms]) {
    using namespace quarnel::lanes;
    const sf::Phase_Lanes& L = P.lanes;
    const sf::Block_Sums& S = L.sums;
    const Float8 zero{};
    for (int l0 = 0; l0 < L.padded; l0 += sf::Op_Lanes) {
        const Float8 F1 = load(P.F1 + l0), F2 = load(P.F2 + l0);
        const Float8 F1u = load(P.F1u + l0), F2u = load(P.F2u + l0);
        const Float8 wc = k1 * F1 + k2 * F2;
        const Float8 ws = acentric ? k3 * F1 + k4 * F2 : zero;
        const Float8 wcu = k1 * F1u + k2 * F2u;
        const Float8 wsu = acentric ? k3 * F1u + k4 * F2u : zero;
        const Float8 C = load(S.C + l0), Sn = acentric ? load(S.S + l0) : zero;
        for (int m = 0; m < 3; ++m) {
            const Float8 dS = acentric ? Two_Pi * load(S.Ch[m] + l0) : zero;
            store(D[m] + l0, scale * (wc * (-Two_Pi * load(S.Sh[m] + l0)) + ws * dS));
        }
        store(D[3] + l0, -s2 * scale * (wc * C + ws * Sn));
        store(D[4] + l0, scale * (wcu * C + wsu * Sn));
        // The beta sums are formed in the blocks of atoms with refined betas.
        if (!L.beta_derivs[l0 / sf::Op_Lanes]) continue;
        for (int u = 0; u < 6; ++u) {
            const Float8 dS = acentric ? -Beta_Factor[u] * load(S.Shh[u] + l0) : zero;
            store(D[12 + u] + l0, scale * (wc * (-Beta_Factor[u] * load(S.Chh[u] + l0)) + ws * dS));
        }
    }
}

QUARNEL_VECTOR_VARIANTS(void, Derivative_Rows, Derivative_Rows_Body,
                        (const Plain_Lanes& P, float k1, float k2, float k3, float k4,
                         bool acentric, float scale, float s2,
                         float (&D)[18][sf::Max_Padded_Atoms]),
                        (P, k1, k2, k3, k4, acentric, scale, s2, D))

// The weights of the lanes: exp(-Biso s2) side by side, the species' factors each once; 0 for
// the padding lanes and the atoms summed on their own.
[[gnu::always_inline]] inline void Lane_Weights_Body(Plain_Lanes& P, const std::int32_t* species,
                                                     const float* biso, const float* occ, float s2,
                                                     Species_Factors& factors) {
    using namespace quarnel::lanes;
    const sf::Phase_Lanes& L = P.lanes;
    const int n = L.count();
    // The factors by species, entry 0 for an atom without a species of the table (f = 1).
    float f_of[N_SPE + 1], fpp_of[N_SPE + 1];
    bool known[N_SPE + 1] = {};
    factors.get(0, f_of[0], fpp_of[0]);
    known[0] = true;
    const auto entry = [](int sp) __attribute__((always_inline)) {
        return sp >= 1 && sp <= N_SPE ? sp : 0;
    };
    for (int l = 0; l < n; ++l) {
        const int e = entry(species[l]);
        if (!known[e]) {
            factors.get(e, f_of[e], fpp_of[e]);
            known[e] = true;
        }
    }
    for (int l0 = 0; l0 < L.padded; l0 += sf::Op_Lanes) {
        alignas(32) float b[sf::Op_Lanes], o[sf::Op_Lanes], f[sf::Op_Lanes], fpp[sf::Op_Lanes];
        for (int j = 0; j < sf::Op_Lanes; ++j) {
            const int l = l0 + j;
            const bool atom = l < n, plain = atom && !L.own[l];
            const int e = atom ? entry(species[l]) : 0;
            f[j] = plain ? f_of[e] : 0.0f;
            fpp[j] = plain ? fpp_of[e] : 0.0f;
            b[j] = atom ? biso[l] : 0.0f;
            o[j] = plain ? occ[l] : 0.0f;
        }
        const Float8 tiso = exp_minus(load(b) * s2);
        const Float8 F1u = load(f) * tiso, F2u = load(fpp) * tiso;
        store(P.F1u + l0, F1u);
        store(P.F2u + l0, F2u);
        store(P.F1 + l0, F1u * load(o));
        store(P.F2 + l0, F2u * load(o));
    }
}

QUARNEL_VECTOR_VARIANTS(void, Lane_Weights, Lane_Weights_Body,
                        (Plain_Lanes & P, const std::int32_t* species, const float* biso,
                         const float* occ, float s2, Species_Factors& factors),
                        (P, species, biso, occ, s2, factors))

// The derivatives of the plain atoms from their lanes: for each lane the weights of its cosine
// and sine sums (d(result)/dC, d(result)/dS per unit scale), then the slots' terms, formed side
// by side and added to DERIV slot by slot.
void Plain_Lane_Derivs(const Plain_Lanes& P, const Weights& W, bool acentric, float scale, float s2,
                       int iph, bool modes, const sf::Atom_Slots& slots) {
    const sf::Phase_Lanes& L = P.lanes;
    const int count = L.count();
    if (count == 0) return;
    // A friedel pair of weights (wc, ws) of F1, F2: from Weights::of with Ci = Si = 0.
    const float am = W.a - W.b, gp = W.g + W.p, cd = W.c + W.d, qe = W.q - W.e;
    const float k1 = W.friedel ? am : W.A, k2 = W.friedel ? cd : W.B;
    const float k3 = W.friedel ? qe : W.B, k4 = W.friedel ? gp : -W.A;
    alignas(32) static float D[18][sf::Max_Padded_Atoms];
    Derivative_Rows(P, k1, k2, k3, k4, acentric, scale, s2, D);
    sf::Deriv_Adder add;
    const int first = L.offset + 1;
    const std::int32_t* own = L.own;
    if (modes) {
        for (int l = 0; l < count; ++l) {
            if (own[l]) continue;
            const float Dpos[3] = {D[0][l], D[1][l], D[2][l]};
            Put_Position_Derivs(iph, first + l, modes, sf::Atom_View(slots, first + l), Dpos);
        }
    }
    // Slot by slot: the numbers and multipliers of a slot lie side by side for the atoms.
    for (int slot = modes ? atom_slot::Biso : atom_slot::X; slot <= atom_slot::Occ; ++slot) {
        const std::int32_t* number = &Atom_Arrays.xl_Number(first, slot);
        const float* code = &Atom_Arrays.xl_Code(first, slot);
        for (int l = 0; l < count; ++l) {
            if (number[l] == 0 || own[l]) continue;
            add(number[l], code[l] * D[slot - 1][l]);
        }
    }
    if (!L.any_beta_derivs) return;
    const std::int32_t* type = &Atom_Arrays.N_t(first);
    for (int l = 0; l < count; ++l) {
        if (type[l] <= 1 || own[l] || !L.beta_derivs[l / sf::Op_Lanes]) continue;
        for (int slot = atom_slot::B11; slot <= atom_slot::B23; ++slot)
            add(slots.number(first + l, slot), slots.multiplier(first + l, slot) * D[slot - 1][l]);
    }
}

// The sums of an atom that is summed on its own: an object over its operators with its form
// factor, or a plain atom over an operator range of its own.
void Own_Atom_Sums(int ipat, int iph, int iat, int j, const Vec3& h, float s2, const float r[3],
                   const float beta[6], bool acentric, bool derivs, int& objects) {
    const int sp = Atom_Arrays.Atom_Species(iat, ipat);
    const bool extra_slots = derivs && Atom_Arrays.N_t(iat) > 1;
    Atom_Work& w = atom_work[j - 1];
    if (sp >= 0) {
        const bool beta_derivs = extra_slots && Any_Refined(iat, atom_slot::B11, atom_slot::B23);
        Ranged_Atom_Sums(iph, j, h, Atom_Arrays.In(iat), Atom_Arrays.Fin(iat), r, beta,
                         Any_Beta(beta) || beta_derivs, acentric, derivs, beta_derivs);
        w.object = -1;
        return;
    }
    w.clear(derivs, derivs);
    const sf::Operator_Lanes& lanes = Atom_Lanes(iph, iat, h);
    const bool slot_derivs = extra_slots && Any_Refined(iat, First_Object_Slot, Last_Object_Slot);
    Object_Work* ow = nullptr;
    if (slot_derivs) {
        if (static_cast<int>(object_work.size()) <= objects) object_work.resize(objects + 1);
        ow = &object_work[objects];
        for (auto& row : *ow) row.fill(0.0f);
        w.object = objects++;
    }
    Object_Atom_Sums(ipat, iph, sp, iat, s2, false, lanes, r, beta, acentric, derivs, slot_derivs,
                     w, ow, nullptr, nullptr);
}

// The nuclear structure factor of phases of kind 0 and 6 (modes: positions from the mode table).
void Nuclear_SF(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen, const Vec3& h,
                float s2, float& result, bool modes) {
    const int n2 = Phase_Flags.Lattice_Factor_Sq(iph);
    const float n =
        Phase_Flags.Lattice_Factor(iph) != 0.0f ? Phase_Flags.Lattice_Factor(iph) : 1.0f;
    const bool derivs = sf::Derivatives_Wanted(iph);
    const bool acentric = Cen == 1;
    if (modes && Phase_Flags.Modes_Prepared_Flag(iph) == 0) Prepare_Modes(iph, Nat, offset);
    sf::Fill_Operator_Lanes(iph, h, 1, Nsym, false, phase_lanes);
    Plain_Lanes& P = plain_lanes;
    sf::Phase_Lanes& L = P.lanes;
    const bool mp = modes && offset >= 0 && offset < NATS;
    sf::Load_Phase_Lanes(offset, Nat, ipat, derivs, true, false,
                         mp ? &mode_positions(offset + 1, 1) : nullptr,
                         mp ? &mode_positions(offset + 1, 2) : nullptr,
                         mp ? &mode_positions(offset + 1, 3) : nullptr, L);
    Nat = L.count();
    offset = L.offset;
    if (static_cast<int>(atom_work.size()) < Nat) atom_work.resize(Nat);
    own_atoms.clear();

    float a = 0, b = 0, c = 0, d = 0, e = 0, g = 0, p = 0, q = 0;
    int objects = 0;
    const sf::Atom_Slots slots;
    const int first = offset + 1;
    const std::int32_t* species = &Atom_Arrays.Atom_Species(first, ipat);
    // The weights of the lanes: exp(-Biso s2) side by side, the species' factors each once.
    Species_Factors factors(ipat, iph, s2);
    const float* biso = &Atom_Arrays.xl(first, atom_slot::Biso);
    const float* occ = &Atom_Arrays.xl(first, atom_slot::Occ);
    Lane_Weights(P, species, biso, occ, s2, factors);
    if (L.any_own) {
        for (int l = 0; l < Nat; ++l) {
            if (!L.own[l]) continue;
            const int iat = first + l;
            const float r[3] = {L.atoms.x[l], L.atoms.y[l], L.atoms.z[l]};
            float beta[6];
            for (int u = 0; u < 6; ++u) beta[u] = L.atoms.beta[u][l];
            Own_Atom_Sums(ipat, iph, iat, l + 1, h, s2, r, beta, acentric, derivs, objects);
            float f, fpp;
            factors.get(species[l], f, fpp);
            const float tiso = quarnel::lanes::exp_minus(biso[l] * s2);
            Atom_Work& w = atom_work[l];
            w.F1u = f * tiso;
            w.F2u = fpp * tiso;
            w.F1 = w.F1u * occ[l];
            w.F2 = w.F2u * occ[l];
            own_atoms.push_back(l);
        }
    }
    sf::Phase_Lane_Sums(phase_lanes, L, acentric, derivs);
    // The totals a = sum C F1, c = sum C F2 (and p = sum S F2, q = sum S F1 of acentric phases).
    const sf::Weighted_Sums t = sf::Weighted_Lane_Sums(L.sums, L.padded, P.F1, P.F2, acentric);
    a = t.C1;
    c = t.C2;
    p = t.S2;
    q = t.S1;
    for (const int j : own_atoms) {
        const Atom_Work& w = atom_work[j];
        a += w.X[Cr] * w.F1;
        b += w.X[Ci] * w.F2;
        c += w.X[Cr] * w.F2;
        d += w.X[Ci] * w.F1;
        if (acentric) {
            e += w.X[Si] * w.F2;
            g += w.X[Si] * w.F1;
            p += w.X[Sr] * w.F2;
            q += w.X[Sr] * w.F1;
        }
    }
    float A = a - b - g - p;
    float B = c + d - e + q;
    const int irf = Pattern_Block.Irf(iph, ipat);
    const bool stored = Reflection_In_Arrays(iref, ipat);
    if (irf == 3 || irf == -4) {
        if (stored) {
            const float fa = Reflection_Arrays.ASFA(iref, ipat) / n;
            const float fb = Reflection_Arrays.BSFA(iref, ipat) / n;
            // The stored part is a structure factor without dispersion: its Friedel mate is its
            // conjugate in an acentric phase (b joins the sine sum of f) and itself in a centric
            // one (b joins the cosine sum of f'').
            A += fa;
            a += fa;
            B += fb;
            if (acentric) q += fb;
            else c += fb;
        }
    } else if (stored) {
        Reflection_Arrays.ASFA(iref, ipat) = n * A;
        Reflection_Arrays.BSFA(iref, ipat) = n * B;
    }
    const bool friedel = !(std::abs(irf) == 4 && std::abs(Pattern_Block.iPow(iph, ipat)) < 2);
    const float I =
        friedel ? (a - b) * (a - b) + (g + p) * (g + p) + (c + d) * (c + d) + (q - e) * (q - e)
                : A * A + B * B;
    result = static_cast<float>(n2) * I;
    if (stored && (Pattern_Block.Fou(ipat) != 0 || Run_Controls.Rpa == -1)) {
        Reflection_Arrays.FHASEN(iref, ipat) = Phase_Angle(A, B);
    }
    if (!derivs) return;

    const Weights W{friedel, a, b, c, d, e, g, p, q, A, B};
    const float scale = 2.0f * static_cast<float>(n2);
    Plain_Lane_Derivs(plain_lanes, W, acentric, scale, s2, iph, modes, slots);
    for (const int j0 : own_atoms) {
        const int iat = offset + j0 + 1;
        const Atom_Work& at = atom_work[j0];
        const sf::Atom_View P(slots, iat);
        float w[4], wu[4];
        W.of(at.F1, at.F2, w);
        W.of(at.F1u, at.F2u, wu);
        const auto put = [&](int slot, float D) {
            const int np = P.number(slot);
            if (np != 0) Add_Deriv(np, P.multiplier(slot) * D);
        };
        float Dpos[3];
        for (int m = 1; m <= 3; ++m) {
            float dx[4];
            for (int X = 0; X < 4; ++X) dx[X] = at.dpos[X][m - 1];
            Dpos[m - 1] = scale * Dot4(w, dx);
        }
        Put_Position_Derivs(iph, iat, modes, P, Dpos);
        put(atom_slot::Biso, -s2 * scale * Dot4(w, at.X));
        put(atom_slot::Occ, scale * Dot4(wu, at.X));
        if (Atom_Arrays.N_t(iat) <= 1) continue;
        for (int u = 0; u < 6; ++u) {
            float db[4];
            for (int X = 0; X < 4; ++X) db[X] = at.dbeta[X][u];
            put(atom_slot::B11 + u, scale * Dot4(w, db));
        }
        if (at.object < 0) continue;
        const Object_Work& ow = object_work[at.object];
        for (int slot = First_Object_Slot; slot <= Last_Object_Slot; ++slot) {
            put(slot, scale * Dot4(w, ow[slot].data()));
        }
    }
}

}  // namespace

void Calc_Crystal_SF(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                     const Vec3& h, float s2, float& result) {
    Nuclear_SF(ipat, iref, iph, Nsym, Nat, offset, Cen, h, s2, result, false);
}

void Calc_SF_Jbt6(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                  const Vec3& h, float s2, float& result) {
    Nuclear_SF(ipat, iref, iph, Nsym, Nat, offset, Cen, h, s2, result, true);
}

void Calc_Crystal_SF_Simple(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                            const Vec3& h, float s2, float& result) {
    const bool derivs = Run_Controls.Num_Refined_Params != 0 && std::abs(Run_Controls.Cry) < 2;
    const bool acentric = Cen == 1;
    sf::Fill_Operator_Lanes(iph, h, 1, Nsym, false, phase_lanes);
    if (static_cast<int>(atom_work.size()) < Nat) atom_work.resize(Nat);
    plain.clear();
    // Per atom: its object slot derivatives and those of its anomalous term.
    static std::vector<Slot_Derivs> dF2;
    if (static_cast<int>(dF2.size()) < Nat) dF2.resize(Nat);

    float a = 0, c = 0, p = 0, q = 0;
    int objects = 0;
    Species_Factors factors(ipat, iph, s2);
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        Atom_Work& w = atom_work[j - 1];
        w.clear(derivs, derivs);
        dF2[j - 1].fill(0.0f);
        const float r[3] = {Atom_Arrays.xl(iat, atom_slot::X), Atom_Arrays.xl(iat, atom_slot::Y),
                            Atom_Arrays.xl(iat, atom_slot::Z)};
        namespace as = atom_slot;
        const float beta[6] = {Atom_Arrays.xl(iat, as::B11), Atom_Arrays.xl(iat, as::B22),
                               Atom_Arrays.xl(iat, as::B33), Atom_Arrays.xl(iat, as::B12),
                               Atom_Arrays.xl(iat, as::B13), Atom_Arrays.xl(iat, as::B23)};
        const float tiso = std::exp(-Atom_Arrays.xl(iat, atom_slot::Biso) * s2);
        const float occ = Atom_Arrays.xl(iat, atom_slot::Occ);
        const int sp = Atom_Arrays.Atom_Species(iat, ipat);
        float f, fpp;
        factors.get(sp, f, fpp);
        const bool extra_slots = derivs && Atom_Arrays.N_t(iat) > 1;
        if (sp < 0) {
            const sf::Operator_Lanes& lanes = Atom_Lanes(iph, iat, h);
            const bool slot_derivs =
                extra_slots && Any_Refined(iat, First_Object_Slot, Last_Object_Slot);
            Object_Work* ow = nullptr;
            if (slot_derivs) {
                if (static_cast<int>(object_work.size()) <= objects)
                    object_work.resize(objects + 1);
                ow = &object_work[objects];
                for (auto& row : *ow) row.fill(0.0f);
                w.object = objects++;
            }
            fpp = 0.0f;
            Object_Atom_Sums(ipat, iph, sp, iat, s2, true, lanes, r, beta, acentric, derivs,
                             slot_derivs, w, ow, &fpp, slot_derivs ? &dF2[j - 1] : nullptr);
        } else {
            const float F[4] = {f * tiso * occ, fpp * tiso * occ, f * tiso, fpp * tiso};
            Plain_Atom_Sums(iph, iat, j, h, r, beta, acentric, derivs,
                            extra_slots && Any_Refined(iat, atom_slot::B11, atom_slot::B23), F);
        }
        w.F1u = f * tiso;
        w.F2u = fpp * tiso;
        w.F1 = w.F1u * occ;
        w.F2 = w.F2u * occ;
    }
    Finish_Plain_Atoms(acentric, derivs, true);
    for (int j = 1; j <= Nat; ++j) {
        const Atom_Work& w = atom_work[j - 1];
        a += w.X[Cr] * w.F1;
        c += w.X[Cr] * w.F2;
        if (acentric) {
            q += w.X[Sr] * w.F1;
            p += w.X[Sr] * w.F2;
        }
    }
    const int irf = Pattern_Block.Irf(iph, ipat);
    const bool stored = Reflection_In_Arrays(iref, ipat);
    if (irf == 3) {
        if (stored) {
            // As in the full structure factor: b with the sine sum of f when acentric, with the
            // cosine sum of f'' when centric.
            a += Reflection_Arrays.ASFA(iref, ipat);
            if (acentric) q += Reflection_Arrays.BSFA(iref, ipat);
            else c += Reflection_Arrays.BSFA(iref, ipat);
        }
    }
    const float A = a - p, B = c + q;
    if (irf != 3 && stored) {
        Reflection_Arrays.ASFA(iref, ipat) = A;
        Reflection_Arrays.BSFA(iref, ipat) = B;
    }
    const bool friedel = !(std::abs(irf) == 4 && std::abs(Pattern_Block.iPow(iph, ipat)) < 2);
    result = friedel ? a * a + p * p + c * c + q * q : A * A + B * B;
    if (stored && (Pattern_Block.Fou(ipat) != 0 || Run_Controls.Rpa == -1)) {
        Reflection_Arrays.FHASEN(iref, ipat) = Phase_Angle(a, q);
    }
    if (!derivs) return;
    // d(result)/d(C) and d(result)/d(S) of an atom with weights F1, F2; and by F2 itself.
    const auto weights = [&](float F1, float F2, float& wc, float& ws) {
        if (friedel) {
            wc = 2.0f * (a * F1 + c * F2);
            ws = 2.0f * (p * F2 + q * F1);
        } else {
            wc = 2.0f * (A * F1 + B * F2);
            ws = 2.0f * (B * F1 - A * F2);
        }
    };
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        const Atom_Work& at = atom_work[j - 1];
        float wc, ws, wcu, wsu;
        weights(at.F1, at.F2, wc, ws);
        weights(at.F1u, at.F2u, wcu, wsu);
        const auto put = [&](int slot, float D) {
            const int np = Atom_Arrays.xl_Number(iat, slot);
            if (np != 0) Add_Deriv(np, Slot_Multiplier(iat, slot) * D);
        };
        const float C = at.X[Cr], S = at.X[Sr];
        for (int m = 1; m <= 3; ++m)
            put(atom_slot::X + m - 1, wc * at.dpos[Cr][m - 1] + ws * at.dpos[Sr][m - 1]);
        put(atom_slot::Biso, -s2 * (wc * C + ws * S));
        put(atom_slot::Occ, wcu * C + wsu * S);
        if (Atom_Arrays.N_t(iat) <= 1) continue;
        for (int u = 0; u < 6; ++u)
            put(atom_slot::B11 + u, wc * at.dbeta[Cr][u] + ws * at.dbeta[Sr][u]);
        if (at.object < 0) continue;
        // F2 = Occ Tiso Gi of the last operator: its derivative enters c and p.
        const float occ_tiso = Atom_Arrays.xl(iat, atom_slot::Occ) *
                               std::exp(-Atom_Arrays.xl(iat, atom_slot::Biso) * s2);
        const float w2 = friedel ? 2.0f * (c * C + p * S) : 2.0f * (B * C - A * S);
        const Object_Work& ow = object_work[at.object];
        for (int slot = First_Object_Slot; slot <= Last_Object_Slot; ++slot) {
            put(slot, wc * ow[slot][Cr] + ws * ow[slot][Sr] + w2 * occ_tiso * dF2[j - 1][slot]);
        }
    }
}

}  // namespace engine
