#include "engine/rigid_bodies/group_sf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/rigid_bodies/group_lanes.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/rigid_bodies/rigid_listing.h"
#include "engine/storage/data_model.h"
#include "engine/structure/structure_common.h"

namespace engine {

void Calc_SF_With_Groups(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                         const quarnel::Vec3& h, float s2, float& result) {
    if (Rigid_Groups_Due(iph)) {
        // A search tries thousands of configurations a cycle: its set-up lists nothing.
        const Quiet_Rigid_Listing quiet;
        Setup_Rigid_Groups(ipat, iph, Nat, offset);
    }
    const double n = Phase_Flags.Lattice_Factor(iph) != 0.0f ? Phase_Flags.Lattice_Factor(iph) : 1.0;
    const double n2 = Phase_Flags.Lattice_Factor_Sq(iph);
    const bool acentric = Cen == 1;
    const auto& ops = Phase_Flags.Phase_SpaceGroup(iph).Operators;
    const int nops = std::clamp(Nsym, 0, std::min(static_cast<int>(ops.size()), N_EQ));

    // Per operator h' = h R, h.t and the quadratic terms of h' (the cross terms doubled).
    double hp[N_EQ][3], ht[N_EQ], quad[N_EQ][6];
    for (int L = 0; L < nops; ++L) {
        const auto& op = ops(L + 1);
        for (int m = 1; m <= 3; ++m)
            hp[L][m - 1] = h(1) * op.Rotation(1, m) + h(2) * op.Rotation(2, m) + h(3) * op.Rotation(3, m);
        ht[L] = h(1) * op.Translation(1) + h(2) * op.Translation(2) + h(3) * op.Translation(3);
        const double* p = hp[L];
        const double q[6] = {p[0] * p[0], p[1] * p[1], p[2] * p[2],
                             2 * p[0] * p[1], 2 * p[0] * p[2], 2 * p[1] * p[2]};
        std::copy(q, q + 6, quad[L]);
    }

    double Ar = 0, Ai = 0, Br = 0, Bi = 0;
    std::array<bool, N_SPE + 1> known{};
    std::array<float, N_SPE + 1> species_f{}, species_fpp{};
    alignas(32) float lane_E[N_EQ], lane_t[N_EQ], lane_C[N_EQ], lane_S[N_EQ];
    for (int j = 1; j <= Nat; ++j) {
        const int a = offset + j;
        const auto& xl = Atom_Arrays.xl;
        const bool free_atom = Atom_Rigid_Group(a) == 0;
        double beta[6] = {};
        if (free_atom)
            for (int u = 0; u < 6; ++u) beta[u] = xl(a, atom_slot::B11 + u);
        const double x[3] = {xl(a, atom_slot::X), xl(a, atom_slot::Y), xl(a, atom_slot::Z)};
        for (int L = 0; L < nops; ++L) {
            const double* q = quad[L];
            const double E = beta[0] * q[0] + beta[1] * q[1] + beta[2] * q[2] + beta[3] * q[3] +
                             beta[4] * q[4] + beta[5] * q[5];
            double cycles = hp[L][0] * x[0] + hp[L][1] * x[1] + hp[L][2] * x[2] + ht[L];
            cycles -= static_cast<double>(static_cast<std::int64_t>(cycles));
            lane_E[L] = static_cast<float>(E);
            lane_t[L] = static_cast<float>(cycles);
        }
        Operator_Lane_Terms(lane_E, lane_t, lane_C, lane_S, nops);
        float C = 0, S = 0;
        for (int L = 0; L < nops; ++L) C += lane_C[L], S += lane_S[L];
        if (!acentric) S = 0;
        // Objects and atoms without a species scatter as f = 1, f'' = 0 here, as they do in
        // the refinement's structure factor without an object form factor.
        const int sp = Atom_Arrays.Atom_Species(a, ipat);
        float f = 1, fpp = 0;
        if (sp >= 1 && sp <= N_SPE) {
            if (!known[sp]) {
                sf::Nuclear_Scattering_Factor(ipat, iph, sp, s2, species_f[sp], species_fpp[sp]);
                known[sp] = true;
            }
            f = species_f[sp], fpp = species_fpp[sp];
        }
        const double w = xl(a, atom_slot::Occ) * std::exp(-static_cast<double>(s2) * xl(a, atom_slot::Biso));
        Ar += C * f * w;
        Ai += C * fpp * w;
        Br += S * f * w;
        Bi += S * fpp * w;
    }

    const int irf = Pattern_Block.Irf(iph, ipat);
    const auto& asfa = Reflection_Arrays.ASFA;
    const bool stored = iref >= 1 && iref <= asfa.extent(1) && ipat >= 1 && ipat <= asfa.extent(2);
    if (irf == 3 || irf == -4) {
        if (stored) {
            // As in the refinement's structure factor: the stored imaginary part joins the sine
            // sum of f in an acentric phase (its mate F(-h) = F(h)*), the cosine sum of f'' in
            // a centric one (F(-h) = F(h)), where the sine sums are not formed.
            Ar += Reflection_Arrays.ASFA(iref, ipat) / n;
            (acentric ? Br : Ai) += Reflection_Arrays.BSFA(iref, ipat) / n;
        }
    } else if (stored) {
        Reflection_Arrays.ASFA(iref, ipat) = static_cast<float>((Ar - Bi) * n);
        Reflection_Arrays.BSFA(iref, ipat) = static_cast<float>((Ai + Br) * n);
    }
    double F2 = Ar * Ar + Ai * Ai + Br * Br + Bi * Bi;
    if (std::abs(irf) == 4 && std::abs(Pattern_Block.iPow(iph, ipat)) < 2) F2 += 2 * (Ai * Br - Bi * Ar);
    result = static_cast<float>(n2 * F2);
}

}  // namespace engine
