/*
 * Computes the nuclear structure factor of atoms displaced by waves, by summing explicitly over
 * the cells of a supercell that holds whole periods of the waves to within a tolerance.
 * Calc_SF_Jbt15 takes the cell counts from Calc_Supercell_From_K, gathers cosine and sine sums per
 * atom, and combines them with the scattering factors into intensity, phase and derivatives.
 * Calc_Modulation_Displacement evaluates the same kind of waves in real space for one atom,
 * operator and cell. The supercell memo, the atom sums and some static work arrays persist between
 * calls, so calls must not overlap.
 */
#include "engine/structure/modulated_sf.h"

#include <cmath>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_common.h"
#include "engine/structure/object_form_factors.h"
#include "engine/structure/structure_common.h"
#include "numerics/math_core.h"

namespace engine {

using quarnel::Vec3;

namespace {

constexpr float Pi = 3.14159265f;
// Wave w starts at First_Wave_Slot + Wave_Slots (w - 1): offsets 0 to 2 hold the cosine
// amplitudes, 3 to 5 the sine amplitudes and 6 the phase in cycles.
constexpr int First_Wave_Slot = wave_slot::Wave_Slot(1, 1);
constexpr int Wave_Slots = wave_slot::Values;

// The denominators of the vectors' components, kept from the last call with the vectors they
// came from: the fraction search is long and the vectors change only between cycles.
struct Supercell_Memo {
    // The comparison is reached only with nk of at least 1, so the starting value -1 cannot match.
    int iph = 0, nk = -1;
    std::vector<float> k;
    std::vector<int> flags;
    std::array<int, 3> M{1, 1, 1};
};
Supercell_Memo memo;

// The denominator of the first fraction num/den (num 1..500 outer, den 2..1000 inner) within
// 0.001 of |x|; 1 when none is (a component beyond the supported range).
int Denominator(float x) {
    // The sign is dropped because x and -x have the same denominator.
    const double ax = std::abs(static_cast<double>(x));
    // Small numerators are tried first, which favours simple fractions. For x = 0.4 no 1/den is
    // close enough and 2/5 gives 5; 0.334 is within 0.001 of 1/3 and gives 3.
    for (int num = 1; num <= 500; ++num) {
        // Only denominators near num / |x| can come within 0.001.
        for (int den = 2; den <= 1000; ++den) {
            if (std::abs(static_cast<double>(num) / den - ax) < 0.001) return den;
        }
    }
    return 1;
}

// Cell lengths of the phase in the first pattern.
std::array<float, 3> First_Pattern_Lengths(int iph) {
    // Wave amplitudes are divided by these lengths, so the displacements do not depend on which
    // pattern is being calculated.
    const mag::Cell_In_Pattern c = mag::Pattern_Cell(iph, 1);
    return {c.abc[0], c.abc[1], c.abc[2]};
}

}  // namespace

// Gives the number of cells along each axis after which the vectors' phases repeat, within the
// tolerance of Denominator. Without vectors it is one cell.
void Calc_Supercell_From_K(int iph, int nk, std::array<int, 3>& M) {
    M = {1, 1, 1};
    if (nk <= 0) return;
    nk = std::min(nk, N_EQ);
    std::vector<float> k(3 * nk);
    std::vector<int> flags(nk);
    for (int v = 1; v <= nk; ++v) {
        for (int m = 1; m <= 3; ++m) k[3 * (v - 1) + m - 1] = Phase_Flags.Kvec_Values(iph, m, v);
        // The flags belong to the memo's key because they change the answer: a flagged vector does
        // not enlarge the supercell.
        flags[v - 1] = Phase_Flags.K_Magnetic_Flag(iph, v);
    }
    // The match is exact, so even a tiny change of a refined component starts a new search.
    if (memo.iph == iph && memo.nk == nk && memo.k == k && memo.flags == flags) {
        M = memo.M;
        return;
    }
    // The axes are independent, and along one axis the denominators combine by their least common
    // multiple. Components 0.5 and 0.3333 give 2 and 3, hence 6 cells; a whole component counts as
    // 1.
    for (int m = 1; m <= 3; ++m) {
        int L = 1;
        for (int v = 1; v <= nk; ++v) {
            const float x = k[3 * (v - 1) + m - 1];
            const int den = quarnel::Is_Integral(x) || flags[v - 1] != 0 ? 1 : Denominator(x);
            L = quarnel::Least_Common_Multiple(den, L);
        }
        M[m - 1] = L;
    }
    memo = {iph, nk, k, flags, M};
}

// Returns in u the displacement, in fractions of the cell edges, of atom iat under operator g in
// cell (p, q, r), summed over its waves. An atom without waves gives zero.
void Calc_Modulation_Displacement(Vec3& u, int iph, int iat, int g, int p, int q, int r) {
    u = Vec3{};
    const int nki = std::min(Atom_Arrays.Nki(iat), Max_Atom_Waves);
    if (nki <= 0) return;
    const std::array<float, 3> abc = First_Pattern_Lengths(iph);
    const sf::Atom_View P(iat);
    for (int w = 1; w <= nki; ++w) {
        const int s = Atom_Arrays.Dep(iat, w);
        const int kv = Atom_Arrays.Dvek(iat, w);
        // An unknown set or operator leaves D at zero, so the wave adds nothing to u.
        const bool set_known = s >= 1 && s <= NMAGM && g >= 1 && g <= N_EQ;
        const mag::RMat3 D = set_known
                                 ? mag::Reference_Rotation(Phase_Flags.Disp_Op_Rotation(iph, s, g))
                                 : mag::RMat3{};
        float k[3] = {0.0f, 0.0f, 0.0f};
        // A vector number out of range leaves k at zero, so the wave is the same in all cells.
        if (kv >= 1 && kv <= N_EQ) {
            for (int m = 0; m < 3; ++m) k[m] = Phase_Flags.Kvec_Values(iph, m + 1, kv);
        }
        const float op_phase = set_known ? Phase_Flags.Disp_Op_Phase(iph, s, g) : 0.0f;
        const int base = First_Wave_Slot + Wave_Slots * (w - 1);
        // Cell, operator and slot phases add up in cycles before the turn to radians. With k =
        // (0.5, 0, 0) and no other phase, cell p = 1 has theta = pi and moves opposite to cell p =
        // 0.
        const float theta = sf::Two_Pi * (k[0] * p + k[1] * q + k[2] * r + op_phase +
                                          quarnel::Phase_Within_Turn(P[base + 6]));
        float v[3];
        for (int m = 0; m < 3; ++m) {
            // The amplitudes are lengths along the cell axes: 0.1 on an edge of 5 is a shift of
            // 0.02.
            v[m] = (P[base + m] * std::cos(theta) + P[base + 3 + m] * std::sin(theta)) / abc[m];
        }
        for (int i = 0; i < 3; ++i) u(i + 1) += D[i][0] * v[0] + D[i][1] * v[1] + D[i][2] * v[2];
    }
}

namespace {

// Per atom: the sums S_c, S_s and their derivatives by every slot; the weights.
struct Wave_Atom {
    float Sc = 0.0f, Ss = 0.0f;
    // Indexed directly by slot number, so the size must stay above NAT_P.
    std::array<float, 65> dSc{}, dSs{};
    // F1 and F2 weight the sums with the real and imaginary scattering factors, including
    // isotropic damping and occupancy. The u forms omit the occupancy, for its own derivative.
    float F1 = 0.0f, F2 = 0.0f, F1u = 0.0f, F2u = 0.0f;
};
std::vector<Wave_Atom> wave_atoms;

}  // namespace

// Fills result with the squared structure factor of reflection h. The atom loop must finish before
// the derivatives begin, because their weights contain the totals a, b, c and d.
void Calc_SF_Jbt15(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                   const Vec3& h, float s2, float& result) {
    const int nvk = Phase_Flags.Nvk(iph);
    // With the sign "Y" only the first half of the vectors sets the supercell, 2 out of 4 for
    // instance. With no vectors counted, row 1 of the table is still consulted.
    int nk = Phase_Flags.Nvk_Sign(iph) == "Y" ? nvk / 2 : nvk;
    if (nvk == 0) nk = 1;
    std::array<int, 3> M;
    Calc_Supercell_From_K(iph, nk, M);
    const int ncells = M[0] * M[1] * M[2];
    if (Phase_Flags.Phase_Prepared_Flag(iph) == 0) {
        mag::Reduce_Magnetic_Phases(Nat, offset, moment_slot::MagPh);
        // A phase with magnetic atoms leaves the flag to its magnetic structure factor, which
        // also turns the moments into their working form for the cycle: claiming it here would
        // leave the moments of an earlier phase or cycle in place. The reduction is idempotent,
        // so repeating it until then changes nothing.
        if (Phase_Flags.MagMat(iph) < 1) Phase_Flags.Phase_Prepared_Flag(iph) = 1;
    }
    const bool derivs = Run_Controls.Num_Refined_Params != 0 && std::abs(Run_Controls.Cry) < 2;
    const int cen = Cen == 2 ? 2 : 1;
    // The sums become averages over cells and centre partners. For M = (2, 1, 1) and cen = 2 there
    // are 4 terms, each weighted 1/4.
    const float norm = 1.0f / (static_cast<float>(ncells) * cen);
    const std::array<float, 3> abc = First_Pattern_Lengths(iph);
    mag::Call_Operators ops;
    mag::Fill_Call_Operators(iph, Nsym, h, ops);
    const int depmat = std::clamp(Phase_Flags.DepMat(iph), 0, NMAGM);
    // HD_g,s = h D_g,s (h for operator 1).
    static std::vector<std::array<std::array<float, 3>, NMAGM>> HD;
    HD.resize(std::max(ops.count, 1));
    // Operator 1 is taken as the identity without reading the table. Only sets 1 to depmat are
    // filled, the same bound that set_known tests below.
    for (int g = 1; g <= ops.count; ++g) {
        for (int s = 1; s <= depmat; ++s) {
            const mag::RMat3 D =
                g == 1 ? mag::RMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}
                       : mag::Reference_Rotation(Phase_Flags.Disp_Op_Rotation(iph, s, g));
            for (int j = 0; j < 3; ++j) {
                // h . (D v) equals (h D) . v, so the rotation is worked into h once per set and
                // not again for each atom and wave.
                HD[g - 1][s - 1][j] = h(1) * D[0][j] + h(2) * D[1][j] + h(3) * D[2][j];
            }
        }
    }
    if (static_cast<int>(wave_atoms.size()) < Nat) wave_atoms.resize(Nat);
    const sf::Atom_Slots slots;
    static Slot_Derivs dGr, dGi;
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        Wave_Atom& wa = wave_atoms[j - 1];
        // All sums below accumulate, so the entry has to be cleared for this reflection.
        wa = Wave_Atom{};
        const sf::Atom_View P(slots, iat);
        const float tiso = std::exp(-P[atom_slot::Biso] * s2);
        const int sp = Atom_Arrays.Atom_Species(iat, ipat);
        float f, fpp;
        sf::Nuclear_Scattering_Factor(ipat, iph, sp, s2, f, fpp);
        // The bound protects the work arrays below, which have room for Max_Atom_Waves waves.
        const int nki = std::clamp(Atom_Arrays.Nki(iat), 0, Max_Atom_Waves);
        const float beta[6] = {P[atom_slot::B11], P[atom_slot::B22], P[atom_slot::B33],
                               P[atom_slot::B12], P[atom_slot::B13], P[atom_slot::B23]};
        const int n_type = Atom_Arrays.N_t(iat);
        const bool beta_slots = n_type == 2 || n_type == 3;
        for (int g = 1; g <= ops.count; ++g) {
            const float hg[3] = {ops.h[0][g - 1], ops.h[1][g - 1], ops.h[2][g - 1]};
            const float phi0 = sf::Two_Pi * (hg[0] * P[atom_slot::X] + hg[1] * P[atom_slot::Y] +
                                             hg[2] * P[atom_slot::Z] + ops.tau[g - 1]);
            float G = 1.0f;
            const bool object = sp < 0;
            // A negative species marks an object, whose form factor G depends on the operator's
            // indices and so is found inside this loop. Other atoms keep G = 1.
            if (object) {
                const Vec3 hv{{hg[0], hg[1], hg[2]}};
                float gi;
                Set_Object_Form_Factors(ipat, iph, sp, iat, s2, hv, G, gi, derivs ? &dGr : nullptr,
                                        derivs ? &dGi : nullptr);
            }
            const float pr[6] = {hg[0] * hg[0], hg[1] * hg[1], hg[2] * hg[2],
                                 hg[0] * hg[1], hg[0] * hg[2], hg[1] * hg[2]};
            const float Ta = mag::Aniso_Factor(beta, hg[0], hg[1], hg[2]);
            const float T = Ta * G;
            // The waves' amplitude vectors, theta and theta' of this operator.
            float Uc[Max_Atom_Waves], Us[Max_Atom_Waves], Ucp[Max_Atom_Waves], Usp[Max_Atom_Waves];
            float th[Max_Atom_Waves], thp[Max_Atom_Waves], kw[Max_Atom_Waves][3];
            float hd[Max_Atom_Waves][3];
            for (int w = 1; w <= nki; ++w) {
                const int s = Atom_Arrays.Dep(iat, w), kv = Atom_Arrays.Dvek(iat, w);
                const bool set_known = s >= 1 && s <= depmat;
                for (int m = 0; m < 3; ++m) {
                    kw[w - 1][m] =
                        kv >= 1 && kv <= N_EQ ? Phase_Flags.Kvec_Values(iph, m + 1, kv) : 0.0f;
                    hd[w - 1][m] = set_known ? HD[g - 1][s - 1][m] : 0.0f;
                }
                const float op_phase = set_known ? Phase_Flags.Disp_Op_Phase(iph, s, g) : 0.0f;
                const int base = First_Wave_Slot + Wave_Slots * (w - 1);
                th[w - 1] = sf::Two_Pi * (quarnel::Phase_Within_Turn(P[base + 6]) + op_phase);
                // The partner's wave is taken one cell back along all three axes, as if its cell
                // were n - (1, 1, 1). For k = (0.5, 0, 0) this shifts the angle by pi.
                thp[w - 1] = th[w - 1] - sf::Two_Pi * (kw[w - 1][0] + kw[w - 1][1] + kw[w - 1][2]);
                // Expanding cos and sin of theta + kap leaves Uc cos(kap) + Us sin(kap), so the
                // cell loop needs no amplitudes. The partner's pair is subtracted because
                // inversion reverses the displacement.
                Uc[w - 1] = Us[w - 1] = Ucp[w - 1] = Usp[w - 1] = 0.0f;
                for (int m = 0; m < 3; ++m) {
                    const float R = P[base + m], I = P[base + 3 + m];
                    const float q = hd[w - 1][m] / abc[m];
                    Uc[w - 1] += q * (R * std::cos(th[w - 1]) + I * std::sin(th[w - 1]));
                    Us[w - 1] += q * (I * std::cos(th[w - 1]) - R * std::sin(th[w - 1]));
                    Ucp[w - 1] -= q * (R * std::cos(thp[w - 1]) + I * std::sin(thp[w - 1]));
                    Usp[w - 1] -= q * (I * std::cos(thp[w - 1]) - R * std::sin(thp[w - 1]));
                }
            }
            for (int n1 = 0; n1 < M[0]; ++n1)
                for (int n2 = 0; n2 < M[1]; ++n2)
                    for (int n3 = 0; n3 < M[2]; ++n3) {
                        // At whole indices this is a whole number of turns. At h(1) = 1.5 with
                        // M[0] = 2 the two cells differ by half a turn, so an atom without waves
                        // cancels there and only the modulation can leave intensity.
                        const float hn = sf::Two_Pi * (h(1) * n1 + h(2) * n2 + h(3) * n3);
                        for (int partner = 0; partner < cen; ++partner) {
                            const bool main = partner == 0;
                            // Inversion turns the sign of the position phase but not of the cell
                            // phase, since the partner is summed over the same cells.
                            float Phi = (main ? phi0 : -phi0) + hn;
                            float kap[Max_Atom_Waves];
                            for (int w = 0; w < nki; ++w) {
                                kap[w] =
                                    sf::Two_Pi * (kw[w][0] * n1 + kw[w][1] * n2 + kw[w][2] * n3);
                                const float uc = main ? Uc[w] : Ucp[w];
                                const float us = main ? Us[w] : Usp[w];
                                Phi += sf::Two_Pi * (uc * std::cos(kap[w]) + us * std::sin(kap[w]));
                            }
                            const float cs = std::cos(Phi), sn = std::sin(Phi);
                            wa.Sc += T * cs * norm;
                            wa.Ss += T * sn * norm;
                            if (!derivs) continue;
                            // d(T cos Phi) = -T sin Phi dPhi, d(T sin Phi) = T cos Phi dPhi.
                            const auto through_phase = [&](int slot, float dphi) {
                                wa.dSc[slot] -= T * sn * dphi * norm;
                                wa.dSs[slot] += T * cs * dphi * norm;
                            };
                            // The partner's phase falls when a coordinate or amplitude rises,
                            // hence the sign in both derivatives.
                            const float sgn = main ? 1.0f : -1.0f;
                            for (int m = 0; m < 3; ++m)
                                through_phase(m + 1, sgn * sf::Two_Pi * hg[m]);
                            for (int w = 0; w < nki; ++w) {
                                const int base = First_Wave_Slot + Wave_Slots * w;
                                // Puts the angle together again, as the derivative by an amplitude
                                // needs cos or sin of the full theta + kap.
                                const float t = (main ? th[w] : thp[w]) + kap[w];
                                for (int m = 0; m < 3; ++m) {
                                    const float q = sgn * sf::Two_Pi * hd[w][m] / abc[m];
                                    through_phase(base + m, q * std::cos(t));
                                    through_phase(base + 3 + m, q * std::sin(t));
                                }
                                // As theta grows, uc changes at the rate us and us at the rate
                                // -uc, for the partner as well. One factor 2 pi belongs to Phi and
                                // the other turns the slot's cycles into radians.
                                const float uc = main ? Uc[w] : Ucp[w];
                                const float us = main ? Us[w] : Usp[w];
                                through_phase(base + 6,
                                              sf::Two_Pi * sf::Two_Pi *
                                                  (us * std::cos(kap[w]) - uc * std::sin(kap[w])));
                            }
                            if (beta_slots) {
                                static constexpr float kappa[6] = {1, 1, 1, 2, 2, 2};
                                // The mixed products count twice. For hg = (1, 2, 0) the factors
                                // are -1 for B11, -4 for B22 and -4 for B12.
                                for (int u = 0; u < 6; ++u) {
                                    wa.dSc[13 + u] -= kappa[u] * pr[u] * T * cs * norm;
                                    wa.dSs[13 + u] -= kappa[u] * pr[u] * T * sn * norm;
                                }
                                if (object && std::abs(G) > 1.0e-6f) {
                                    for (int slot = 19; slot <= NAT_P; ++slot) {
                                        // T is Ta G, so changing only G leaves Ta as the factor.
                                        wa.dSc[slot] += Ta * dGr[slot] * cs * norm;
                                        wa.dSs[slot] += Ta * dGr[slot] * sn * norm;
                                    }
                                }
                            }
                        }
                    }
        }
        wa.F1u = f * tiso;
        wa.F2u = fpp * tiso;
        wa.F1 = wa.F1u * P[atom_slot::Occ];
        wa.F2 = wa.F2u * P[atom_slot::Occ];
        // The product (F1 + i F2)(Sc + i Ss) has the real part c - b and the imaginary part a + d,
        // which become A and B below.
        a += wa.Sc * wa.F2;
        b += wa.Ss * wa.F2;
        c += wa.Sc * wa.F1;
        d += wa.Ss * wa.F1;
    }
    const int irf = Pattern_Block.Irf(iph, ipat);
    const auto& asfa = Reflection_Arrays.ASFA;
    const bool stored = iref >= 1 && iref <= asfa.extent(1) && ipat >= 1 && ipat <= asfa.extent(2);
    // For these two values of Irf the stored parts are added before A and B are formed; for the
    // others the new A and B are stored instead.
    if (irf == 3 || irf == -4) {
        if (stored) {
            c += Reflection_Arrays.ASFA(iref, ipat);
            d += Reflection_Arrays.BSFA(iref, ipat);
        }
    }
    const float A = c - b, B = a + d;
    if (irf != 3 && irf != -4 && stored) {
        Reflection_Arrays.ASFA(iref, ipat) = A;
        Reflection_Arrays.BSFA(iref, ipat) = B;
    }
    const bool friedel = !(std::abs(irf) == 4 && std::abs(Pattern_Block.iPow(iph, ipat)) < 2);
    const float I = a * a + b * b + c * c + d * d;
    result = friedel ? I : I + 2.0f * (a * d - b * c);
    if (stored && Pattern_Block.Fou(ipat) != 0) {
        const float q2 = A * A + B * B;
        float x = q2 >= 1.0e-5f ? B / std::sqrt(q2) : 0.0f;
        // Rounding could carry the ratio just past 1, where asin has no value.
        x = std::clamp(x, -1.0f, 1.0f);
        const float phi0 = q2 >= 1.0e-5f ? std::asin(x) : 0.0f;
        // asin covers only half a turn, so a negative A mirrors the angle and a negative angle
        // gains a full turn. A = B = -1 gives -pi/4, then 5 pi/4.
        float phi = A < 0.0f ? Pi - phi0 : phi0;
        if (phi < 0.0f) phi += 2.0f * Pi;
        Reflection_Arrays.FHASEN(iref, ipat) = phi;
    }
    if (!derivs) return;
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        const Wave_Atom& wa = wave_atoms[j - 1];
        const sf::Atom_View P(slots, iat);
        // d(result)/dS_c and d(result)/dS_s for weights F1, F2.
        const auto weights = [&](float F1, float F2, float& wc, float& ws) {
            // These follow from differentiating the chosen form of result, so the two branches
            // must change together with it.
            if (friedel) {
                wc = 2.0f * (a * F2 + c * F1);
                ws = 2.0f * (b * F2 + d * F1);
            } else {
                wc = 2.0f * (A * F1 + B * F2);
                ws = 2.0f * (B * F1 - A * F2);
            }
        };
        float wc, ws, wcu, wsu;
        weights(wa.F1, wa.F2, wc, ws);
        // The second pair leaves out the occupancy, so its derivative remains right when the
        // occupancy is 0.
        weights(wa.F1u, wa.F2u, wcu, wsu);
        const auto put = [&](int slot, float D) {
            const int np = P.number(slot);
            if (np != 0) sf::Add_Deriv(np, P.multiplier(slot) * D);
        };
        for (int m = atom_slot::X; m <= atom_slot::Z; ++m) put(m, wc * wa.dSc[m] + ws * wa.dSs[m]);
        // Both weights carry exp(-Biso s2), which brings down -s2.
        put(atom_slot::Biso, -s2 * (wc * wa.Sc + ws * wa.Ss));
        put(atom_slot::Occ, wcu * wa.Sc + wsu * wa.Ss);
        const int nki = std::clamp(Atom_Arrays.Nki(iat), 0, Max_Atom_Waves);
        // Only slots of waves the atom really has are passed on.
        for (int slot = First_Wave_Slot; slot < First_Wave_Slot + Wave_Slots * nki; ++slot) {
            put(slot, wc * wa.dSc[slot] + ws * wa.dSs[slot]);
        }
        const int n_type = Atom_Arrays.N_t(iat);
        // The same test as in the atom loop; for other atoms no beta derivatives were gathered.
        if (n_type == 2 || n_type == 3) {
            for (int slot = atom_slot::B11; slot <= atom_slot::B23; ++slot)
                put(slot, wc * wa.dSc[slot] + ws * wa.dSs[slot]);
            if (Atom_Arrays.Atom_Species(iat, ipat) < 0) {
                // An object's own slots begin after its last wave, so the wave slots already
                // passed on are not counted twice.
                for (int slot = First_Wave_Slot + Wave_Slots * nki; slot <= NAT_P; ++slot)
                    put(slot, wc * wa.dSc[slot] + ws * wa.dSs[slot]);
            }
        }
    }
}

}  // namespace engine
