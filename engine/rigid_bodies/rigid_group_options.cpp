/*
 * Resolves, during the set-up, group frames that depend on other atoms, and later sends the
 * refinement's gradients back along the same links. The set-up writes its results into the
 * parameter slots of the group's atoms, from which the caller then reads the angles, origin and
 * internal coordinates as for a standard group. For satellites it also keeps the reference atoms
 * and their positions in the group record, and the gradient step relies on these. That step
 * therefore needs a completed set-up of the phase, and refused input stops the run before it.
 */
#include "engine/rigid_bodies/rigid_group_options.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_orientation.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"

namespace engine {

namespace {

int Nint(double v) {
    return static_cast<int>(std::lround(v));
}

double P(int iat, int slot) {
    return Atom_Arrays.xl(iat, slot);
}

void Cart_Of(const double F[3][3], const double x[3], double c[3]) {
    for (int k = 0; k < 3; ++k) c[k] = F[k][0] * x[0] + F[k][1] * x[1] + F[k][2] * x[2];
}

// The throw keeps the [[noreturn]] promise even if the stop warning returns, so callers may use
// the reference without a further test.
[[noreturn]] void No_Reference(int gn, int a) {
    char text[64];
    std::snprintf(text, sizeof text, " => The satellite group No%2d has not a reference group", gn);
    Write_Message(text);
    Write_Message("   or the reference group is not correct");
    Write_Atom_Record_Place(a);
    Show_Stop_Warning(" Satellite group without ref. group", 1);
    throw Run_Stop(" Satellite group without ref. group");
}

}  // namespace

void Setup_Satellite_Reference(Rigid_Group& g, int gn, int a, int Nat, int offset, int first_group,
                               const double F[3][3]) {
    // Open_Group has already decoded the hundredths of P6 into IPG. For a satellite this is a
    // group number, which is why the mass-centre code tests the option as well as IPG.
    g.Ref_Group = g.IPG;
    const double p16 = P(a, rigid_slot::P16);
    g.Ref_Atom1 = Nint(p16);
    // Rounding absorbs the single-precision error of the slot: 12.07 leaves about 0.07, which
    // gives atom 7.
    g.Ref_Atom2 = std::abs(Nint((p16 - g.Ref_Atom1) * 100.0));
    // Reference atom 1 must be an atom of the main group, within the phase.
    int running = first_group, found = 0;
    // Groups are recounted from the labels because the caller assigns atoms to groups only as it
    // reaches them. With first_group 2, the labels A1, A2, B1 give running 3, 3, 4; free atoms
    // leave it unchanged.
    for (int j = 1; j <= Nat && found == 0; ++j) {
        std::string prefix;
        int seq = 0;
        if (!Split_Group_Label(quarnel::Trimmed(Atom_Arrays.Atom_Label(offset + j)), prefix, seq)) continue;
        if (seq == 1) ++running;
        if (seq >= 1 && running == g.Ref_Group && offset + j == g.Ref_Atom1) found = running;
    }
    if (found == 0) No_Reference(gn, a);
    // Equality catches a satellite hung on one of its own atoms. A main group must have a lower
    // number, since its angles and atom positions are read below as already placed.
    if (found >= gn) {
        Write_Atom_Record_Place(a);
        Show_Stop_Warning("Put Main Group before its satellites", 1);
    }
    const Rigid_Group& main = Group_Of_Number(found);
    // Reference atom 2 may be any atom of the phase; atom 1 itself gives a bond of zero length and
    // both angles 0.
    if (g.Ref_Atom2 != 0 && (g.Ref_Atom2 <= offset || g.Ref_Atom2 > offset + Nat))
        No_Reference(gn, a);
    for (int k = 0; k < 3; ++k) {
        g.Ref_Pos1[k] = P(g.Ref_Atom1, atom_slot::X + k);
        Atom_Arrays.xl(a, rigid_slot::X0 + k) = static_cast<float>(g.Ref_Pos1[k]);
    }
    // Ref_Pos2 stays unset on this path, so Ref_Atom2 must be tested before it is read.
    if (g.Ref_Atom2 == 0) {
        Atom_Arrays.xl(a, rigid_slot::Theta) = static_cast<float>(main.Theta);
        Atom_Arrays.xl(a, rigid_slot::Phi) = static_cast<float>(main.Phi);
        return;
    }
    double dx[3], d[3];
    for (int k = 0; k < 3; ++k) {
        g.Ref_Pos2[k] = P(g.Ref_Atom2, atom_slot::X + k);
        dx[k] = g.Ref_Pos1[k] - g.Ref_Pos2[k];
    }
    Cart_Of(F, dx, d);
    double r = 0, theta = 0, phi = 0;
    quarnel::Cart_To_Spheric_Coord(quarnel::DVec3{d[0], d[1], d[2]}, r, theta, phi);
    Atom_Arrays.xl(a, rigid_slot::Theta) = static_cast<float>(theta);
    Atom_Arrays.xl(a, rigid_slot::Phi) = static_cast<float>(phi);
}

void Setup_Position_Frame(int a, const double F[3][3], double frame[3][3]) {
    quarnel::Vec3 p1, p2, p3;
    quarnel::Mat3 c, f;
    for (int k = 0; k < 3; ++k) {
        p1(k + 1) = static_cast<float>(P(a, atom_slot::X + k));
        p2(k + 1) = static_cast<float>(P(a, rigid_slot::Coord1 + k));
        p3(k + 1) = static_cast<float>(P(a, rigid_slot::X0 + k));
        for (int m = 0; m < 3; ++m) c(k + 1, m + 1) = static_cast<float>(F[k][m]);
    }
    // The error flag is shared state: one left by an earlier calculation would be taken for a
    // failure of this frame.
    quarnel::Clear_Geometry_Error();
    float phi = 0, theta = 0, chi = 0;
    quarnel::Calc_Frame_Angles(p1, p2, p3, c, phi, theta, chi, &f);
    if (quarnel::Geometry_Error) {
        Write_Message(" => Atom " + std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(a))) +
                      ": its position, P9-P11 and X0-Z0 must be three points not on one line");
        Write_Atom_Record_Place(a);
        Show_Stop_Warning(" The frame of a group given by positions cannot be formed", 1);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) frame[i][j] = f(i + 1, j + 1);
    Atom_Arrays.xl(a, rigid_slot::Theta) = theta;
    Atom_Arrays.xl(a, rigid_slot::Phi) = phi;
    Atom_Arrays.xl(a, rigid_slot::Chi) = chi;
    // Only the slot changes. The group's Option was decoded earlier and stays 3 or -3 for this
    // pass, so the caller still converts every member's position.
    float& p6 = Atom_Arrays.xl(a, rigid_slot::P6);
    p6 = p6 >= 0 ? 1.0f : -1.0f;
}

// The inverse of Local_Vector followed by the group's rotation. It must run after
// Setup_Position_Frame, because P9-P11 of the first atom hold a point of the frame until they are
// overwritten here.
void Position_Internal_Coordinates(int a, const double origin[3], const double F[3][3],
                                   const double frame[3][3]) {
    double dx[3], d[3], v[3];
    for (int k = 0; k < 3; ++k) dx[k] = P(a, atom_slot::X + k) - origin[k];
    Cart_Of(F, dx, d);
    // The frame's columns are orthonormal, so its transpose undoes the rotation; an offset along
    // the frame's z axis gives (0, 0, length).
    for (int k = 0; k < 3; ++k) v[k] = frame[0][k] * d[0] + frame[1][k] * d[1] + frame[2][k] * d[2];
    double c[3];
    const int kind = Atom_Arrays.Mag(a);
    if (kind == 1) {
        for (int k = 0; k < 3; ++k) c[k] = v[k];
    } else if (kind == 2) {
        // Cylindrical: v = (0, 2, 1) becomes (2, pi/2, 1). An atom on the axis gets angle 0.
        c[0] = std::hypot(v[0], v[1]);
        c[1] = c[0] > 0 ? std::atan2(v[1], v[0]) : 0.0;
        c[2] = v[2];
    } else {
        quarnel::Cart_To_Spheric_Coord(quarnel::DVec3{v[0], v[1], v[2]}, c[0], c[1], c[2]);
    }
    for (int k = 0; k < 3; ++k) Atom_Arrays.xl(a, rigid_slot::Coord1 + k) = static_cast<float>(c[k]);
}

void Hand_Over_Satellite_Gradients(int offset, int Nat, int first_group, int last_group,
                                   const double M[3][3], const double F[3][3],
                                   const std::function<std::array<double, 3>(int)>& own,
                                   const std::function<const double*(int)>& local,
                                   std::vector<std::array<double, 3>>& extra, double (*d_angle)[3]) {
    // Each satellite hands its gradient on before the groups that place it: in decreasing group
    // order, unless a satellite takes its direction from a later group, when the order follows
    // the references (those groups after every satellite that refers to them).
    static std::vector<int> order;
    order.clear();
    bool later = false;
    for (int gn = last_group; gn > first_group; --gn) {
        order.push_back(gn);
        later = later || Group_Of_Number(gn).Ref2_Later;
    }
    if (later) {
        std::vector<int> seen(last_group + 1, 0), placed;
        // A group is placed after its references, and the reversal then puts it before them. If
        // satellite 2 refers to groups 1 and 3, the visits give 3, 1, 2 and the order 2, 1, 3.
        // Free atoms have group 0 and end the visit at once.
        const std::function<void(int)> visit = [&](int gn) {
            if (gn <= first_group || gn > last_group || seen[gn]) return;
            seen[gn] = 1;
            const Rigid_Group& g = Group_Of_Number(gn);
            if (std::abs(g.Option) == 2)
                for (int r : {g.Ref_Atom1, g.Ref_Atom2})
                    if (r > 0) visit(Atom_Rigid_Group(r));
            placed.push_back(gn);
        };
        for (int gn = last_group; gn > first_group; --gn) visit(gn);
        order.assign(placed.rbegin(), placed.rend());
    }
    for (const int gn : order) {
        const Rigid_Group& g = Group_Of_Number(gn);
        if (std::abs(g.Option) != 2) continue;
        double sum[3] = {}, ang[2] = {};
        for (int j = 1; j <= Nat; ++j) {
            const int a = offset + j;
            if (Atom_Rigid_Group(a) != gn) continue;
            const std::array<double, 3> o = own(j);
            double gx[3], c[3];
            // What other satellites handed to this atom is included, so a group must come after
            // every satellite hung on it or that share would be lost.
            for (int k = 0; k < 3; ++k) gx[k] = o[k] + extra[j - 1][k], sum[k] += gx[k];
            // Positions are origin + M w, so the transpose of M turns the fractional gradient into
            // the Cartesian one. CHI is left to Add_Group_Derivatives.
            for (int k = 0; k < 3; ++k) c[k] = M[0][k] * gx[0] + M[1][k] * gx[1] + M[2][k] * gx[2];
            const double* l = local(a);
            const double (*dR[2])[3] = {g.dRot_dTheta, g.dRot_dPhi};
            for (int t = 0; t < 2; ++t)
                for (int i = 0; i < 3; ++i)
                    ang[t] += c[i] * (dR[t][i][0] * l[0] + dR[t][i][1] * l[1] + dR[t][i][2] * l[2]);
        }
        // Reference atoms are numbered over all phases, extra by phase atom from 0: with offset
        // 10, atom 12 gives j1 = 2 and entry 1.
        const int j1 = g.Ref_Atom1 - offset;
        for (int k = 0; k < 3; ++k) extra[j1 - 1][k] += sum[k];
        // The satellite's two angles are copies of the main group's, so the gradient passes on
        // with factor one.
        if (g.Ref_Atom2 == 0) {
            d_angle[g.Ref_Group][0] += ang[0];
            d_angle[g.Ref_Group][1] += ang[1];
            continue;
        }
        // theta = atan2(rho, d3), phi = atan2(d2, d1) of the bond d = F (x1 - x2).
        double dx[3], d[3];
        for (int k = 0; k < 3; ++k) dx[k] = g.Ref_Pos1[k] - g.Ref_Pos2[k];
        Cart_Of(F, dx, d);
        const double rho2 = d[0] * d[0] + d[1] * d[1], rho = std::sqrt(rho2), r2 = rho2 + d[2] * d[2];
        // A bond along z has no defined phi and would divide by zero; only the origin's share,
        // already added, is handed on.
        if (rho < 1e-9 || r2 < 1e-18) continue;
        // For d = (3, 0, 4), rho is 3 and r2 is 25, so dtheta = (0.16, 0, -0.12) and dphi = (0,
        // 1/3, 0).
        const double dtheta[3] = {d[0] * d[2] / (r2 * rho), d[1] * d[2] / (r2 * rho), -rho / r2};
        const double dphi[3] = {-d[1] / rho2, d[0] / rho2, 0.0};
        double gd[3];
        for (int k = 0; k < 3; ++k) gd[k] = ang[0] * dtheta[k] + ang[1] * dphi[k];
        const int j2 = g.Ref_Atom2 - offset;
        for (int k = 0; k < 3; ++k) {
            // The transpose of F brings the gradient back to fractional coordinates. The opposite
            // signs follow from x1 - x2: moving both atoms together does not turn the bond.
            const double gf = F[0][k] * gd[0] + F[1][k] * gd[1] + F[2][k] * gd[2];
            extra[j1 - 1][k] += gf;
            extra[j2 - 1][k] -= gf;
        }
    }
}

}  // namespace engine
