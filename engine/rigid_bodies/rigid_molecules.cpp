/*
 * Places the rigid groups that are molecules given by a Z-matrix, and supplies the derivatives by
 * their internal coordinates. For each such group of a phase, Apply_Molecules gathers a record
 * from the atoms' parameters, turns distances, angles and torsions into Cartesian positions, hands
 * these to the group placement, and differentiates the placement into a table held in `molecules`.
 * Add_Molecule_Internal_Derivatives reads that table, so it has to come after Apply_Molecules for
 * the same phase. Going the other way, Cartesian_to_Zmatrix takes its reference atoms from
 * Connectivity where none are set, and moves the centre and rotation along with the new frame so
 * that the molecule stays in place.
 */
#include "engine/rigid_bodies/rigid_molecules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/rigid_bodies/rigid_listing.h"
#include "engine/storage/data_model.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_orientation.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace {

// Degrees in a radian. The molecule records hold angles in degrees, the atoms' parameters hold
// them in radians, and this factor stands wherever one becomes the other.
constexpr double Deg = 57.29577951308232;
constexpr int Listing = 7;
using P3 = std::array<double, 3>;

P3 Sub(const P3& a, const P3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
P3 Cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const P3& a, const P3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Norm(const P3& a) {
    return std::sqrt(Dot(a, a));
}

// The Cartesian positions of a Z-matrix (distance, angle, torsion in degrees) in its frame; the
// references of atoms 1-3 are rewritten as the placement uses them.
bool Place(const std::vector<P3>& z, std::vector<std::array<int, 3>>& conn, std::vector<P3>& x,
           const std::vector<std::string>& labels, std::string* why, int* atom = nullptr) {
    // conn and labels are indexed up to this count without a test, so the caller must give them at
    // least as many entries as z.
    const int n = static_cast<int>(z.size());
    int at = 0;
    // Gives the reason and the atom reached, counted from 0, to a caller that asked for them.
    // Before the loop over the later atoms the atom given is 0.
    const auto fail = [&](const std::string& text) {
        if (why != nullptr) *why = text;
        if (atom != nullptr) *atom = at;
        return false;
    };
    if (n < 3) return fail("a molecule needs at least three atoms");
    x.assign(n, P3{0, 0, 0});
    conn[0] = {0, 0, 0};
    // Atom 1 is the origin and atom 2 lies on the x axis, so of its three values only the distance
    // is used.
    x[1] = {z[1][0], 0, 0};
    conn[1] = {1, 0, 0};
    const double d3 = z[2][0], c3 = std::cos(z[2][1] / Deg), s3 = std::sin(z[2][1] / Deg);
    // Atom 3 lies in the xy plane. Measured from atom 1 its angle opens from +x; measured from
    // atom 2 it opens from the direction back to atom 1, hence the minus sign. With atom 2 at 1.5,
    // a distance of 1.5 and an angle of 120 degrees, x is 1.5 + 0.75 = 2.25 and y about 1.299. A
    // first reference other than 1 is taken as 2.
    if (conn[2][0] == 1) {
        x[2] = {d3 * c3, d3 * s3, 0};
        conn[2] = {1, 2, 0};
    } else {
        x[2] = {x[1][0] - d3 * c3, d3 * s3, 0};
        conn[2] = {2, 1, 0};
    }
    for (int i = 3; i < n; ++i) {
        at = i;
        const auto [n1, n2, n3] = conn[i];
        const std::string who = "atom " + labels[i];
        // References count from 1 while i counts from 0, so i is also the number of the last atom
        // already placed, and a reference equal to i is allowed.
        if (n1 < 1 || n2 < 1 || n3 < 1 || n1 > i || n2 > i || n3 > i)
            return fail(who + " must refer to three atoms placed before it");
        if (n1 == n2 || n2 == n3 || n1 == n3) return fail(who + " refers to one atom twice");
        const P3 &A = x[n1 - 1], &B = x[n2 - 1], &D = x[n3 - 1];
        // A right-handed frame at the first reference: e1 points to the second, e3 is normal to
        // the plane of the three, and e2 lies in that plane on the side of the third.
        P3 e1 = Sub(B, A);
        const double l1 = Norm(e1);
        P3 e3 = Cross(e1, Sub(D, B));
        const double l3 = Norm(e3);
        // The cross product's length is the product of the two lengths and the sine of the angle
        // between them, so the test asks for a sine of at least about 1e-6 at any scale. The inner
        // floor keeps the limit above zero when the second and third references coincide.
        if (l1 < 1e-6 || l3 < 1e-6 * l1 * std::max(Norm(Sub(D, B)), 1e-6))
            return fail(who + ": its reference atoms coincide or lie on one line");
        for (int k = 0; k < 3; ++k) e1[k] /= l1, e3[k] /= l3;
        const P3 e2 = Cross(e3, e1);
        const double d = z[i][0], c = std::cos(z[i][1] / Deg), s = std::sin(z[i][1] / Deg);
        const double u = std::cos(z[i][2] / Deg), v = std::sin(z[i][2] / Deg);
        // A torsion of 0 puts the atom on the same side as the third reference, 180 on the
        // opposite side. With distance 1, angle 90 and torsion 0 the atom stands at A + e2.
        for (int k = 0; k < 3; ++k) x[i][k] = A[k] + d * (c * e1[k] + s * u * e2[k] + s * v * e3[k]);
    }
    return true;
}

// A value of the molecule listings in fw.d, or whole where its field cannot hold it (a centre, an
// angle or a distance as the job gives it, of any size): no column of asterisks.
std::string Fixed(double v, int w, int d) {
    // Builds the edit descriptor from its two numbers, so 11 and 5 give "(f11.5)". The value is
    // narrowed to float first, so only about seven digits mean anything.
    return Listing_Text("(f" + std::to_string(w) + "." + std::to_string(d) + ")",
                        static_cast<float>(v));
}

void Line(int unit, const std::string& text) {
    Write_Listing(unit, "(a)", text);
}

// What the molecules of the run keep between the cycles: the records in Z-matrix form, and per
// molecule its group, and the changes of every atom's local vector by every internal coordinate
// (jacobian[(i * 3 + k) * n + b]: atom b by coordinate k of atom i).
struct Molecule_Slot {
    Engine_Molecule_Record record;
    // The number of the group in the slot; 0 marks a slot not in use, which the derivatives pass
    // over.
    int group = 0;
    // Holds 3 n^2 vectors in the molecule's own frame, so 300 of them for ten atoms. The angles
    // count in radians.
    std::vector<P3> jacobian;
};
// One slot per molecule, numbered from 1 through all phases. The vector is never resized, so
// references to its records stay valid.
std::vector<Molecule_Slot> molecules(Max_Rigid_Groups + 1);

}  // namespace

// Replaces the atom lists with blank ones of n entries and leaves the name, centre, orientation
// and tensors as they were. Setup_Engine_Molecule resets those too.
void Allocate_Engine_Molecule(Engine_Molecule_Record& mol, int n) {
    mol.Atom_Labels.clear(), mol.Atom_Species.clear(), mol.Atom_Coords.clear();
    mol.Atom_Biso.clear(), mol.Atom_Occ.clear(), mol.Atom_Conn.clear();
    if (n <= 0) return;
    mol.Atom_Count = n;
    mol.Atom_Labels.assign(n, std::string());
    mol.Atom_Species.assign(n, std::string());
    mol.Atom_Coords.assign(n, P3{0, 0, 0});
    mol.Atom_Biso.assign(n, 0.0);
    mol.Atom_Occ.assign(n, 0.0);
    mol.Atom_Conn.assign(n, {0, 0, 0});
}

void Setup_Engine_Molecule(Engine_Molecule_Record& mol, int n) {
    mol = Engine_Molecule_Record{};
    Allocate_Engine_Molecule(mol, n);
}

bool Engine_Zmatrix_to_Cartesian(Engine_Molecule_Record& mol, std::string* why, int* atom) {
    // The work is done on copies, so a Z-matrix that cannot be placed leaves the record as it was,
    // still in its old form.
    std::vector<std::array<int, 3>> conn = mol.Atom_Conn;
    std::vector<P3> x;
    if (atom != nullptr) *atom = 0;
    // The length is tested before Place, which indexes the references unchecked. A list that is
    // too short gives false without setting a reason.
    if (static_cast<int>(conn.size()) < mol.Atom_Count ||
        !Place(mol.Atom_Coords, conn, x, mol.Atom_Labels, why, atom))
        return false;
    mol.Atom_Coords = x;
    mol.Atom_Conn = conn;
    mol.Coordinate_Type = 'C';
    return true;
}

// Rotates each position by the Euler matrix, takes it to fractional axes and adds the centre. The
// record must be Cartesian in its own frame; the type is not checked, so a second call would
// transform the positions again.
void Engine_Cartesian_to_Fractional(Engine_Molecule_Record& mol, const quarnel::Cell_Type& cell) {
    for (P3& c : mol.Atom_Coords) {
        P3 r, f;
        for (int i = 0; i < 3; ++i) r[i] = Dot({mol.Euler_Matrix[i][0], mol.Euler_Matrix[i][1], mol.Euler_Matrix[i][2]}, c);
        for (int i = 0; i < 3; ++i) {
            f[i] = mol.Centre[i];
            for (int k = 0; k < 3; ++k) f[i] += cell.Orth_Cr_cel(i + 1, k + 1) * r[k];
        }
        c = f;
    }
    mol.Coordinate_Type = 'F';
    mol.Orientation_Set = true;
}

// Prints the record in whatever form it is in, which is how Apply_Molecules can show one molecule
// as Z-matrix, Cartesian and fractional in turn.
void List_Engine_Molecule(const Engine_Molecule_Record& mol, int unit) {
    const std::string name(quarnel::Trimmed(mol.Name));
    const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(mol.Coordinate_Type)));
    Line(unit, "");
    Line(unit, "");
    Line(unit, " =>  MOLECULE of name :  " + name);
    const char* kinds[] = {"CARTESIAN COORDINATES", "FRACTIONAL COORDINATES", "SPHERICAL COORDINATES",
                           "Z-MATRIX", "UNKNOWN "};
    // One index picks both the name of the description and the column headings below, so the two
    // arrays must keep the same order. An unknown letter takes the last entry of each.
    const int kind = t == 'C' ? 0 : t == 'F' ? 1 : t == 'S' ? 2 : t == 'Z' ? 3 : 4;
    Line(unit, std::string("            Type of Molecular description: ") + kinds[kind]);
    Line(unit, "                          Number of atoms: " +
                   Listing_Text("(i3)", mol.Atom_Count));
    std::string s = "         Fractional coordinates of centre: ";
    for (double c : mol.Centre) Append_Field(s, Fixed(c, 11, 5));
    Line(unit, s);
    s = "   Orientation POLAR angles (PHI,THE,CHI): ";
    for (double c : mol.Orientation) Append_Field(s, Fixed(c, 11, 5));
    s += " (radians:";
    // The same three angles once more, turned from degrees into radians.
    for (double c : mol.Orientation) Append_Field(s, Fixed(c * 0.017453292519943295, 9, 5));
    Line(unit, s + ")");
    // Each tensor is asked for by its letter at its own position: T first, L second, S third. The
    // "ISO" set by Fill_Molecule_Record matches none of them, since its S stands second, so no
    // tensor is printed.
    const std::string& tt = mol.Tensor_Types;
    if (tt.size() > 0 && tt[0] == 'T') {
        s = "       T-tensor (T11,T22,T33,T12,T13,T23): ";
        for (double c : mol.T_Tensor) Append_Field(s, Fixed(c, 11, 5));
        Line(unit, s);
    }
    if (tt.size() > 1 && tt[1] == 'L') {
        s = "       L-tensor (L11,L22,L33,L12,L13,L23): ";
        for (double c : mol.L_Tensor) Append_Field(s, Fixed(c, 11, 5));
        Line(unit, s);
    }
    if (tt.size() > 2 && tt[2] == 'S') {
        const char* heads[] = {"       S-tensor             (S11,S12,S13): ",
                               "     + Refinement codes     (S21,S22,S23): ",
                               "                            (S31,S32,S33): "};
        for (int i = 0; i < 3; ++i) {
            s = heads[i];
            for (int k = 0; k < 3; ++k) Append_Field(s, Fixed(mol.S_Tensor[i][k], 11, 5));
            Line(unit, s);
        }
    }
    const char* headers[] = {
        "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
        "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ",
        "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ",
        "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ",
        "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ "};
    const std::string indent(28, ' ');
    Line(unit, indent + headers[kind]);
    const auto padded = [](const std::string& v, std::size_t w) {
        std::string r = v.substr(0, std::min(v.size(), w));
        return r + std::string(w - r.size(), ' ');
    };
    for (int j = 0; j < mol.Atom_Count; ++j) {
        s = indent + padded(mol.Atom_Labels[j], 6) + "  " + padded(mol.Atom_Species[j], 4);
        for (double c : mol.Atom_Coords[j]) Append_Field(s, Fixed(c, 12, 5));
        for (int c : mol.Atom_Conn[j]) Append_Field(s, Listing_Text("(i4)", c));
        Append_Field(s, Fixed(mol.Atom_Biso[j], 12, 5));
        Append_Field(s, Fixed(mol.Atom_Occ[j], 12, 5));
        Line(unit, s);
    }
    // Only Cartesian and fractional coordinates can be averaged; a mean of distances and angles
    // would not be a position.
    if (kind <= 1) {
        double g[3] = {};
        for (int j = 0; j < mol.Atom_Count; ++j) {
            if (quarnel::Trimmed(mol.Atom_Species[j]) == "ZE") continue;
            for (int k = 0; k < 3; ++k) g[k] += mol.Atom_Coords[j][k];
        }
        Line(unit, "");
        Line(unit, "");
        s = "  => Geometrical centre of molecule ( " + name + " ):";
        for (double c : g)
            Append_Field(s, Fixed(mol.Atom_Count > 0 ? c / mol.Atom_Count : 0.0, 10, 5));
        Line(unit, s);
    }
    Line(unit, "");
    Line(unit, "  => Euler Matrix of molecule ( " + name + " ):");
    for (const auto& row : mol.Euler_Matrix) {
        s = indent;
        for (double c : row) Append_Field(s, Fixed(c, 10, 5));
        Line(unit, s);
    }
}

// Chooses for each atom the three earlier atoms that a Z-matrix would measure it from, following
// bonds where there are any. The coordinates must be Cartesian, since the bonds are found from
// plain distances between dmin and dmax.
void Connectivity(Engine_Molecule_Record& mol, float dmin, float dmax) {
    const int n = mol.Atom_Count;
    std::vector<double> dist(static_cast<std::size_t>(n) * n, 0.0);
    const auto d = [&](int p, int q) -> double& { return dist[(p - 1) * n + (q - 1)]; };
    const auto hydrogen = [&](int p) { return quarnel::Trimmed(mol.Atom_Labels[p - 1]) == "H"; };
    for (int p = 1; p <= n; ++p)
        for (int q = p + 1; q <= n; ++q) {
            const double r = Norm(Sub(mol.Atom_Coords[p - 1], mol.Atom_Coords[q - 1]));
            // Only bonds are stored, in both orders, so a zero in the table means "not bonded" and
            // no second table is needed. Two hydrogens are never bonded, however close they are.
            if (r >= dmin && r <= dmax && !(hydrogen(p) && hydrogen(q))) d(p, q) = d(q, p) = r;
        }
    const auto bonded = [&](int p, int q) { return p != q && d(p, q) > 0; };
    // The lowest atom below `below` bonded to `to` and not excluded.
    const auto lowest = [&](int below, int to, int not1, int not2) {
        for (int k = 1; k < below; ++k)
            if (bonded(k, to) && k != not1 && k != not2) return k;
        return 0;
    };
    if (n > 0) mol.Atom_Conn[0] = {0, 0, 0};
    for (int i = 2; i <= n; ++i) {
        int n1 = 0, n2 = 0, n3 = 0;
        // The first reference is the nearest earlier atom bonded to this one; at equal distance
        // the strict comparison keeps the lower number.
        for (int k = 1; k < i; ++k)
            if (bonded(k, i) && (n1 == 0 || d(k, i) < d(n1, i))) n1 = k;
        // An atom without a bond to an earlier one is measured from atom 1.
        if (n1 == 0) n1 = 1;
        if (i >= 3) {
            // The second reference is sought among the earlier neighbours of the first, then among
            // the atom's own other neighbours, and at last is atom 1 or 2, whichever is not the
            // first. In a chain 1-2-3-4 atom 4 gets 3, 2, 1, so its torsion runs along the chain.
            n2 = lowest(n1, n1, 0, 0);
            if (n2 == 0) n2 = lowest(i, i, n1, 0);
            if (n2 == 0) n2 = n1 == 1 ? 2 : 1;
        }
        if (i >= 4) {
            n3 = lowest(n2, n2, n1, 0);
            if (n3 == 0) n3 = lowest(n1, n1, n2, 0);
            if (n3 == 0) n3 = lowest(i, i, n1, n2);
            // From the fourth atom on there are at least three earlier ones, so this finds one
            // distinct from the first two references. It does not test whether the three lie on a
            // line.
            for (int k = 1; k < i && n3 == 0; ++k)
                if (k != n1 && k != n2) n3 = k;
        }
        mol.Atom_Conn[i - 1] = {n1, n2, n3};
    }
}

// Rewrites a Cartesian record as a Z-matrix without moving the molecule. On failure the reason is
// left in Engine_Molecule_Error_Text and the record keeps its old contents.
bool Cartesian_to_Zmatrix(Engine_Molecule_Record& mol, const quarnel::Cell_Type& cell, float dmin,
                          float dmax) {
    const auto fail = [](const std::string& text) {
        Engine_Molecule_Error = true;
        Engine_Molecule_Error_Text = "Error in Cartesian_to_Zmatrix: " + text;
        return false;
    };
    Engine_Molecule_Error = false;
    Engine_Molecule_Error_Text.clear();
    const int n = mol.Atom_Count;
    if (n < 3 || static_cast<int>(mol.Atom_Coords.size()) < n) return fail("a molecule needs at least three atoms");
    // All changes go to this copy, while the old positions and rotation are still read from mol
    // below.
    Engine_Molecule_Record w = mol;
    // References that are already set are kept, and dmin and dmax then have no effect.
    if (!w.Connectivity_Set) {
        Connectivity(w, dmin, dmax);
        w.Connectivity_Set = true;
    }
    const std::vector<P3>& p = mol.Atom_Coords;
    P3 e1 = Sub(p[1], p[0]);
    P3 e3 = Cross(e1, Sub(p[2], p[0]));
    const double l1 = Norm(e1), l3 = Norm(e3);
    // The first three atoms define the new frame, so they must span a plane; this is the test that
    // Place makes for its reference atoms.
    if (l1 < 1e-6 || l3 < 1e-6 * l1 * std::max(Norm(Sub(p[2], p[0])), 1e-6))
        return fail("the first three atoms coincide or lie on one line");
    for (int k = 0; k < 3; ++k) e1[k] /= l1, e3[k] /= l3;
    const P3 e2 = Cross(e3, e1);
    std::vector<P3> z(n);
    z[0] = {0, 0, 0};
    w.Atom_Conn[0] = {0, 0, 0};
    z[1] = {l1, 0, 0};
    w.Atom_Conn[1] = {1, 0, 0};
    const auto angle = [](const P3& u, const P3& v) {
        // Rounding can carry the cosine of parallel vectors just past 1, where acos would give
        // NaN.
        const double c = Dot(u, v) / (Norm(u) * Norm(v));
        return std::acos(std::clamp(c, -1.0, 1.0)) * Deg;
    };
    // Atom 3 is measured from atom 1 or atom 2, as Place expects, and its references are rewritten
    // to the matching pair.
    if (w.Atom_Conn[2][0] == 1) {
        z[2] = {Norm(Sub(p[2], p[0])), angle(Sub(p[2], p[0]), Sub(p[1], p[0])), 0};
        w.Atom_Conn[2] = {1, 2, 0};
    } else {
        z[2] = {Norm(Sub(p[2], p[1])), angle(Sub(p[2], p[1]), Sub(p[0], p[1])), 0};
        w.Atom_Conn[2] = {2, 1, 0};
    }
    for (int i = 3; i < n; ++i) {
        const auto [n1, n2, n3] = w.Atom_Conn[i];
        if (n1 < 1 || n2 < 1 || n3 < 1 || n1 > n || n2 > n || n3 > n)
            return fail("the connectivity is wrong for atom: " + mol.Atom_Labels[i]);
        const P3 &A = p[n1 - 1], &B = p[n2 - 1], &D = p[n3 - 1];
        const auto v = [](const P3& q) { return quarnel::Vec3{float(q[0]), float(q[1]), float(q[2])}; };
        double tau = quarnel::Calc_Dihedral_Angle(v(p[i]), v(A), v(B), v(D));
        // Torsions of -180 and 180 are the same, and rounding can give either for a flat molecule.
        // Values within 0.001 of -180 are set to 180, so -179.9995 is written as 180.
        if (std::fabs(tau + 180.0) < 0.001) tau = 180.0;
        z[i] = {Norm(Sub(p[i], A)), angle(Sub(p[i], A), Sub(B, A)), tau};
    }
    // The Z-matrix frame F (columns e1, e2, e3) in the old frame: the new orientation is E F, and
    // the new origin is where atom 1 stood.
    double EF[3][3];
    quarnel::Mat3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Element (i, j) of the old rotation times F; j chooses the axis vector that forms the
            // column.
            EF[i][j] = mol.Euler_Matrix[i][0] * (j == 0 ? e1[0] : j == 1 ? e2[0] : e3[0]) +
                       mol.Euler_Matrix[i][1] * (j == 0 ? e1[1] : j == 1 ? e2[1] : e3[1]) +
                       mol.Euler_Matrix[i][2] * (j == 0 ? e1[2] : j == 1 ? e2[2] : e3[2]);
            m(i + 1, j + 1) = static_cast<float>(EF[i][j]);
        }
    // The error flag is shared, so it is cleared first; otherwise an earlier failure would be
    // taken for one of this call.
    quarnel::Clear_Geometry_Error();
    float phi = 0, theta = 0, chi = 0;
    quarnel::Get_PhiTheChi(m, phi, theta, chi, "D");
    if (quarnel::Geometry_Error) return fail("the orientation of the molecule is not a rotation");
    P3 er;
    // Atom 1 becomes the origin of the new frame, so its old position, rotated and made
    // fractional, is the shift of the centre. If atom 1 already stood at the origin the centre
    // does not change.
    for (int i = 0; i < 3; ++i) er[i] = Dot({mol.Euler_Matrix[i][0], mol.Euler_Matrix[i][1], mol.Euler_Matrix[i][2]}, p[0]);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) w.Centre[i] += cell.Orth_Cr_cel(i + 1, k + 1) * er[k];
        for (int j = 0; j < 3; ++j) w.Euler_Matrix[i][j] = EF[i][j];
    }
    w.Orientation[0] = phi, w.Orientation[1] = theta, w.Orientation[2] = chi;
    w.Orientation_Set = true;
    w.Atom_Coords = z;
    w.Coordinate_Type = 'Z';
    // Reached only when every step has succeeded, so the caller sees either the whole new record
    // or the old one.
    mol = w;
    return true;
}

namespace {

// The record of molecule group gn (its n atoms from the group's first atom) in Z-matrix form,
// from the atoms' parameters and the group's origin and rotation.
void Fill_Molecule_Record(int gn, int n, Engine_Molecule_Record& m) {
    const Rigid_Group& g = Group_Of_Number(gn);
    const int t = g.First_Atom;
    // The lists are made anew only when the size differs; otherwise the slot's own are filled
    // again at each call.
    if (m.Atom_Count != n || static_cast<int>(m.Atom_Coords.size()) != n)
        Allocate_Engine_Molecule(m, n);
    // Set here as well, because for an n of zero the allocation returns before it sets the count.
    m.Atom_Count = n;
    m.Name = "RGB_" + g.Prefix;
    m.Connectivity_Set = true;
    m.Coordinate_Type = 'Z';
    m.Tensor_Types = "ISO";
    for (int i = 0; i < 3; ++i) m.Centre[i] = Atom_Arrays.xl(t, rigid_slot::X0 + i);
    // The record keeps the order phi, theta, chi that the listing names in its heading, and holds
    // them in degrees; the group holds radians.
    m.Orientation[0] = g.Phi * Deg, m.Orientation[1] = g.Theta * Deg,
    m.Orientation[2] = g.Chi * Deg;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.Euler_Matrix[i][j] = g.Rot[i][j];
    m.Orientation_Set = true;
    for (int j = 0; j < n; ++j) {
        const int a = t + j;
        m.Atom_Labels[j] = std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(a)));
        m.Atom_Species[j] = std::string(quarnel::Trimmed(Atom_Arrays.Atom_Type(a)));
        // The first coordinate is a distance and stays as it is; the other two are angles, so a
        // stored 1.9106 becomes about 109.47 degrees.
        m.Atom_Coords[j] = {Atom_Arrays.xl(a, rigid_slot::Coord1),
                            Atom_Arrays.xl(a, rigid_slot::Coord2) * Deg,
                            Atom_Arrays.xl(a, rigid_slot::Coord3) * Deg};
        m.Atom_Biso[j] = Atom_Arrays.xl(a, atom_slot::Biso);
        m.Atom_Occ[j] = Atom_Arrays.xl(a, atom_slot::Occ);
        for (int i = 0; i < 3; ++i)
            m.Atom_Conn[j][i] =
                static_cast<int>(std::lround(Atom_Arrays.xl(a, rigid_slot::P6 + i)));
    }
    // Atom 1 is measured from nothing, so whatever its slots hold is dropped.
    m.Atom_Conn[0] = {0, 0, 0};
}

}  // namespace

// Places the atoms from the present parameters without touching the slots or their derivatives. A
// Z-matrix that cannot be placed gives false before an atom is moved, and no message.
bool Place_Molecule_Group(int gn, int n) {
    Engine_Molecule_Record m;
    Fill_Molecule_Record(gn, n, m);
    if (!Engine_Zmatrix_to_Cartesian(m)) return false;
    const int t = Group_Of_Number(gn).First_Atom;
    for (int j = 0; j < n; ++j) Place_Group_Atom(t + j, m.Atom_Coords[j].data());
    return true;
}

void Apply_Molecules(int iph) {
    const auto& cell = Phase_Flags.Phase_Cell(iph);
    // The molecules are listed in the first cycle only, three times each: as given, in Cartesian
    // form and in fractional form.
    const bool listed = Run_Controls.Current_Cycle == 1 && !Rigid_Listing_Quiet();
    // The phase's molecules take their slots afresh: none is left over from an earlier run.
    for (Molecule_Slot& slot : molecules)
        if (slot.group >= 1 && slot.group <= Rigid_Group_Count() && Group_Of_Number(slot.group).Phase == iph)
            slot.group = 0;
    // Counts the molecules of all phases, so a slot's number does not depend on the phase being
    // set up: with two molecules in phase 1, the first of phase 2 has slot 3.
    int k = 0;
    for (int gn = 1; gn <= Rigid_Group_Count(); ++gn) {
        const Rigid_Group& g = Group_Of_Number(gn);
        if (std::abs(g.Option) != 4) continue;
        ++k;
        if (g.Phase != iph) continue;
        Molecule_Slot& slot = molecules[std::min(k, Max_Rigid_Groups)];
        slot.group = gn;
        const int t = g.First_Atom;
        // The atoms of a group stand together, so the count stops at the first atom of another
        // group. The limit is tested first, so the array is not read beyond the last atom.
        int n = 0;
        while (t + n <= NATS && Atom_Rigid_Group(t + n) == gn) ++n;
        Engine_Molecule_Record& m = slot.record;
        Fill_Molecule_Record(gn, n, m);
        // The slot's record stays in Z-matrix form, as the differences below start from it; only
        // this copy is converted.
        Engine_Molecule_Record w = m;
        if (listed) List_Engine_Molecule(w, Listing);
        std::string why;
        int atom = 0;
        if (!Engine_Zmatrix_to_Cartesian(w, &why, &atom)) {
            Write_Message(" => Molecule " + std::string(quarnel::Trimmed(m.Name)) + " of phase " +
                          std::to_string(iph) + ": " + why);
            // The failing atom is counted from 0 within the molecule. The inner maximum keeps the
            // upper bound from falling below the lower one when the group has no atoms.
            Write_Atom_Record_Place(t + std::clamp(atom, 0, std::max(n - 1, 0)));
            Show_Stop_Warning(" A molecule given by a Z-matrix cannot be placed", 1);
        }
        if (listed) List_Engine_Molecule(w, Listing);
        for (int j = 0; j < n; ++j) Place_Group_Atom(t + j, w.Atom_Coords[j].data());
        // The changes of the positions by each internal coordinate (radians for the angles):
        // central differences of the placement, which is smooth and cheap.
        slot.jacobian.assign(static_cast<std::size_t>(n) * 3 * n, P3{0, 0, 0});
        // Atom 1 is fixed at the origin and has no internal coordinates, so its entries stay zero.
        for (int i = 1; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                // The step is 1e-6 for a distance and 1e-6 radian, written in degrees, for an
                // angle. Dividing by 2e-6 below therefore gives changes per radian, which is the
                // unit of the stored parameters.
                const double step = c == 0 ? 1e-6 : 1e-6 * Deg;
                std::vector<P3> up = m.Atom_Coords, down = m.Atom_Coords, xu, xd;
                up[i][c] += step, down[i][c] -= step;
                // Place rewrites the references of the first three atoms, so each call gets its
                // own copy.
                auto cu = m.Atom_Conn, cd = m.Atom_Conn;
                // If either shifted Z-matrix cannot be placed, the entries for this coordinate
                // stay zero.
                if (!Place(up, cu, xu, m.Atom_Labels, nullptr) || !Place(down, cd, xd, m.Atom_Labels, nullptr))
                    continue;
                for (int b = 0; b < n; ++b)
                    for (int q = 0; q < 3; ++q)
                        slot.jacobian[(i * 3 + c) * n + b][q] = (xu[b][q] - xd[b][q]) / 2e-6;
            }
        // This last form serves the listing only; the atoms were placed from the Cartesian
        // positions above.
        Engine_Cartesian_to_Fractional(w, cell);
        if (listed) List_Engine_Molecule(w, Listing);
    }
}

// A number outside the table gives the slot at its nearer end. The reference stays valid, but the
// next Apply_Molecules for that phase may refill the record.
const Engine_Molecule_Record& Engine_Molecule(int k) {
    return molecules[std::clamp(k, 0, Max_Rigid_Groups)].record;
}

// Chain rule from the positions to the internal coordinates: grad gives an atom's three Cartesian
// derivatives, and add receives the sum for one parameter of one atom.
void Add_Molecule_Internal_Derivatives(int iph, const std::function<const double*(int)>& grad,
                                       const std::function<void(int, int, double)>& add) {
    for (const Molecule_Slot& slot : molecules) {
        if (slot.group < 1 || slot.group > Rigid_Group_Count()) continue;
        const Rigid_Group& g = Group_Of_Number(slot.group);
        if (g.Phase != iph || std::abs(g.Option) != 4) continue;
        const int n = slot.record.Atom_Count, t = g.First_Atom;
        // A table that does not fit the atom count is passed over, so nothing is read past its
        // end.
        if (static_cast<int>(slot.jacobian.size()) != n * 3 * n) continue;
        for (int i = 1; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                // An atom refers only to earlier ones, so changing atom i cannot move an atom
                // before it, and the sum may start at i. A bond near the start of a chain thus
                // gathers the derivatives of everything behind it.
                for (int b = i; b < n; ++b) {
                    const P3& dl = slot.jacobian[(i * 3 + c) * n + b];
                    const double* cg = grad(t + b);
                    // The table is in the molecule's own frame and the gradient is not, so each
                    // change is first turned by the group's rotation.
                    for (int q = 0; q < 3; ++q)
                        v += cg[q] * (g.Rot[q][0] * dl[0] + g.Rot[q][1] * dl[1] + g.Rot[q][2] * dl[2]);
                }
                add(t + i, rigid_slot::Coord1 + c, v);
            }
    }
}

}  // namespace engine
