/*
 * Turns the phase, atom and reflection tables into the pieces from which a magnetic structure
 * factor is summed, then turns that sum into an intensity. The propagation-vector number from
 * Call_Kvector suits Propagation_Factors and Atom_Takes_Part, and the indices from Call_Indices
 * suit Fill_Call_Operators and Perp_Intensity. Table accessors and codes count from 1, the small
 * local arrays from 0. Shared state changes in two places: Store_Mhv writes Mhv, and
 * Reduce_Magnetic_Phases rewrites atom parameters.
 */
#include "engine/structure/magnetic_common.h"

#include <cmath>

#include "engine/structure/structure_common.h"
#include "symmetry/symmetry_reference.h"

namespace engine::mag {

Cell_In_Pattern Pattern_Cell(int iph, int ipat) {
    Cell_In_Pattern c;
    float angles[3];
    const auto& pc = Pattern_Block.Phase_Pattern_Cell;
    // The first length alone decides for all six values, so lengths and angles come from the same
    // source. The range test on ipat must stay first, as it guards the table access.
    const bool given = ipat >= 1 && ipat <= NPATT && pc(iph, 1, ipat) > 0.0f;
    const quarnel::Cell_Type& cell = Phase_Flags.Phase_Cell(iph);
    for (int i = 0; i < 3; ++i) {
        c.abc[i] = given ? pc(iph, i + 1, ipat) : cell.Lengths(i + 1);
        angles[i] = given ? pc(iph, i + 4, ipat) : cell.Angles(i + 1);
    }
    c.cos_alpha = std::cos(angles[0] * sf::Deg_To_Rad);
    c.cos_beta = std::cos(angles[1] * sf::Deg_To_Rad);
    c.cos_gamma = std::cos(angles[2] * sf::Deg_To_Rad);
    return c;
}

K_Factors Propagation_Factors(int iph, int kv) {
    K_Factors k;
    k.kv = kv;
    const int nvk = Phase_Flags.Nvk(iph);
    const bool known = kv >= 1 && kv <= N_EQ;
    const int minus_k = known ? Phase_Flags.K_Minus_K_Flag(iph, kv) : 0;
    if (nvk == 0) {
        k.H = 1.0f;
    } else if (Phase_Flags.Hel(iph) == 1) {
        k.H = 0.5f;
    } else {
        k.H = minus_k == 1 ? 1.0f : 0.5f;
    }
    // Integer division splits the vectors into halves: with nvk = 4 and no K_Minus_K_Flag, kv = 1
    // and 2 give -1, kv = 3 and 4 give +1. A kv outside 1..N_EQ counts as unflagged.
    k.sk = kv > nvk / 2 && minus_k == 0 ? 1.0f : -1.0f;
    return k;
}

int Call_Kvector(int iref, int ipat, const Magnetic_SF_Options& opt) {
    if (opt.kvector) return *opt.kvector;
    const auto& ihkl = Reflection_Arrays.IHKL;
    // Both bounds are tested before the lookup; a reflection or pattern outside the table yields
    // 0, no propagation vector.
    if (iref >= 1 && iref <= ihkl.extent(1) && ipat >= 1 && ipat <= ihkl.extent(2)) {
        return ihkl(iref, ipat);
    }
    return 0;
}

quarnel::Vec3 Call_Indices(const quarnel::Vec3& h, const Magnetic_SF_Options& opt) {
    if (!opt.domain || !opt.domain_kind || *opt.domain_kind != 'T') return h;
    const quarnel::IMat3& N = *opt.domain;
    quarnel::Vec3 hp;
    // N(row, i) runs down column i, which makes this the transpose product N^T h.
    for (int i = 1; i <= 3; ++i) hp(i) = N(1, i) * h(1) + N(2, i) * h(2) + N(3, i) * h(3);
    return hp;
}

bool Domain_On_Moments(const Magnetic_SF_Options& opt) {
    return opt.domain && !(opt.domain_kind && *opt.domain_kind == 'T');
}

int Call_Cen(int iph, int Nsym, int Cen) {
    const int kind = std::abs(Phase_Flags.Jbt(iph));
    // The centre's time reversal sits in the slot after the Nsym operators, so that slot is
    // bounds-checked before it is read.
    if ((kind == 10 || kind == 15) && Nsym + 1 >= 1 && Nsym + 1 <= N_EQ + 1 &&
        Phase_Flags.Phase_Op_Time_Reversal(iph, Nsym + 1) == -1) {
        return 1;
    }
    return Cen;
}

void Fill_Call_Operators(int iph, int Nsym, const quarnel::Vec3& hp, Call_Operators& ops) {
    const auto& list = Phase_Flags.Phase_SpaceGroup(iph).Operators;
    // The count is clamped to the operator list and to the N_EQ columns of ops. Columns beyond
    // ops.count stay unset and must not be read.
    const int n = std::max(0, std::min({Nsym, list.size(), N_EQ}));
    ops.count = n;
    for (int g = 1; g <= n; ++g) {
        if (g == 1) {
            for (int m = 0; m < 3; ++m) ops.h[m][0] = hp(m + 1);
            ops.tau[0] = 0.0f;
            continue;
        }
        const quarnel::Sym_Operator_Record& op = list.data()[g - 1];
        for (int m = 1; m <= 3; ++m) {
            ops.h[m - 1][g - 1] =
                op.Rotation(1, m) * hp(1) + op.Rotation(2, m) * hp(2) + op.Rotation(3, m) * hp(3);
        }
        // The phase is in turns, without 2 pi. For R = diag(-1, 1, -1), t = (0, 0.5, 0) and h' =
        // (1, 2, 3), h_g is (-1, 2, -3) and tau is 1.
        ops.tau[g - 1] =
            op.Translation(1) * hp(1) + op.Translation(2) * hp(2) + op.Translation(3) * hp(3);
    }
}

RMat3 Reference_Rotation(int code) {
    RMat3 q{};
    const int c = std::abs(code);
    if (c < 1 || c > 36) return q;
    const float sign = code < 0 ? -1.0f : 1.0f;
    const quarnel::IMat3& r = quarnel::Ref_Rotation_Matrices(c);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q[i][j] = sign * static_cast<float>(r(i + 1, j + 1));
    return q;
}

RMat3 Moment_Rotation(int iph, int s, int g, const Magnetic_SF_Options& opt) {
    if (s < 1 || s > NMAGM || g < 1 || g > N_EQ) return RMat3{};
    RMat3 q = Reference_Rotation(Phase_Flags.Mag_Op_Rotation(iph, s, g));
    if (!Domain_On_Moments(opt)) return q;
    const quarnel::IMat3& N = *opt.domain;
    RMat3 r{};
    // The product is Q N in that order: N acts on the moment first, then the operator's rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += q[i][k] * static_cast<float>(N(k + 1, j + 1));
    return r;
}

bool Atom_Takes_Part(int iph, int iat, int kv) {
    const int n_type = Atom_Arrays.N_t(iat);
    if (n_type == 0 || n_type == 2) return false;
    const int vek = Atom_Arrays.Vek(iat);
    if (vek == 0) return true;
    if (vek > 0) return kv == vek;
    const int v = -vek;
    if (kv == v) return true;
    const bool marker = Phase_Flags.Nvk_Sign(iph) == "Y";
    // A negative Vek also admits a partner vector. With Vek = -1 and Nvk = 4 the partner is 3 when
    // the marker is set, otherwise 2.
    return marker ? kv == v + Phase_Flags.Nvk(iph) / 2 : kv == v + 1;
}

float Aniso_Factor(const float beta[6], float h1, float h2, float h3) {
    return std::exp(-(beta[0] * h1 * h1 + beta[1] * h2 * h2 + beta[2] * h3 * h3 +
                      2.0f * beta[3] * h1 * h2 + 2.0f * beta[4] * h1 * h3 +
                      2.0f * beta[5] * h2 * h3));
}

float Atom_Scale(int iph, int Cen, float biso, float s2, float occ, float f) {
    const int kind = std::abs(Phase_Flags.Jbt(iph));
    const double constant = (kind == 10 || kind == 15) && Cen == 2
                                ? Magnetic_Scattering_Constant_Centric
                                : Magnetic_Scattering_Constant;
    return static_cast<float>(constant * std::exp(-static_cast<double>(biso) * s2) * occ * f);
}

float Perp_Intensity(const CVec3& F, const quarnel::Vec3& hp, float s2, const Cell_In_Pattern& cell,
                     bool acentric, RVec3* dX, RVec3* dY) {
    // 0.25 / s2 is d^2; the projection is left out for a zero scattering vector.
    const float d2 = s2 > 0.0f ? 0.25f / s2 : 0.0f;
    // F has components along unit vectors of the cell axes, so dividing the indices by the lengths
    // makes P the product h'.F. In a cubic cell with a = 4 and h' = (1, 0, 0), d2 is 16: F = (2,
    // 0, 0) gives P = 0.5 and I = 4 - 4 = 0, while F = (0, 0, 2) keeps I = 4.
    const float q[3] = {hp(1) / cell.abc[0], hp(2) / cell.abc[1], hp(3) / cell.abc[2]};
    float I = 0.0f;
    for (int part = 0; part < (acentric ? 2 : 1); ++part) {
        float V[3];
        for (int c = 0; c < 3; ++c) V[c] = part == 0 ? F[c].real() : F[c].imag();
        const float P = q[0] * V[0] + q[1] * V[1] + q[2] * V[2];
        I += V[0] * V[0] + V[1] * V[1] + V[2] * V[2] + 2.0f * V[0] * V[1] * cell.cos_gamma +
             2.0f * V[0] * V[2] * cell.cos_beta + 2.0f * V[1] * V[2] * cell.cos_alpha - d2 * P * P;
        RVec3* d = part == 0 ? dX : dY;
        if (!d) continue;
        (*d)[0] = 2.0f * (V[0] + V[1] * cell.cos_gamma + V[2] * cell.cos_beta - d2 * P * q[0]);
        (*d)[1] = 2.0f * (V[1] + V[0] * cell.cos_gamma + V[2] * cell.cos_alpha - d2 * P * q[1]);
        (*d)[2] = 2.0f * (V[2] + V[0] * cell.cos_beta + V[1] * cell.cos_alpha - d2 * P * q[2]);
    }
    // Without an imaginary part the loop never reaches dY, so it is cleared here rather than left
    // with old values.
    if (!acentric && dY) dY->fill(0.0f);
    return I;
}

void Store_Mhv(int iph, int iref, const CVec3& F) {
    auto& mhv = Reflection_Arrays.Mhv;
    if (!mhv.allocated() || mhv.extent(1) == 0 || iref < 1 || iref > mhv.extent(2)) return;
    const float n = Phase_Flags.Lattice_Factor(iph);
    for (int c = 0; c < 3; ++c) mhv(c + 1, iref) = n * F[c];
}

RVec3 Cell_Axis_Components(int iph, const Cell_In_Pattern& cell, const RVec3& v) {
    const quarnel::Mat3& m = Phase_Flags.Phase_Cell(iph).Orth_Cr_cel;
    RVec3 r{};
    for (int i = 0; i < 3; ++i) {
        r[i] = cell.abc[i] * (m(i + 1, 1) * v[0] + m(i + 1, 2) * v[1] + m(i + 1, 3) * v[2]);
    }
    return r;
}

void Reduce_Magnetic_Phases(int Nat, int offset, int slot) {
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        if (Atom_Arrays.xl_Number(iat, slot) == 0) continue;
        float& v = Atom_Arrays.xl(iat, slot);
        // Only parameters with a refinement number are touched. Truncation keeps the sign: 1.25
        // becomes 0.25 and -1.25 becomes -0.25.
        v -= std::trunc(v);
    }
}

}  // namespace engine::mag
