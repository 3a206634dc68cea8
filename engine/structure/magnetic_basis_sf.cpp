/*
 * Sums the magnetic scattering of one reflection over the atoms of a phase, for moments given by
 * basis functions, by helices or by a cone about a common axis, and turns it into an intensity and
 * derivative terms. A call first gathers the propagation factors and, while the phase's prepared
 * flag is 0, does the work that depends on the atoms but not on the reflection. A first loop over
 * the atoms then builds the total and keeps each atom's own sums. The second loop needs the
 * finished total, because the derivative of a squared sum contains it, and reads the kept sums
 * back. These sums and the operator list live in storage shared by all calls, so one call must end
 * before the next begins.
 */
#include "engine/structure/magnetic_basis_sf.h"

#include <cmath>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/structure/structure_common.h"
#include "numerics/math_core.h"
#include "numerics/runtime_units.h"

namespace engine {

using mag::Complex;
using mag::CVec3;
using mag::RMat3;
using mag::RVec3;
using quarnel::Vec3;

namespace {

// Refilled by the basis and helix calculations before their atom loops; the operator number g
// counts from 1, the arrays in here from 0.
mag::Call_Operators call_ops;

// The position of an atom, moved by a domain operation r = N r + t when t is given.
void Atom_Position(const sf::Atom_View& P, const Magnetic_SF_Options& opt, float r[3]) {
    // Both the domain and its translation must be given, otherwise the position stays as stored.
    r[0] = P[atom_slot::X], r[1] = P[atom_slot::Y], r[2] = P[atom_slot::Z];
    if (!opt.domain || !opt.translation) return;
    const quarnel::IMat3& N = *opt.domain;
    // The moved position is built apart from r, since all three rows need the old coordinates.
    float t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = N(i + 1, 1) * r[0] + N(i + 1, 2) * r[1] + N(i + 1, 3) * r[2] +
               (*opt.translation)(i + 1);
    }
    r[0] = t[0], r[1] = t[1], r[2] = t[2];
}

// Position derivatives dF/dr' brought back to dF/dr = N^T dF/dr' after a domain move.
void Through_Domain(const Magnetic_SF_Options& opt, CVec3 dr[3]) {
    // The same test as in Atom_Position, so that derivatives are brought back exactly when the
    // position was moved.
    if (!opt.domain || !opt.translation) return;
    const quarnel::IMat3& N = *opt.domain;
    CVec3 t[3];
    // N is read by columns, which is its transpose. If the first row of N is (0, 1, 0), then x' =
    // y, and dF/dx' is added to t[1], the derivative by y.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            t[i][c] = static_cast<float>(N(1, i + 1)) * dr[0][c] +
                      static_cast<float>(N(2, i + 1)) * dr[1][c] +
                      static_cast<float>(N(3, i + 1)) * dr[2][c];
    for (int i = 0; i < 3; ++i) dr[i] = t[i];
}

// A negative table_row has the form factor calculated from the atom's species. Otherwise it is
// read from column 2 of VAR, where a row of the table takes Nat entries in atom order: with Nat =
// 3, row 2 and atom j = 1 the entry is 2 * 3 + 0 + 1 = 7. An entry outside VAR gives 0, and the
// atom then adds nothing.
float Call_Form_Factor(int ipat, int iat, int j, int Nat, float s2, int table_row) {
    if (table_row < 0) {
        return sf::Magnetic_Atom_Form_Factor(ipat, Atom_Arrays.Atom_Mag_Species(iat, ipat), s2);
    }
    const int entry = table_row * Nat + (j - 1) + 1;
    const auto& var = Point_Arrays.VAR;
    return entry >= 1 && entry <= var.extent(1) && var.extent(2) >= 2 ? var(entry, 2) : 0.0f;
}

// ------------------------------------------------------------------------------------------
// Basis functions

constexpr int Max_Coefficients = 9;

using basis_slot::Coefficient_Slot;

// The sums of one atom over the operators, left without the scale p so that the second loop can
// apply p, p_unit or -s2 p to the same sums. p_unit is the scale at occupancy 1, which keeps the
// occupancy derivative finite when the occupancy is 0.
struct Basis_Atom {
    bool active = false;
    float p = 0.0f, p_unit = 0.0f;
    CVec3 S{};                    // sum over g of (R m_g) E_g
    CVec3 Sd[4]{};                // derivative sums: by the coordinates and Mphas
    CVec3 D[Max_Coefficients]{};  // R D_m
};
// Grows to the largest Nat met and is indexed by the atom's place in the call, j - 1; entries are
// cleared when the first loop reaches them.
std::vector<Basis_Atom> basis_atoms;

// Shared by the two basis function entry points. A table_row of 0 or more takes form factors from
// the table, looks up the propagation vector with default options and forms no derivatives; -1
// does the full calculation.
void Basis_SF(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen_arg,
              const Vec3& h, float s2, float& result, const Magnetic_SF_Options& opt,
              int table_row) {
    const bool fast = table_row >= 0;
    // For a domain of kind 'T' the matrix R stays the identity, so the moments are not turned,
    // while Atom_Position still moves the atoms when a translation is given.
    const bool twin = opt.domain && opt.domain_kind && *opt.domain_kind == 'T';
    const Vec3 hp = mag::Call_Indices(h, opt);
    RMat3 R{};
    for (int i = 0; i < 3; ++i) R[i][i] = 1.0f;
    if (opt.domain && !twin) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) R[i][j] = static_cast<float>((*opt.domain)(i + 1, j + 1));
    }
    // Atoms number their representation within the phase, the basis arrays number them through all
    // phases. With MagMat 2 and -3 in phases 1 and 2, phase 3 starts after 5, and its number 1
    // becomes 6.
    int rep_offset = 0;
    for (int p = 1; p < iph; ++p) rep_offset += std::abs(Phase_Flags.MagMat(p));
    const int Cen = mag::Call_Cen(iph, Nsym, Cen_arg);
    const bool acentric = Cen == 1;
    const mag::K_Factors k = mag::Propagation_Factors(
        iph, fast ? mag::Call_Kvector(iref, ipat, {}) : mag::Call_Kvector(iref, ipat, opt));
    // The sign of the imaginary parts of the basis functions, turned round on request.
    const float e0 = opt.reverse_imaginary ? -k.sk : k.sk;
    const int nbas = std::clamp(Phase_Flags.N_Bas(iph), 0, Max_Coefficients);
    Complex cm[Max_Coefficients];
    for (int m = 1; m <= nbas; ++m) {
        // A coefficient of kind 1 multiplies its basis function by -i k.sk, any other kind by 1.
        // With k.sk = 1 a real basis component of 1 thus becomes -i.
        cm[m - 1] =
            Phase_Flags.Basis_Coeff_Kind(iph, m) == 1 ? Complex(0.0f, -k.sk) : Complex(1.0f, 0.0f);
    }
    const mag::Cell_In_Pattern cell = mag::Pattern_Cell(iph, ipat);
    mag::Fill_Call_Operators(iph, Nsym, hp, call_ops);
    // Done once until the flag is cleared again; later reflections of the phase skip it.
    if (Phase_Flags.Phase_Prepared_Flag(iph) == 0) {
        mag::Reduce_Magnetic_Phases(Nat, offset, moment_slot::MagPh);
        Phase_Flags.Phase_Prepared_Flag(iph) = 1;
    }
    const bool derivs = !fast && sf::Derivatives_Wanted(iph);
    if (static_cast<int>(basis_atoms.size()) < Nat) basis_atoms.resize(Nat);
    const sf::Atom_Slots slots;

    CVec3 F{};
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        Basis_Atom& ba = basis_atoms[j - 1];
        // The sums below are built with +=, so what an earlier call left must go first. An atom
        // that takes no part keeps active = false, and the second loop passes over it.
        ba = Basis_Atom{};
        ba.active = mag::Atom_Takes_Part(iph, iat, k.kv);
        if (!ba.active) continue;
        const sf::Atom_View P(slots, iat);
        float r[3];
        Atom_Position(P, opt, r);
        const float f = Call_Form_Factor(ipat, iat, j, Nat, s2, table_row);
        ba.p = mag::Atom_Scale(iph, Cen, P[atom_slot::Biso], s2, P[atom_slot::Occ], f);
        ba.p_unit = mag::Atom_Scale(iph, Cen, P[atom_slot::Biso], s2, 1.0f, f);
        const int rep = Atom_Arrays.Mag(iat) + rep_offset;
        // Without a valid representation number no basis function is read: the moment stays zero
        // and the atom adds nothing to F.
        const bool rep_known = rep >= 1 && rep <= NIREPS;
        for (int g = 1; g <= call_ops.count; ++g) {
            const float hv[3] = {call_ops.h[0][g - 1], call_ops.h[1][g - 1], call_ops.h[2][g - 1]};
            float sn, cs;
            // The phase is counted in turns, not radians, which is why the derivatives below carry
            // a factor of 2 pi. The magnetic phase is brought within one turn first.
            quarnel::lanes::sin_cos_cycles(
                hv[0] * r[0] + hv[1] * r[1] + hv[2] * r[2] +
                    k.sk * quarnel::Phase_Within_Turn(P[basis_slot::MagPh]) + call_ops.tau[g - 1],
                sn, cs);
            const Complex E(cs, sn);
            CVec3 mg{};
            for (int m = 1; m <= nbas && rep_known; ++m) {
                CVec3 b;
                for (int c = 0; c < 3; ++c) {
                    b[c] = cm[m - 1] * Complex(Phase_Flags.Basis_Real(c + 1, m, rep, g),
                                               -e0 * Phase_Flags.Basis_Imag(c + 1, m, rep, g));
                }
                const float Cm = P[Coefficient_Slot(m)];
                // The moment takes k.H and the coefficient here, while D takes neither. The
                // derivative by a coefficient is therefore right even at a coefficient of 0, and
                // k.H is put back when that term is added.
                for (int c = 0; c < 3; ++c) mg[c] += k.H * Cm * b[c];
                if (derivs) {
                    for (int c = 0; c < 3; ++c) ba.D[m - 1][c] += b[c] * E;
                }
            }
            CVec3 Rm{};
            for (int i = 0; i < 3; ++i)
                for (int c = 0; c < 3; ++c) Rm[i] += R[i][c] * mg[c];
            for (int i = 0; i < 3; ++i) ba.S[i] += Rm[i] * E;
            if (derivs) {
                for (int m = 0; m < 3; ++m) {
                    // Differentiating E by coordinate m brings down 2 pi i times the operator's
                    // index m; for the magnetic phase k.sk stands in place of the index.
                    const Complex w(0.0f, sf::Two_Pi * hv[m]);
                    for (int i = 0; i < 3; ++i) ba.Sd[m][i] += Rm[i] * w * E;
                }
                const Complex w(0.0f, sf::Two_Pi * k.sk);
                for (int i = 0; i < 3; ++i) ba.Sd[3][i] += Rm[i] * w * E;
            }
        }
        for (int i = 0; i < 3; ++i) F[i] += ba.p * ba.S[i];
    }

    // F is stored before the lattice factor; n2 enters the intensity and the derivative terms
    // separately.
    mag::Store_Mhv(iph, iref, F);
    RVec3 dX{}, dY{};
    const float n2 = static_cast<float>(Phase_Flags.Lattice_Factor_Sq(iph));
    // dX and dY belong to the complete F, so the derivative terms can be formed only after this
    // call.
    result = n2 * mag::Perp_Intensity(F, hp, s2, cell, acentric, &dX, &dY);
    if (!derivs) return;
    for (int j = 1; j <= Nat; ++j) {
        const Basis_Atom& ba = basis_atoms[j - 1];
        if (!ba.active) continue;
        const sf::Atom_View P(slots, offset + j);
        // Chain rule from a change dF of the total to one refined parameter. Number 0 means the
        // slot is not refined; the code is the multiplier between the parameter and the slot.
        const auto put = [&](int slot, const CVec3& dF) {
            const int np = P.number(slot);
            if (np != 0) sf::Add_Deriv(np, P.code(slot) * n2 * mag::Contract(dX, dY, dF, acentric));
        };
        const auto scaled = [](float s, const CVec3& v) {
            CVec3 r;
            for (int c = 0; c < 3; ++c) r[c] = s * v[c];
            return r;
        };
        CVec3 dr[3] = {scaled(ba.p, ba.Sd[0]), scaled(ba.p, ba.Sd[1]), scaled(ba.p, ba.Sd[2])};
        // The sums were taken at the moved position, while the parameters are the coordinates
        // before the move.
        Through_Domain(opt, dr);
        for (int m = 0; m < 3; ++m) put(atom_slot::X + m, dr[m]);
        // The derivative of exp(-Biso s2) is -s2 times itself, so the atom's own sum serves again.
        put(atom_slot::Biso, scaled(-s2 * ba.p, ba.S));
        put(atom_slot::Occ, scaled(ba.p_unit, ba.S));
        for (int m = 1; m <= nbas; ++m) {
            CVec3 d{};
            // D was summed before the domain rotation, so R is applied here, as it was to the
            // moments in the first loop.
            for (int i = 0; i < 3; ++i)
                for (int c = 0; c < 3; ++c) d[i] += R[i][c] * ba.D[m - 1][c];
            put(Coefficient_Slot(m), scaled(k.H * ba.p, d));
        }
        put(basis_slot::MagPh, scaled(ba.p, ba.Sd[3]));
    }
}

// ------------------------------------------------------------------------------------------
// Helices

struct Helix_Moments {
    RVec3 R{}, I{};
    RVec3 dR[3]{}, dI[3]{};  // by chi, phi, theta (per degree)
    RVec3 uR{}, uI{};        // the unit vectors E(1,0,0) and E(0,1,0)
};
// Indexed by the atom's number in the whole job, from 1, so the helices of several phases stay
// side by side between reflections.
std::vector<Helix_Moments> helix_moments(NATS + 1);

// Turns moments and angles into the vectors that Calc_Magnetic_SF_Helix reads for its reflections.
// It runs while the phase's flag is 0; changed angles or moments have no effect until the flag is
// cleared and it runs again.
void Prepare_Helices(int ipat, int iph, int Nat, int offset) {
    mag::Reduce_Magnetic_Phases(Nat, offset, moment_slot::MagPh);
    const mag::Cell_In_Pattern cell = mag::Pattern_Cell(iph, ipat);
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        const sf::Atom_View P(iat);
        namespace hs = helix_slot;
        const float mr = P[hs::Mr], mi = P[hs::Mi];
        // The angles within their turn before they are taken to radians, whose rounding would lose
        // it.
        const float chi = quarnel::Degrees_Within_Turn(P[hs::Chi]) * sf::Deg_To_Rad;
        const float phi = quarnel::Degrees_Within_Turn(P[hs::Phi]) * sf::Deg_To_Rad;
        const float theta = quarnel::Degrees_Within_Turn(P[hs::Theta]) * sf::Deg_To_Rad;
        const float cc = std::cos(chi), sc = std::sin(chi), cp = std::cos(phi), sp = std::sin(phi);
        const float ct = std::cos(theta), st = std::sin(theta);
        // e1 and e2 are the x and y axes turned by chi about z, then theta about y, then phi about
        // z. With all angles 0 they are (1,0,0) and (0,1,0); with phi = 90 alone they are (0,1,0)
        // and (-1,0,0).
        const RVec3 e1 = {cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc};
        const RVec3 e2 = {-(cp * ct * sc + sp * cc), cp * cc - sp * ct * sc, st * sc};
        Helix_Moments& m = helix_moments[iat];
        const auto cell_of = [&](const RVec3& v) {
            return mag::Cell_Axis_Components(iph, cell, v);
        };
        const auto times = [](float s, const RVec3& v) {
            return RVec3{s * v[0], s * v[1], s * v[2]};
        };
        const RVec3 Rc = times(mr, e1), Ic = times(mi, e2);
        m.R = cell_of(Rc);
        m.I = cell_of(Ic);
        m.uR = cell_of(e1);
        m.uI = cell_of(e2);
        const float d = sf::Deg_To_Rad;
        // Turning by chi moves e1 towards e2 and e2 towards -e1, so no new trigonometry is needed.
        // The factor d makes the derivatives per degree, the unit of the parameters.
        m.dR[0] = cell_of(times(mr * d, e2));
        m.dI[0] = cell_of(times(-mi * d, e1));
        // phi turns about z, so the derivative of a vector (x, y, z) is (-y, x, 0).
        m.dR[1] = cell_of(RVec3{-Rc[1] * d, Rc[0] * d, 0.0f});
        m.dI[1] = cell_of(RVec3{-Ic[1] * d, Ic[0] * d, 0.0f});
        m.dR[2] = cell_of(times(mr * d, RVec3{-cp * st * cc, -sp * st * cc, -ct * cc}));
        m.dI[2] = cell_of(times(mi * d, RVec3{cp * st * sc, sp * st * sc, ct * sc}));
    }
    Phase_Flags.Phase_Prepared_Flag(iph) = 1;
}

// A holds the operator rotations weighted by cosines, B by sines. Index 0 is the sum itself, 1 to
// 3 its derivatives by the coordinates, 4 by the magnetic phase.
struct Helix_Atom {
    bool active = false;
    float p = 0.0f, p_unit = 0.0f;
    RMat3 A[5]{}, B[5]{};
};
std::vector<Helix_Atom> helix_atoms;

// Half of p (A + iB)(R - i sigma I); only its real part, half of p A R, for a centric phase.
CVec3 Helix_Term(float p, float sigma, bool acentric, const RMat3& A, const RMat3& B,
                 const RVec3& R, const RVec3& I) {
    const RVec3 AR = mag::Mat_Vec(A, R), BR = mag::Mat_Vec(B, R);
    const RVec3 AI = mag::Mat_Vec(A, I), BI = mag::Mat_Vec(B, I);
    CVec3 F;
    for (int c = 0; c < 3; ++c) {
        F[c] = acentric
                   ? Complex(0.5f * p * (AR[c] + sigma * BI[c]), 0.5f * p * (BR[c] - sigma * AI[c]))
                   : Complex(0.5f * p * AR[c], 0.0f);
    }
    return F;
}

}  // namespace

void Calc_Magnetic_SF_Basis(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                            const Vec3& h, float s2, float& result,
                            const Magnetic_SF_Options& opt) {
    Basis_SF(ipat, iref, iph, Nsym, Nat, offset, Cen, h, s2, result, opt, -1);
}

void Calc_Magnetic_SF_SA(int ipat, int top, int iref, int iph, int Nsym, int Nat, int offset,
                         int Cen, const Vec3& h, float s2, float& result,
                         const Magnetic_SF_Options& opt) {
    // Table rows count down from top: top = 10 and iref = 7 give row 3. The lower bound 0 keeps
    // the row from going negative, which would switch to calculated form factors and derivatives.
    Basis_SF(ipat, iref, iph, Nsym, Nat, offset, Cen, h, s2, result, opt, std::max(0, top - iref));
}

void Calc_Magnetic_SF_Helix(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen_arg,
                            const Vec3& h, float s2, float& result, const Magnetic_SF_Options& opt,
                            std::array<std::complex<float>, 3>* interaction) {
    const Vec3 hp = mag::Call_Indices(h, opt);
    const int Cen = mag::Call_Cen(iph, Nsym, Cen_arg);
    const bool acentric = Cen == 1;
    const mag::K_Factors k = mag::Propagation_Factors(iph, mag::Call_Kvector(iref, ipat, opt));
    const float sigma = opt.reverse_imaginary ? -k.sk : k.sk;
    const mag::Cell_In_Pattern cell = mag::Pattern_Cell(iph, ipat);
    mag::Fill_Call_Operators(iph, Nsym, hp, call_ops);
    // Must come before the atom loop, which reads helix_moments.
    if (Phase_Flags.Phase_Prepared_Flag(iph) == 0) Prepare_Helices(ipat, iph, Nat, offset);
    const bool derivs = sf::Derivatives_Wanted(iph);
    if (static_cast<int>(helix_atoms.size()) < Nat) helix_atoms.resize(Nat);
    const sf::Atom_Slots slots;

    CVec3 F{};
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        Helix_Atom& ha = helix_atoms[j - 1];
        ha = Helix_Atom{};
        ha.active = mag::Atom_Takes_Part(iph, iat, k.kv);
        if (!ha.active) continue;
        const sf::Atom_View P(slots, iat);
        float r[3];
        Atom_Position(P, opt, r);
        const float beta[6] = {P[atom_slot::B11], P[atom_slot::B22], P[atom_slot::B33],
                               P[atom_slot::B12], P[atom_slot::B13], P[atom_slot::B23]};
        const int set = Atom_Arrays.Mag(iat);
        const float f = Call_Form_Factor(ipat, iat, j, Nat, s2, -1);
        ha.p = mag::Atom_Scale(iph, Cen, P[atom_slot::Biso], s2, P[atom_slot::Occ], f);
        ha.p_unit = mag::Atom_Scale(iph, Cen, P[atom_slot::Biso], s2, 1.0f, f);
        for (int g = 1; g <= call_ops.count; ++g) {
            const float hv[3] = {call_ops.h[0][g - 1], call_ops.h[1][g - 1], call_ops.h[2][g - 1]};
            // A set number out of range gives the operator no phase of its own.
            const float op_phase =
                set >= 1 && set <= NMAGM ? Phase_Flags.Mag_Op_Phase(iph, set, g) : 0.0f;
            float sn, cs;
            quarnel::lanes::sin_cos_cycles(
                hv[0] * r[0] + hv[1] * r[1] + hv[2] * r[2] + call_ops.tau[g - 1] +
                    k.sk * (op_phase + quarnel::Phase_Within_Turn(P[helix_slot::MagPh])),
                sn, cs);
            // Evaluated for each operator, because the indices it depends on change with the
            // operator.
            const float T = mag::Aniso_Factor(beta, hv[0], hv[1], hv[2]);
            const float tc = T * cs, ts = T * sn;
            const RMat3 Q = mag::Moment_Rotation(iph, set, g, opt);
            // Entry 0 weights the sum itself. A centric phase keeps no sine part, in agreement
            // with Helix_Term, which then returns a real value.
            float wa[5] = {Cen * tc, 0, 0, 0, 0}, wb[5] = {acentric ? ts : 0.0f, 0, 0, 0, 0};
            if (derivs) {
                for (int m = 0; m < 3; ++m) {
                    // The derivative of the cosine is minus the sine and that of the sine is the
                    // cosine, each times 2 pi and the index.
                    wa[m + 1] = -Cen * sf::Two_Pi * hv[m] * ts;
                    wb[m + 1] = acentric ? sf::Two_Pi * hv[m] * tc : 0.0f;
                }
                wa[4] = -Cen * sf::Two_Pi * k.sk * ts;
                wb[4] = acentric ? sf::Two_Pi * k.sk * tc : 0.0f;
            }
            for (int n = 0; n < (derivs ? 5 : 1); ++n)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) {
                        ha.A[n][a][b] += wa[n] * Q[a][b];
                        ha.B[n][a][b] += wb[n] * Q[a][b];
                    }
        }
        const Helix_Moments& mo = helix_moments[iat];
        const CVec3 Fa = Helix_Term(ha.p, sigma, acentric, ha.A[0], ha.B[0], mo.R, mo.I);
        for (int c = 0; c < 3; ++c) F[c] += Fa[c];
    }
    mag::Store_Mhv(iph, iref, F);
    RVec3 dX{}, dY{};
    const float n2 = static_cast<float>(Phase_Flags.Lattice_Factor_Sq(iph));
    result = n2 * mag::Perp_Intensity(F, hp, s2, cell, acentric, &dX, &dY);
    if (interaction) {
        // Q - e (e.Q), e the unit scattering vector along the unit cell axes.
        const float n = Phase_Flags.Lattice_Factor(iph);
        // The length of the scattering vector is 2 sqrt(s2), so d scales the indices to a unit
        // vector: s2 = 0.04 gives 0.5 / 0.2 = 2.5. At s2 = 0 the direction is taken as zero and
        // nothing is projected out.
        const float d = s2 > 0.0f ? 0.5f / std::sqrt(s2) : 0.0f;
        const float hd[3] = {hp(1) * d, hp(2) * d, hp(3) * d};
        const quarnel::Mat3& G = Phase_Flags.Phase_Cell(iph).GR;
        Complex eQ = 0.0f;
        float e[3];
        for (int i = 0; i < 3; ++i) {
            // The metric tensor takes the reciprocal components to direct ones, and the cell
            // length turns these into components along unit axes. F is already along unit axes,
            // hence the division by the length in the product below.
            e[i] = cell.abc[i] * (G(i + 1, 1) * hd[0] + G(i + 1, 2) * hd[1] + G(i + 1, 3) * hd[2]);
            eQ += hd[i] * n * F[i] / cell.abc[i];
        }
        for (int i = 0; i < 3; ++i) (*interaction)[i] = n * F[i] - e[i] * eQ;
    }
    if (!derivs) return;
    const RVec3 zero{};
    for (int j = 1; j <= Nat; ++j) {
        const Helix_Atom& ha = helix_atoms[j - 1];
        if (!ha.active) continue;
        const int iat = offset + j;
        const sf::Atom_View P(slots, iat);
        const Helix_Moments& mo = helix_moments[iat];
        const auto put = [&](int slot, const CVec3& dF) {
            const int np = P.number(slot);
            if (np != 0) sf::Add_Deriv(np, P.code(slot) * n2 * mag::Contract(dX, dY, dF, acentric));
        };
        CVec3 dr[3];
        // The matrices differentiated by the coordinate replace A[0] and B[0]; the moments stay.
        for (int m = 0; m < 3; ++m)
            dr[m] = Helix_Term(ha.p, sigma, acentric, ha.A[m + 1], ha.B[m + 1], mo.R, mo.I);
        Through_Domain(opt, dr);
        for (int m = 0; m < 3; ++m) put(atom_slot::X + m, dr[m]);
        CVec3 Fa = Helix_Term(ha.p, sigma, acentric, ha.A[0], ha.B[0], mo.R, mo.I);
        for (int c = 0; c < 3; ++c) Fa[c] *= -s2;
        put(atom_slot::Biso, Fa);
        put(atom_slot::Occ, Helix_Term(ha.p_unit, sigma, acentric, ha.A[0], ha.B[0], mo.R, mo.I));
        // Unit vector in place of R and zero for I: the derivative by Mr does not contain Mr and
        // stays finite at 0.
        put(helix_slot::Mr, Helix_Term(ha.p, sigma, acentric, ha.A[0], ha.B[0], mo.uR, zero));
        put(helix_slot::Mi, Helix_Term(ha.p, sigma, acentric, ha.A[0], ha.B[0], zero, mo.uI));
        // Relies on the slots of chi, phi and theta following one another in the order of dR and
        // dI.
        for (int a = 0; a < 3; ++a) {
            put(helix_slot::Chi + a,
                Helix_Term(ha.p, sigma, acentric, ha.A[0], ha.B[0], mo.dR[a], mo.dI[a]));
        }
        put(helix_slot::MagPh, Helix_Term(ha.p, sigma, acentric, ha.A[4], ha.B[4], mo.R, mo.I));
    }
}

// ------------------------------------------------------------------------------------------
// Kind 5

namespace {

// The cone axis and its derivatives per degree, in the components that are multiplied by the
// indices h. A derivative stays zero when its angle is not refined.
struct Cone_Axis {
    RVec3 n{}, dn_phi{}, dn_theta{};
};
// Indexed by the phase number and kept from the phase's preparation for its later reflections.
std::array<Cone_Axis, NPHT + 1> cone_axes;

}  // namespace

// Intensity for moments on a cone: a geometric factor B of the axis direction times the squared
// sum over the atoms. A vector number other than 0 selects the satellite formulas, 0 those of the
// main reflections. The atoms' phases use the integer indices H, the direction of the scattering
// vector the real indices h.
void Calc_SF_Jbt5(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                  const quarnel::IVec3& H, const Vec3& h, float s2, float& result,
                  std::optional<int> kvector) {
    const int kv = kvector ? *kvector : mag::Call_Kvector(iref, ipat, {});
    const mag::K_Factors k = mag::Propagation_Factors(iph, kv);
    Cone_Axis& axis = cone_axes[iph];
    const bool derivs = sf::Derivatives_Wanted(iph) && Nat >= 1;
    if (Phase_Flags.Phase_Prepared_Flag(iph) == 0) {
        // These messages do not stop the calculation, which uses neither Cen nor Nsym afterwards.
        if (Cen != 1) quarnel::runtime::Write_Line(7, " Warning! ICENT should be equal to 1");
        if (Nsym != 0) quarnel::runtime::Write_Line(7, " Warning! NSYM should be equal to 0");
        axis = Cone_Axis{};
        if (Nat >= 1) {
            // The first atom alone supplies the cone axis for the whole phase; without atoms the
            // axis stays zero.
            const sf::Atom_View first(offset + 1);
            const float phi =
                            quarnel::Degrees_Within_Turn(first[cone_slot::PhCon]) * sf::Deg_To_Rad,
                        theta =
                            quarnel::Degrees_Within_Turn(first[cone_slot::ThCon]) * sf::Deg_To_Rad;
            const quarnel::Mat3& m = Phase_Flags.Phase_Cell(iph).Orth_Cr_cel;
            const auto crystal = [&](const RVec3& v) {
                RVec3 r{};
                for (int i = 0; i < 3; ++i)
                    r[i] = m(i + 1, 1) * v[0] + m(i + 1, 2) * v[1] + m(i + 1, 3) * v[2];
                return r;
            };
            const float sp = std::sin(phi), cp = std::cos(phi), st = std::sin(theta),
                        ct = std::cos(theta);
            // theta is measured from the z axis and phi about it, so theta = 0 gives (0, 0, 1)
            // before the change of axes.
            axis.n = crystal({st * cp, st * sp, ct});
            if (first.number(cone_slot::PhCon) != 0) {
                axis.dn_phi = crystal({-st * sp * sf::Deg_To_Rad, st * cp * sf::Deg_To_Rad, 0.0f});
            }
            if (first.number(cone_slot::ThCon) != 0) {
                axis.dn_theta = crystal(
                    {ct * cp * sf::Deg_To_Rad, ct * sp * sf::Deg_To_Rad, -st * sf::Deg_To_Rad});
            }
        }
        mag::Reduce_Magnetic_Phases(Nat, offset, cone_slot::MagPh);
        Phase_Flags.Phase_Prepared_Flag(iph) = 1;
    }
    // The cosine of the angle between the axis and the scattering vector.
    const float two_s = 2.0f * std::sqrt(std::max(s2, 0.0f));
    // Dividing by the length of the scattering vector gives a cosine; at zero length the result is
    // 0 instead of a division by zero.
    const auto along = [&](const RVec3& v) {
        return two_s > 0.0f ? (v[0] * h(1) + v[1] * h(2) + v[2] * h(3)) / two_s : 0.0f;
    };
    const float w = along(axis.n);
    // With the axis across the scattering vector (w = 0) B is 0.25 for satellites and 1 for main
    // reflections; along it (w = 1) B is 0.5 and 0. The absolute value keeps B from turning
    // negative when rounding takes w just past 1.
    const float B = kv != 0 ? (1.0f + w * w) * 0.25f : std::abs(1.0f - w * w);
    const sf::Atom_Slots slots;
    float Fr = 0.0f, Fi = 0.0f;
    struct Cone_Atom {
        float a, b, p, p_unit, cphi, sphi, psi_c, psi_s;
    };
    static std::vector<Cone_Atom> atoms;
    if (static_cast<int>(atoms.size()) < Nat) atoms.resize(Nat);
    for (int j = 1; j <= Nat; ++j) {
        const sf::Atom_View P(slots, offset + j);
        namespace cone = cone_slot;
        const float psi = quarnel::Degrees_Within_Turn(P[cone::Phic]) * sf::Deg_To_Rad;
        // The cone angle splits the moment: the part across the axis, with the sine, feeds the
        // satellites and the part along it, with the cosine, the main reflections. At 0 degrees
        // the satellites vanish.
        const float mu = kv != 0 ? P[cone::Mom] * std::sin(psi) : P[cone::Mom] * std::cos(psi);
        const float delta = kv != 0 ? k.sk * quarnel::Phase_Within_Turn(P[cone::MagPh]) : 0.0f;
        float sn, cs;
        quarnel::lanes::sin_cos_cycles(
            H(1) * P[atom_slot::X] + H(2) * P[atom_slot::Y] + H(3) * P[atom_slot::Z] + delta, sn,
            cs);
        const float f =
            sf::Magnetic_Atom_Form_Factor(ipat, Atom_Arrays.Atom_Mag_Species(offset + j, ipat), s2);
        const float p_unit =
            static_cast<float>(Magnetic_Scattering_Constant * f *
                               std::exp(-static_cast<double>(s2) * P[atom_slot::Biso]));
        const float p = static_cast<float>(Magnetic_Scattering_Constant * P[atom_slot::Occ] * f *
                                           std::exp(-static_cast<double>(s2) * P[atom_slot::Biso]));
        Cone_Atom& at = atoms[j - 1];
        // The parts without the moment are kept beside a and b, since a and b are zero at zero
        // moment or occupancy and could not be divided back.
        at = {p * mu * cs, p * mu * sn, p, p_unit, cs, sn, std::cos(psi), std::sin(psi)};
        Fr += at.a;
        Fi += at.b;
    }
    result = B * (Fr * Fr + Fi * Fi);
    if (!derivs) return;
    const float D = Fr * Fr + Fi * Fi;
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        const sf::Atom_View P(slots, iat);
        const Cone_Atom& at = atoms[j - 1];
        const auto put = [&](int slot, float d) {
            const int np = P.number(slot);
            if (np != 0) sf::Add_Deriv(np, P.code(slot) * d);
        };
        for (int L = 1; L <= 3; ++L) {
            // A coordinate step changes a by -2 pi H b and b by 2 pi H a, so the derivative of
            // Fr^2 + Fi^2 is 2 (Fi a - Fr b) times 2 pi H.
            put(atom_slot::X + L - 1, 2.0f * B * sf::Two_Pi * H(L) * (Fi * at.a - Fr * at.b));
        }
        const float along_F = Fr * at.cphi + Fi * at.sphi;  // (Fr a_j + Fi b_j) / (p mu)
        put(atom_slot::Biso, -s2 * 2.0f * B * (Fr * at.a + Fi * at.b));
        const float mu_unit = kv != 0 ? at.psi_s : at.psi_c;
        // Per unit occupancy and per unit moment, so that zero values give finite derivatives.
        put(atom_slot::Occ, 2.0f * B * along_F * at.p_unit * P[cone_slot::Mom] * mu_unit);
        put(cone_slot::Mom, 2.0f * B * along_F * at.p * mu_unit);
        // The sine differentiates to the cosine and the cosine to minus the sine, per degree.
        put(cone_slot::Phic, 2.0f * B * at.p * along_F * P[cone_slot::Mom] * sf::Deg_To_Rad *
                                 (kv != 0 ? at.psi_c : -at.psi_s));
        // The magnetic phase enters the satellites only.
        if (kv != 0) put(cone_slot::MagPh, 2.0f * B * sf::Two_Pi * k.sk * (Fi * at.a - Fr * at.b));
        // The axis angles act through B alone and are read from the first atom, so their terms are
        // added once, from its slots. The slopes are those of the two forms of B: w / 2 for
        // satellites, -2 w otherwise.
        if (j == 1) {
            const float dB_dw = kv != 0 ? 0.5f * w : -2.0f * w;
            put(cone_slot::PhCon, along(axis.dn_phi) * dB_dw * D);
            put(cone_slot::ThCon, along(axis.dn_theta) * dB_dw * D);
        }
    }
}

}  // namespace engine
