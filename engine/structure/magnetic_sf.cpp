/*
 * Sums the magnetic structure-factor vector of a reflection over atoms and symmetry operators and
 * turns it into an intensity and, when wanted, least-squares derivatives. Both structure-factor
 * entry points end in one routine, where the sign of table_row tells whether form factors are
 * computed or read from VAR; the latter form gives no derivatives. A first pass over the atoms
 * fills the matrix sums and F, and a second pass reuses those sums for the derivatives. The
 * prepared moments outlive a call, while the operator table, rotations and atom sums are rewritten
 * in namespace-level buffers, so calls must not overlap.
 */
#include "engine/structure/magnetic_sf.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/structure/structure_common.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

using mag::Complex;
using mag::CVec3;
using mag::RMat3;
using mag::RVec3;
using quarnel::Vec3;

namespace {

// The moments of the phase's atoms for the cycle, in cell-axis components, with (Jbt < 0)
// their derivatives by the modulus and the two angles (per degree).
struct Atom_Moments {
    RVec3 MR{}, MI{};
    RVec3 dR[3]{}, dI[3]{};  // by the modulus, phi and theta
};
// Indexed by the global atom number offset + j, counted from 1, so that phases keep their prepared
// moments side by side. The size is fixed at start-up and does not grow later.
std::vector<Atom_Moments> moments(NATS + 1);

// The Cartesian moment of modulus m at angles phi, theta (degrees) and its derivatives.
void Spherical_Moment(float m, float phi, float theta, RVec3& v, RVec3& d_mod, RVec3& d_phi,
                      RVec3& d_theta) {
    const float sp = quarnel::Sin_Deg(phi), cp = quarnel::Cos_Deg(phi);
    const float st = quarnel::Sin_Deg(theta), ct = quarnel::Cos_Deg(theta);
    // The derivative by the modulus is the unit direction, so a modulus of 0 still has a usable
    // one. With m = 2, phi = 90 and theta = 90 it is (0, 1, 0) and v is (0, 2, 0).
    d_mod = {st * cp, st * sp, ct};
    v = {m * d_mod[0], m * d_mod[1], m * d_mod[2]};
    // The angles are refined in degrees, hence the factor Deg_To_Rad. Both angle derivatives
    // vanish when m is 0.
    d_phi = {-m * st * sp * sf::Deg_To_Rad, m * st * cp * sf::Deg_To_Rad, 0.0f};
    d_theta = {m * ct * cp * sf::Deg_To_Rad, m * ct * sp * sf::Deg_To_Rad,
               -m * st * sf::Deg_To_Rad};
}

// Brings the moments of one phase into cell-axis form and then sets the phase's flag. Until that
// flag is cleared again, later changes to the moment slots do not reach the structure factor.
void Prepare_Moments(int ipat, int iph, int Nat, int offset) {
    mag::Reduce_Magnetic_Phases(Nat, offset, moment_slot::MagPh);
    const mag::Cell_In_Pattern cell = mag::Pattern_Cell(iph, ipat);
    const bool spherical = Phase_Flags.Jbt(iph) < 0;
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        const sf::Atom_View P(iat);
        Atom_Moments& m = moments[iat];
        // Components are linear in the result, so no derivatives are stored for them; the second
        // pass of Magnetic_SF uses unit vectors instead.
        if (!spherical) {
            m.MR = {P[moment_slot::Rx], P[moment_slot::Ry], P[moment_slot::Rz]};
            m.MI = {P[moment_slot::Ix], P[moment_slot::Iy], P[moment_slot::Iz]};
            continue;
        }
        for (int part = 0; part < 2; ++part) {
            const int s = part == 0 ? spherical_slot::Rm : spherical_slot::Im;
            RVec3 v, dm, dp, dt;
            Spherical_Moment(P[s], P[s + 1], P[s + 2], v, dm, dp, dt);
            RVec3* d = part == 0 ? m.dR : m.dI;
            (part == 0 ? m.MR : m.MI) = mag::Cell_Axis_Components(iph, cell, v);
            // The derivatives take the same conversion as the moment itself, which is right as
            // long as that conversion is linear.
            d[0] = mag::Cell_Axis_Components(iph, cell, dm);
            d[1] = mag::Cell_Axis_Components(iph, cell, dp);
            d[2] = mag::Cell_Axis_Components(iph, cell, dt);
        }
    }
    Phase_Flags.Phase_Prepared_Flag(iph) = 1;
}

// Per atom: the scale p, the scale without the occupancy, and the 3 x 3 sums A and B with their
// derivatives by the three coordinates and the magnetic phase (index 0 the sums themselves).
struct Atom_Sums {
    // The second pass must test this: an atom left out keeps the sums of an earlier call.
    bool active = false;
    // p_unit serves the derivative by the occupancy, so that an occupancy of 0 needs no division.
    float p = 0.0f, p_unit = 0.0f;
    RMat3 A[5]{}, B[5]{};
};
// Indexed by the atom's place in the phase, from 0. It grows to the largest phase met and is not
// shrunk.
std::vector<Atom_Sums> atom_sums;
mag::Call_Operators call_ops;
// The moment rotations of every operator in the magnetic set of the atom before: atoms of one
// set share them within a call.
std::array<RMat3, N_EQ> set_rotations;

// F_atom, or its derivative, for sums A, B and moments MR, MI: p [H (A + iB) MR + C (B - iA) MI].
CVec3 Atom_Term(float p, float H, float C, const RMat3& A, const RMat3& B, const RVec3& MR,
                const RVec3& MI) {
    const RVec3 AR = mag::Mat_Vec(A, MR), BR = mag::Mat_Vec(B, MR);
    const RVec3 AI = mag::Mat_Vec(A, MI), BI = mag::Mat_Vec(B, MI);
    CVec3 F;
    for (int c = 0; c < 3; ++c) {
        // C (B - iA) equals -iC (A + iB), which gives the real part H AR + C BI and the imaginary
        // part H BR - C AI. The term is linear in the sums and in the moments, so exchanging one
        // argument for its derivative yields the derivative of F.
        F[c] = Complex(p * (H * AR[c] + C * BI[c]), p * (H * BR[c] - C * AI[c]));
    }
    return F;
}

// The general magnetic structure factor; `table_row` >= 0 takes the form factors from VAR.
void Magnetic_SF(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen_arg,
                 const Vec3& h, float s2, float& result, const Magnetic_SF_Options& opt,
                 int table_row) {
    const bool fast = table_row >= 0;
    const Vec3 hp = mag::Call_Indices(h, opt);
    const int Cen = mag::Call_Cen(iph, Nsym, Cen_arg);
    const bool acentric = Cen == 1;
    // The fast form passes default options here, so nothing in opt changes its propagation vector.
    const mag::K_Factors k = mag::Propagation_Factors(
        iph, fast ? mag::Call_Kvector(iref, ipat, {}) : mag::Call_Kvector(iref, ipat, opt));
    // The reversal acts on the share of the imaginary moments through C alone; the operator phases
    // below keep k.sk unchanged.
    const float sigma = opt.reverse_imaginary ? -k.sk : k.sk;
    const float H = k.H, C = sigma * k.H;
    const mag::Cell_In_Pattern cell = mag::Pattern_Cell(iph, ipat);
    // This has to precede the atom loop, which reads both the moments and the reduced magnetic
    // phases.
    if (Phase_Flags.Phase_Prepared_Flag(iph) == 0) Prepare_Moments(ipat, iph, Nat, offset);
    mag::Fill_Call_Operators(iph, Nsym, hp, call_ops);
    const bool derivs = !fast && sf::Derivatives_Wanted(iph);
    if (static_cast<int>(atom_sums.size()) < Nat) atom_sums.resize(Nat);

    CVec3 F{};
    // Rotations depend on the phase and on opt, so nothing is carried over from an earlier call.
    int rotations_set = -1;
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        Atom_Sums& as = atom_sums[j - 1];
        as.active = mag::Atom_Takes_Part(iph, iat, k.kv);
        if (!as.active) continue;
        const sf::Atom_View P(iat);
        float r[3] = {P[atom_slot::X], P[atom_slot::Y], P[atom_slot::Z]};
        // The position becomes N r + t, and only when both parts are given. With N exchanging x
        // and y and t = (0, 0, 0.5), the point (0.1, 0.2, 0.3) moves to (0.2, 0.1, 0.8).
        if (opt.domain && opt.translation) {
            const quarnel::IMat3& N = *opt.domain;
            float t[3];
            for (int i = 0; i < 3; ++i) {
                t[i] = N(i + 1, 1) * r[0] + N(i + 1, 2) * r[1] + N(i + 1, 3) * r[2] +
                       (*opt.translation)(i + 1);
            }
            r[0] = t[0], r[1] = t[1], r[2] = t[2];
        }
        const float beta[6] = {P[atom_slot::B11], P[atom_slot::B22], P[atom_slot::B33],
                               P[atom_slot::B12], P[atom_slot::B13], P[atom_slot::B23]};
        const int set = Atom_Arrays.Mag(iat);
        float f;
        if (fast) {
            // VAR counts from 1: with Nat = 4, table_row = 2 and j = 3 the entry is 11. An entry
            // outside the table gives a form factor of 0.
            const int entry = table_row * Nat + (j - 1) + 1;
            const auto& var = Point_Arrays.VAR;
            f = entry >= 1 && entry <= var.extent(1) && var.extent(2) >= 2 ? var(entry, 2) : 0.0f;
        } else {
            f = sf::Magnetic_Atom_Form_Factor(ipat, Atom_Arrays.Atom_Mag_Species(iat, ipat), s2);
        }
        as.p = mag::Atom_Scale(iph, Cen, P[atom_slot::Biso], s2, P[atom_slot::Occ], f);
        as.p_unit = mag::Atom_Scale(iph, Cen, P[atom_slot::Biso], s2, 1.0f, f);
        for (int n = 0; n < 5; ++n) {
            as.A[n] = RMat3{};
            as.B[n] = RMat3{};
        }
        // A phase of many turns is taken to its turn before the positions' phase is added to it.
        const float magph = quarnel::Phase_Within_Turn(P[moment_slot::MagPh]);
        // Only a change of set from one active atom to the next recomputes the rotations, so atoms
        // sorted by set cost least.
        if (set != rotations_set) {
            for (int g = 1; g <= call_ops.count; ++g)
                set_rotations[g - 1] = mag::Moment_Rotation(iph, set, g, opt);
            rotations_set = set;
        }
        const bool isotropic = beta[0] == 0.0f && beta[1] == 0.0f && beta[2] == 0.0f &&
                               beta[3] == 0.0f && beta[4] == 0.0f && beta[5] == 0.0f;
        for (int g = 1; g <= call_ops.count; ++g) {
            const float h1 = call_ops.h[0][g - 1], h2 = call_ops.h[1][g - 1],
                        h3 = call_ops.h[2][g - 1];
            // A set number outside 1..NMAGM has no row in the phase table and takes phase 0.
            const float op_phase =
                set >= 1 && set <= NMAGM ? Phase_Flags.Mag_Op_Phase(iph, set, g) : 0.0f;
            // t is in cycles, not radians. For h = (1, 0, 0), x = 0.25 and no other phases t is
            // 0.25, so the cosine is 0 and the sine 1.
            const float t =
                h1 * r[0] + h2 * r[1] + h3 * r[2] + call_ops.tau[g - 1] + k.sk * (op_phase + magph);
            float sn, cs;
            quarnel::lanes::sin_cos_cycles(t, sn, cs);
            // exp(-0) is 1 exactly: an isotropic atom skips the exponential.
            const float T = isotropic ? 1.0f : mag::Aniso_Factor(beta, h1, h2, h3);
            const float tc = T * cs, ts = T * sn;
            const RMat3& Q = set_rotations[g - 1];
            // Weights of Q in A (times Cen) and B, and in their derivatives.
            float wa[5] = {Cen * tc, 0, 0, 0, 0}, wb[5] = {acentric ? ts : 0.0f, 0, 0, 0, 0};
            // Differentiating cos and sin of 2 pi t by a coordinate brings down 2 pi times its
            // index, with a minus sign for the cosine. The magnetic phase enters t with the factor
            // k.sk, which therefore takes the index's place in entry 4.
            if (derivs) {
                const float hv[3] = {h1, h2, h3};
                for (int m = 0; m < 3; ++m) {
                    wa[m + 1] = -Cen * sf::Two_Pi * hv[m] * ts;
                    wb[m + 1] = acentric ? sf::Two_Pi * hv[m] * tc : 0.0f;
                }
                wa[4] = -Cen * sf::Two_Pi * k.sk * ts;
                wb[4] = acentric ? sf::Two_Pi * k.sk * tc : 0.0f;
            }
            const int terms = derivs ? 5 : 1;
            for (int n = 0; n < terms; ++n) {
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) {
                        as.A[n][a][b] += wa[n] * Q[a][b];
                        as.B[n][a][b] += wb[n] * Q[a][b];
                    }
            }
        }
        const Atom_Moments& mo = moments[iat];
        const CVec3 Fa = Atom_Term(as.p, H, C, as.A[0], as.B[0], mo.MR, mo.MI);
        for (int c = 0; c < 3; ++c) F[c] += Fa[c];
    }

    mag::Store_Mhv(iph, iref, F);
    mag::RVec3 dX{}, dY{};
    const float n2 = static_cast<float>(Phase_Flags.Lattice_Factor_Sq(iph));
    // Besides the intensity this fills dX and dY, which the second pass contracts with the change
    // of F by a parameter. F must be complete by now, since they depend on all atoms.
    result = n2 * mag::Perp_Intensity(F, hp, s2, cell, acentric, &dX, &dY);
    if (!derivs) return;

    const bool spherical = Phase_Flags.Jbt(iph) < 0;
    for (int j = 1; j <= Nat; ++j) {
        const Atom_Sums& as = atom_sums[j - 1];
        if (!as.active) continue;
        const int iat = offset + j;
        const sf::Atom_View P(iat);
        const Atom_Moments& mo = moments[iat];
        // Adds one slot's derivative, scaled like the result by n2 and by the slot's code. Slots
        // with parameter number 0 are not refined and are passed over.
        const auto put = [&](int slot, const CVec3& dF) {
            const int np = P.number(slot);
            if (np != 0) sf::Add_Deriv(np, P.code(slot) * n2 * mag::Contract(dX, dY, dF, acentric));
        };
        // Positions, through N^T when the positions were moved by a domain operation.
        CVec3 dr[3];
        for (int m = 0; m < 3; ++m)
            dr[m] = Atom_Term(as.p, H, C, as.A[m + 1], as.B[m + 1], mo.MR, mo.MI);
        if (opt.domain && opt.translation) {
            const quarnel::IMat3& N = *opt.domain;
            // With r' = N r + t, the derivative by r_i is the sum over a of N(a, i) times that by
            // r'_a. The copy keeps dr intact until all three are formed.
            CVec3 t[3];
            for (int i = 0; i < 3; ++i)
                for (int c = 0; c < 3; ++c)
                    t[i][c] = static_cast<float>(N(1, i + 1)) * dr[0][c] +
                              static_cast<float>(N(2, i + 1)) * dr[1][c] +
                              static_cast<float>(N(3, i + 1)) * dr[2][c];
            for (int i = 0; i < 3; ++i) dr[i] = t[i];
        }
        for (int m = 0; m < 3; ++m) put(atom_slot::X + m, dr[m]);
        const CVec3 Fa = Atom_Term(as.p, H, C, as.A[0], as.B[0], mo.MR, mo.MI);
        CVec3 d;
        // The isotropic factor exp(-B s2) sits in the scale p, so its derivative is the atom's own
        // term times -s2.
        for (int c = 0; c < 3; ++c) d[c] = -s2 * Fa[c];
        put(atom_slot::Biso, d);
        put(atom_slot::Occ, Atom_Term(as.p_unit, H, C, as.A[0], as.B[0], mo.MR, mo.MI));
        const RVec3 zero{};
        for (int c = 0; c < 3; ++c) {
            RVec3 e{};
            e[c] = 1.0f;
            if (!spherical) {
                // F is linear in a component, so its derivative is the term of a unit moment along
                // that axis with the other part set to zero.
                put(moment_slot::Rx + c, Atom_Term(as.p, H, C, as.A[0], as.B[0], e, zero));
                put(moment_slot::Ix + c, Atom_Term(as.p, H, C, as.A[0], as.B[0], zero, e));
            } else {
                // In this form the same slots hold modulus, phi and theta, in the order of dR and
                // dI.
                put(moment_slot::Rx + c, Atom_Term(as.p, H, C, as.A[0], as.B[0], mo.dR[c], zero));
                put(moment_slot::Ix + c, Atom_Term(as.p, H, C, as.A[0], as.B[0], zero, mo.dI[c]));
            }
        }
        put(moment_slot::MagPh, Atom_Term(as.p, H, C, as.A[4], as.B[4], mo.MR, mo.MI));
    }
}

}  // namespace

// Passes -1 as the row, which selects computed form factors and allows derivatives.
void Calc_Magnetic_SF(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                      const Vec3& h, float s2, float& result, const Magnetic_SF_Options& opt) {
    Magnetic_SF(ipat, iref, iph, Nsym, Nat, offset, Cen, h, s2, result, opt, -1);
}

// The row is kept at 0 or above because a negative one would select the computed form factors.
// With top = 50 and iref = 48 the row is 2.
void Calc_Moment_SF_SA(int ipat, int top, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                       const Vec3& h, float s2, float& result, const Magnetic_SF_Options& opt) {
    Magnetic_SF(ipat, iref, iph, Nsym, Nat, offset, Cen, h, s2, result, opt,
                std::max(0, top - iref));
}

// Converts straight from the atom slots and not from the prepared moments, so it can run whatever
// the state of the phase's flag. The slots must hold modulus and angles.
void Write_Moment_Fourier_Coeffs(int ipat, int iph, int offset) {
    using quarnel::runtime::Write_Formatted;
    constexpr int unit = 7;
    Write_Formatted(unit, "(/,A,/)",
                    " => Crystallographic components of Fourier Coefficients of Magnetic Moments");
    Write_Formatted(unit, "(A,/)",
                    "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    "
                    "Phase(mod 2pi)");
    const mag::Cell_In_Pattern cell = mag::Pattern_Cell(iph, ipat);
    for (int j = 1; j <= Phase_Flags.Nat(iph); ++j) {
        const int iat = offset + j;
        const sf::Atom_View P(iat);
        float v[7];
        for (int part = 0; part < 2; ++part) {
            const int s = part == 0 ? spherical_slot::Rm : spherical_slot::Im;
            RVec3 m, dm, dp, dt;
            Spherical_Moment(P[s], P[s + 1], P[s + 2], m, dm, dp, dt);
            const RVec3 c = mag::Cell_Axis_Components(iph, cell, m);
            // Real components go to places 0 to 2 and imaginary ones to 3 to 5, leaving place 6
            // for the phase, as the column heads expect.
            for (int i = 0; i < 3; ++i) v[3 * part + i] = c[i];
        }
        v[6] = P[moment_slot::MagPh];
        Write_Formatted(unit, "(T6,A,7F10.4)", quarnel::Padded(Atom_Arrays.Atom_Label(iat), 6), v);
    }
}

}  // namespace engine
