/*
 * Lists what the set-up of a phase of rigid groups has to show, and turns the anisotropic factors
 * of free atoms into betas on the way. List_Rigid_Groups drives it: it walks the phase's atoms in
 * order, hands those outside a group to Free_Atom, and lets the atom numbered 1 of a listed group
 * bring out the group's header before the atom lines follow. The flag `quiet` makes that walk pass
 * over the groups while the conversion still runs, and `banner_shown` holds the banner to one per
 * run. Element masses and the derivatives of a group atom's offset are worked out here too,
 * without any output.
 */
#include "engine/rigid_bodies/rigid_listing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/storage/data_model.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

// Changed only by Quiet_Rigid_Listing, which puts back the value it found.
bool quiet = false;
// Set when the banner goes out and cleared by Reset_Rigid_Listing. A quiet set-up leaves it false,
// so the banner still comes with the first set-up that lists.
bool banner_shown = false;

double Param(int iat, int slot) {
    return Atom_Arrays.xl(iat, slot);
}

// Cuts or pads to exactly two characters ("A" becomes "A "), so that the text after a prefix keeps
// its column.
std::string Two(std::string_view prefix) {
    std::string p(prefix.substr(0, 2));
    p.resize(2, ' ');
    return p;
}

// One line on the screen, then the same on the listing.
void Both(const std::string& line) {
    Write_Message(line);
    Write_Listing(Rigid_Listing_Unit, "(a)", line);
}

// A blank line on the screen, an empty one on the listing.
void Blank_Both() {
    Write_Message("");
    Write_Listing(Rigid_Listing_Unit, "(a)", "");
}

// What rounds to zero at `decimals` is shown as zero, not as -0.000 (or -.0000 in a field of six).
float Shown(double v, int decimals) {
    // The limit is half a unit of the last decimal: with 4 decimals -0.00004 becomes 0, while
    // -0.00006 is kept and prints as -0.0001.
    return std::fabs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0f : static_cast<float>(v);
}

template <class... Args>
std::string Text(std::string_view format, const Args&... items) {
    return rt::Format_Text(format, items...);
}

// The eigen lines of one symmetric tensor (11, 22, 33, 12, 13, 23) times `scale`.
void Eigen_Lines(const double v[6], double scale, int unit, int second, bool last) {
    quarnel::Mat3 m;
    const int ij[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (int k = 0; k < 6; ++k) {
        // The matrix counts from 1 and needs both halves filled, as v holds only the six
        // independent elements: v[3] goes to (1,2) and (2,1).
        m(ij[k][0], ij[k][1]) = static_cast<float>(scale * v[k]);
        m(ij[k][1], ij[k][0]) = m(ij[k][0], ij[k][1]);
    }
    quarnel::Vec3 e;
    quarnel::Mat3 vec;
    quarnel::Jacobi_Diagonalize_3x3(m, e, vec);
    for (int k = 1; k <= 3; ++k) {
        // Eigenvector k is column k of vec, so its components are read down the rows beside
        // eigenvalue k.
        const std::string line = Text("(3x,f10.4,3x,'----',3(1x,f10.5))", Shown(e(k), 4), Shown(vec(1, k), 5),
                                      Shown(vec(2, k), 5), Shown(vec(3, k), 5));
        Write_Listing(unit, "(a)", line);
        if (last) Write_Listing(second, "(a)", line);
    }
}

// The atom's internal spherical coordinates r, theta, phi (radians) from slots 9-11 by its KIND.
void Atom_Spherical(int a, float sph[3]) {
    const float c[3] = {static_cast<float>(Param(a, rigid_slot::Coord1)),
                        static_cast<float>(Param(a, rigid_slot::Coord2)),
                        static_cast<float>(Param(a, rigid_slot::Coord3))};
    const int kind = Atom_Arrays.Mag(a);
    // KIND 1 holds Cartesian and KIND 2 cylindrical coordinates (rho, phi, z). Every other value
    // is taken as spherical already and passed on as stored.
    if (kind != 1 && kind != 2) {
        for (int k = 0; k < 3; ++k) sph[k] = c[k];
        return;
    }
    quarnel::Vec3 v{{c[0], c[1], c[2]}};
    // KIND 2 goes through Cartesian first: (2, pi/2, 1) becomes (0, 2, 1), whose r is the square
    // root of 5, about 2.236.
    if (kind == 2) v = quarnel::Vec3{{c[0] * std::cos(c[1]), c[0] * std::sin(c[1]), c[2]}};
    quarnel::Cart_To_Spheric_Coord(v, sph[0], sph[1], sph[2]);
}

// The fractional position of a group's centre: the origin plus its Cartesian offset.
void Centre_Fractional(int iph, const Rigid_Group& g, float c[3]) {
    for (int i = 0; i < 3; ++i) {
        double v = g.Origin[i];
        // The offset is Cartesian and the origin fractional, so the offset has to pass through the
        // matrix before the two can be added. The matrix counts from 1, the arrays from 0.
        for (int k = 0; k < 3; ++k) v += Phase_Flags.Phase_Orth_Cr(iph, i + 1, k + 1) * g.Mass_Centre[k];
        c[i] = static_cast<float>(v);
    }
}

// The last three numbers are r, theta and phi whatever the atom's KIND, with the angles in
// radians; they stand under D, Alpha and Rz in the heading that List_Rigid_Groups writes.
void Atom_Line(int a, int seq) {
    float sph[3];
    Atom_Spherical(a, sph);
    Both(Text("(1x,i2,3f6.3,4f8.3)", seq, static_cast<float>(Param(a, atom_slot::X)),
              static_cast<float>(Param(a, atom_slot::Y)),
              static_cast<float>(Param(a, atom_slot::Z)),
              static_cast<float>(Param(a, atom_slot::Biso)), sph[0], sph[1], sph[2]));
}

// T, L (square degrees) and S (degree angstroms) of a TLS group as three rows of matrices.
// An atom's label in its six columns, and its number within its group (0 for a free atom).
std::string Label6(int a) {
    std::string l(Atom_Arrays.Atom_Label(a));
    l.resize(6, ' ');
    return l;
}
// The number is read from the text of the label, not from the atom's place in the group, so
// relabelling an atom changes what is shown for it.
int Seq_Of(int a) {
    std::string prefix;
    int seq = 0;
    Split_Group_Label(std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(a))), prefix, seq);
    return seq;
}

// The distance in the phase cell between two fractional positions.
double Cell_Distance(int iph, const double p[3], const double q[3]) {
    // The difference is carried to Cartesian axes before squaring, as cell axes need be neither of
    // unit length nor at right angles. No lattice translation is tried: 0.95 and 0.05 along one
    // axis count as 0.9 of that axis apart, not 0.1.
    double d2 = 0;
    for (int i = 0; i < 3; ++i) {
        double c = 0;
        for (int k = 0; k < 3; ++k) c += Phase_Flags.Phase_Cr_Orth(iph, i + 1, k + 1) * (p[k] - q[k]);
        d2 += c * c;
    }
    return std::sqrt(d2);
}

// This only reports. The caller carries on, and has to keep the zero length out of its own
// divisions.
void Zero_Distance(int a, int b) {
    Both(" **** The distance (" + Label6(a) + ")-(" + Label6(b) + ") is zero ****");
}

// The header line of a listed satellite: its reference atoms (atom 1 twice without an atom 2)
// and its main group.
void Satellite_Header(const Rigid_Group& g, int gn) {
    const int second = g.Ref_Atom2 != 0 ? g.Ref_Atom2 : g.Ref_Atom1;
    Both(" ==> Satellite group " + Two(g.Prefix) + Text("(a,i2)", " Nr ", gn) + "  -> reference atoms : (" +
         Label6(g.Ref_Atom1) + "," + Label6(second) + ")" + Text("(a,i2)", " of group Nr ", g.Ref_Group));
}

// The line of a listed satellite's atom: its distance from reference atom 1 and, with a
// reference atom 2, the angle at atom 1 between the bond to atom 2 and the atom, in degrees.
void Satellite_Distance_Lines(int iph, const Rigid_Group& g, int a, int seq) {
    const double x[3] = {Param(a, atom_slot::X), Param(a, atom_slot::Y), Param(a, atom_slot::Z)};
    const float xs[3] = {static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])};
    const float b = static_cast<float>(Param(a, atom_slot::Biso));
    float sph[3];
    Atom_Spherical(a, sph);
    const int seq1 = Seq_Of(g.Ref_Atom1);
    // The reference positions come from the group's record, while the atom's own position is read
    // from its parameters; both are fractional.
    const double d1 = Cell_Distance(iph, g.Ref_Pos1, x);
    if (d1 < 1.0e-6) Zero_Distance(a, g.Ref_Atom1);
    double alpha = 0;
    if (g.Ref_Atom2 != 0) {
        // The side between the two reference atoms is the same for every atom of the satellite, so
        // a zero here is reported again on each atom's line.
        const double d12 = Cell_Distance(iph, g.Ref_Pos2, g.Ref_Pos1);
        if (d12 < 1.0e-6) {
            Both(" *** PB of distance in the main chain ***");
            Zero_Distance(g.Ref_Atom2, g.Ref_Atom1);
        }
        const double d2 = Cell_Distance(iph, g.Ref_Pos2, x);
        if (d2 < 1.0e-6) Zero_Distance(a, g.Ref_Atom2);
        // Law of cosines at reference atom 1: with d1 = d12 = 1 and d2 squared = 2 the quotient is
        // 0 and the angle 90 degrees. Both sides at atom 1 must be non-zero, or alpha stays 0. The
        // clamp holds a quotient such as 1.0000000002, which rounding can give for atoms on one
        // line, within the range of the arc cosine.
        if (d12 >= 1.0e-6 && d1 >= 1.0e-6)
            alpha = quarnel::Arccos_Deg(std::clamp((d1 * d1 + d12 * d12 - d2 * d2) / (2.0 * d12 * d1), -1.0, 1.0));
    }
    // A zero alpha means that there is no second reference, that a side was zero, or that the
    // angle really is zero. All three take the shorter line below, where blanks stand in for the
    // angle.
    if (std::fabs(alpha) > 1.0e-7) {
        Both(Text("(' ',i2,3f6.3,f8.3,' D(',i2,'-',i2,') :',f6.3,' (',i2,'-',i2,'-',i2,') :',f8.3,' RZ:',f6.3)",
                  seq, xs[0], xs[1], xs[2], b, seq, seq1, static_cast<float>(d1), seq, seq1,
                  Seq_Of(g.Ref_Atom2), static_cast<float>(alpha), sph[2]));
        return;
    }
    Both(Text("(1x,i2,3f6.3,f8.3,a,i2,a,i2,a,f6.3,a,f6.3)", seq, xs[0], xs[1], xs[2], b, " D(", seq, "-", seq1,
              ") :", static_cast<float>(d1), "                      RZ:", sph[2]));
}

// T and L are symmetric, so only their upper triangles are printed; S is not, and all nine of its
// elements appear. The listing gets its three rows from one format with line breaks in it, the
// screen gets one message per row.
void TLS_Block(int iph, const Rigid_Group& g) {
    float c[3];
    Centre_Fractional(iph, g, c);
    const double* T = g.T;
    const double* S = g.S;  // 11 22 33 12 13 23 21 31 32
    // The decimals given to Shown must match the fields of the formats below, two for L and four
    // for T and S, or a small negative value would again print as a signed zero.
    const auto l = [&](int k) { return Shown(g.L[k] * Square_Degrees, 2); };
    const auto t = [&](int k) { return Shown(T[k], 4); };
    const auto s = [&](int k) { return Shown(S[k] * Degrees, 4); };
    Write_Listing(Rigid_Listing_Unit, "(a,a,3f6.3)", " ==> TLS option: coord. ",
                  "of centre of mass:", c[0], c[1], c[2]);
    // The format takes the items strictly in order, row by row across the three matrices: 9 for
    // the first row, 7 for the second and 5 for the third, 21 in all. In the second row S gives
    // elements 6, 1 and 5, which are 21, 22 and 23.
    Write_Listing(
        Rigid_Listing_Unit,
        "('    |',3(f6.4,' '),'|    |', 3(f6.2,' '),'|    |',3(f6.4,' '),'|',/,"
        " ' T= |       ',2(f6.4,' '),'| L= |       ',2(f6.2,' '),'| S= |', 3(f6.4,' '),'|'/"
        " '    |              ',(f6.4,' '),'|    |              ',(f6.2,' '),'|    |',"
        " 3(f6.4,' '),'|')",
        t(0), t(3), t(4), l(0), l(3), l(4), s(0), s(3), s(4), t(1), t(5), l(1), l(5), s(6), s(1),
        s(5), t(2), l(2), s(7), s(8), s(2));
    Write_Message(Text("(a,a,3f7.3)", " ==> TLS option: coord.", " of centre of mass:", c[0], c[1], c[2]));
    Write_Message(Text("(1X,2X,'|',3(f6.4,1X),'|',1X,2X,'|', 3(f6.2,1X),'|',1X,2X,'|',3(f6.4,1X),'|')",
                       t(0), t(3), t(4), l(0), l(3), l(4), s(0), s(3), s(4)));
    Write_Message(Text("(1X,'T=|',7X,2(f6.4,1X),'|',1X,'L=|',7X,2(f6.2,1X),'|',1X,'S=|',3(f6.4,1X),'|')",
                       t(1), t(5), l(1), l(5), s(6), s(1), s(5)));
    Write_Message(Text("(1X,2X,'|',14X,(f6.4,1X),'|',1X,2X,'|',14X,(f6.2,1X),'|',1X,2X,'|', 3(f6.4,1X),'|')",
                       t(2), l(2), s(7), s(8), s(2)));
}

// A free atom: its line (P6 negative); Uij (P7 1) become betas 2 pi^2 M U M' once, which leaves
// P7 0 and the run's Dum 1; P8 negative lists the betas.
void Free_Atom(int a, const double M[3][3]) {
    constexpr int P6 = atom_slot::P6, P7 = atom_slot::P6 + 1, P8 = atom_slot::P6 + 2;
    if (Param(a, P6) < 0)
        Both(Text("(1x,a6,3f6.3,a,f6.3)", std::string(Atom_Arrays.Atom_Label(a)),
                  static_cast<float>(Param(a, atom_slot::X)),
                  static_cast<float>(Param(a, atom_slot::Y)),
                  static_cast<float>(Param(a, atom_slot::Z)),
                  "  Biso:", static_cast<float>(Param(a, atom_slot::Biso))));
    double sum = 0;
    for (int u = 0; u < 6; ++u) sum += std::fabs(Param(a, atom_slot::B11 + u));
    // An atom whose six factors are all practically zero has nothing to convert. It leaves here
    // with P7 and Dum untouched, and its P7 is not checked.
    if (sum < 1.0e-7) return;
    // P7 is stored as a real number, so it is rounded before it is compared with the two whole
    // values allowed.
    const int k = static_cast<int>(std::lround(Param(a, P7)));
    if (k != 0 && k != 1) {
        Write_Atom_Record_Place(a);
        Show_Stop_Warning("Error in converting atomic temperature factors", 1);
    }
    const bool listed = !quiet && Param(a, P8) < 0;
    if (k == 1) {
        Run_Controls.Dum = 1;
        double p[6];
        for (int u = 0; u < 6; ++u) p[u] = Param(a, atom_slot::B11 + u);
        // The six slots hold 11, 22, 33, 12, 13, 23, which is why p[3] stands beside p[0] in the
        // first row.
        const double U[3][3] = {{p[0], p[3], p[4]}, {p[3], p[1], p[5]}, {p[4], p[5], p[2]}};
        double X[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                X[i][j] = 0;
                // X = M U M', where M takes Cartesian components to fractional ones. For a cubic
                // cell of edge 5, M is 0.2 on the diagonal, so U11 = 0.01 gives X11 = 0.0004 and,
                // times 2 pi^2 (about 19.74), a beta11 of about 0.0079.
                for (int m = 0; m < 3; ++m)
                    for (int n = 0; n < 3; ++n) X[i][j] += M[i][m] * U[m][n] * M[j][n];
            }
        const double x6[6] = {X[0][0], X[1][1], X[2][2], X[0][1], X[0][2], X[1][2]};
        constexpr double Two_Pi_Sq = 2.0 * 3.141592653589793 * 3.141592653589793;
        for (int u = 0; u < 6; ++u)
            Atom_Arrays.xl(a, atom_slot::B11 + u) = static_cast<float>(Two_Pi_Sq * x6[u]);
        if (listed) Both("==> Converting Uij factors into Betaij factors");
    }
    if (listed) {
        std::string line = " Betaij: ";
        for (int u = 0; u < 6; ++u)
            line += Text("(f10.5)", Shown(Param(a, atom_slot::B11 + u), 5));
        Both(line);
    }
    // With P7 cleared a later set-up takes the six values as betas. Without this they would be
    // multiplied by the matrices once more at every call.
    Atom_Arrays.xl(a, P7) = 0.0f;
}

}  // namespace

void Lookup_Atomic_Mass(std::string& symbol, float& mass, int& error) {
    error = 0;
    // Lower-case letters move down by 32 ('a', 97, becomes 'A', 65). Codes above 'z' are moved as
    // well but land outside A to Z, so the letter test below still turns them away.
    for (char& c : symbol)
        if (static_cast<unsigned char>(c) > 96) c = static_cast<char>(c - 32);
    // Only the first two characters count, without blanks: "O " is looked up as "O", while "O2"
    // fails on its digit and never reaches the table.
    const std::string_view key = quarnel::Trimmed(std::string_view(symbol).substr(0, 2));
    bool letters = !key.empty();
    for (char c : key) letters = letters && c >= 'A' && c <= 'Z';
    // A mass that is not positive counts as not found, which lets an empty key or one with a
    // non-letter share the error path.
    const float m = letters ? Element_Mass(key) : 0.0f;
    if (m <= 0.0f) {
        error = 1;
        return;
    }
    mass = m;
}

// Uses the product rule on Rot v: the group's angles change Rot alone, the atom's coordinates
// change v alone. Rot and the three dRot matrices are taken as they stand in the group, so they
// must already belong to its present angles.
void Calc_Group_Atom_Derivatives(int g, int a, double D[18]) {
    const Rigid_Group& group = Group_Of_Number(g);
    float sph[3];
    Atom_Spherical(a, sph);
    const double r = sph[0], st = std::sin(sph[1]), ct = std::cos(sph[1]), sp = std::sin(sph[2]),
                 cp = std::cos(sph[2]);
    // The Cartesian offset in the group's own frame, rebuilt from the spherical form so that one
    // expression serves every KIND.
    const double v[3] = {r * st * cp, r * st * sp, r * ct};
    const double (*dR[3])[3] = {group.dRot_dTheta, group.dRot_dPhi, group.dRot_dChi};
    // Six derivatives lie together for each component, so the derivative of y (c = 1) by CHI (k =
    // 2) is D[8].
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            D[k + 6 * c] = dR[k][c][0] * v[0] + dR[k][c][1] * v[1] + dR[k][c][2] * v[2];
    // J[q][d]: the change of v_d by internal coordinate q.
    double J[3][3];
    const int kind = Atom_Arrays.Mag(a);
    if (kind == 1) {
        for (int q = 0; q < 3; ++q)
            for (int d = 0; d < 3; ++d) J[q][d] = q == d ? 1.0 : 0.0;
    } else if (kind == 2) {
        // Cylindrical coordinates are read again from the slots, since the spherical angles above
        // are not the ones the atom is described by. The row for phi carries rho, so it vanishes
        // on the axis.
        const double rho = Param(a, rigid_slot::Coord1), phi = Param(a, rigid_slot::Coord2);
        const double j[3][3] = {{std::cos(phi), std::sin(phi), 0},
                                {-rho * std::sin(phi), rho * std::cos(phi), 0},
                                {0, 0, 1}};
        std::copy(&j[0][0], &j[0][0] + 9, &J[0][0]);
    } else {
        // Rows are the changes by r, theta and phi. For r = 1, theta = pi/2, phi = 0 the theta row
        // is (0, 0, -1): a larger theta moves the atom down from the equator.
        const double j[3][3] = {{st * cp, st * sp, ct},
                                {r * ct * cp, r * ct * sp, -r * st},
                                {-r * st * sp, r * st * cp, 0}};
        std::copy(&j[0][0], &j[0][0] + 9, &J[0][0]);
    }
    // Each row of J is a change in the group's frame, and Rot turns it into the Cartesian frame of
    // the offset.
    for (int q = 0; q < 3; ++q)
        for (int c = 0; c < 3; ++c)
            D[3 + q + 6 * c] = group.Rot[c][0] * J[q][0] + group.Rot[c][1] * J[q][1] + group.Rot[c][2] * J[q][2];
}

bool Rigid_Listing_Quiet() {
    return quiet;
}

// The earlier value is remembered, so that objects can be nested: when an inner one ends, the
// outer one still keeps the listing quiet.
Quiet_Rigid_Listing::Quiet_Rigid_Listing() : before_(quiet) {
    quiet = true;
}
Quiet_Rigid_Listing::~Quiet_Rigid_Listing() {
    quiet = before_;
}

// Leaves `quiet` alone: a run started while a Quiet_Rigid_Listing lives stays quiet.
void Reset_Rigid_Listing() {
    banner_shown = false;
}

void Begin_Rigid_Listing() {
    if (quiet || banner_shown) return;
    banner_shown = true;
    const std::string title = "Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
    const std::string rule = "    " + std::string(72, '=');
    Write_Message("");
    Write_Message("        " + title);
    Write_Message("");
    Write_Message(rule);
    for (const std::string& line : {std::string(), "        " + title, std::string(), rule, std::string()})
        Write_Listing(Rigid_Listing_Unit, "(a)", line);
}

void List_TL_Eigen(std::string_view prefix, const double T[6], const double L[6], int group,
                   int listing_unit, int second_unit, int cycle, int last_cycle) {
    // Each line for the second unit hangs on this test, so in earlier cycles that unit gets
    // nothing from here.
    const bool last = cycle == last_cycle;
    const std::string name = Text("(i2)", group) + "(" + Two(prefix) + ")";
    const std::string header = "    Eigen Value ---->    Eigen vector(Orth. syst.)";
    const std::string t_title = " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no." + name;
    Write_Listing(listing_unit, "(a)", t_title);
    Write_Listing(listing_unit, "(a)", header);
    if (last) {
        for (const std::string& line :
             {std::string(), std::string(" => TL-tensors of RBG defined for the refined phase(s) below:"),
              std::string(), t_title, header})
            Write_Listing(second_unit, "(a)", line);
    }
    // Scaling a tensor scales its eigenvalues and leaves its eigenvectors as they are. The factor
    // of 100 makes room in a field of four decimals: 0.01234 shows as 1.2340.
    Eigen_Lines(T, 100.0, listing_unit, second_unit, last);
    const std::string l_title = " => Diagonalization of L-tensor(degrees**2) of RBG no." + name;
    Write_Listing(listing_unit, "(a)", l_title);
    Write_Listing(listing_unit, "(a)", header);
    if (last) {
        Write_Listing(second_unit, "(a)", l_title);
        Write_Listing(second_unit, "(a)", header);
    }
    Eigen_Lines(L, Square_Degrees, listing_unit, second_unit, last);
    if (last) Write_Listing(second_unit, "(a)", " ");
}

// The atoms of the phase are offset + 1 to offset + Nat.
void List_Rigid_Groups(int iph, int Nat, int offset) {
    double M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] = Phase_Flags.Phase_Orth_Cr(iph, i + 1, j + 1);
    // The conversion of the free atoms cannot be skipped with the listing, because it changes the
    // parameters themselves.
    if (quiet) {
        for (int i = 1; i <= Nat; ++i)
            if (Atom_Rigid_Group(offset + i) == 0) Free_Atom(offset + i, M);
        return;
    }
    // The groups of the phase, in atom order.
    int first = 0, last = -1;
    // The loops below run over every number from first to last without asking for the phase again,
    // so the groups of one phase must be numbered together. With no group in the phase, 0 and -1
    // leave those loops empty... Group 0 is then not reached, as 0 is already greater than -1.
    for (int g = 1; g <= Rigid_Group_Count(); ++g) {
        if (Group_Of_Number(g).Phase != iph) continue;
        if (first == 0) first = g;
        last = g;
    }
    bool any_listed = false;
    for (int g = first; g <= last; ++g) any_listed = any_listed || Group_Of_Number(g).Option < 0;
    if (any_listed) {
        Write_Message("");
        Write_Message(Text("(a,i2)", "==========> Phase ", iph));
        Write_Listing(Rigid_Listing_Unit, "(a)", "");
        Write_Listing(Rigid_Listing_Unit, "(a,i2)", " ==========> Phase ", iph);
    }
    for (int g = first; g <= last; ++g) {
        const Rigid_Group& group = Group_Of_Number(g);
        // The sign of the option is not asked for here: a group of option 3 gets its mass lines
        // even when it does not ask for a listing.
        if (std::abs(group.Option) != 3 || group.IPG != 1) continue;
        float c[3];
        Centre_Fractional(iph, group, c);
        Write_Listing(Rigid_Listing_Unit, "(a)", "");
        Write_Listing(Rigid_Listing_Unit, "(a,i2,a,f8.1,a)", " => Mass of RBG no.: ", g, " is ",
                      static_cast<float>(group.Mass), " atomic units");
        Write_Listing(Rigid_Listing_Unit, "(a,3f9.4)",
                      " => Fractional coordinates of the Center of Mass:", c[0], c[1], c[2]);
        Write_Listing(Rigid_Listing_Unit, "(a)", "");
    }
    for (int i = 1; i <= Nat; ++i) {
        const int a = offset + i;
        const int g = Atom_Rigid_Group(a);
        if (g == 0) {
            Free_Atom(a, M);
            continue;
        }
        const Rigid_Group& group = Group_Of_Number(g);
        std::string prefix;
        int seq = 0;
        Split_Group_Label(std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(a))), prefix, seq);
        const int opt = group.Option;
        const bool standard = opt == -1 || opt == -3 || opt == -5;
        // The header hangs on the number in the label, so a group without an atom numbered 1 gets
        // its atom lines but no header.
        if (seq == 1 && opt < 0) {
            if (standard) {
                Blank_Both();
                Both(" ==> Standard option : rigid-body group " + Two(group.Prefix) + Text("(a,i2)", " Nr ", g));
                if (opt == -3) Both(" ==> Generating spherical coordinates");
            }
            if (opt == -2) Satellite_Header(group, g);
            // Groups of option 4 are molecules, which Apply_Molecules lists in full.
            if (opt != -4)
                Both(Text("(a,a,a,3f6.3,a,f6.3,a,f6.3,a,f6.3)", " ", Two(group.Prefix), " :",
                          static_cast<float>(group.Origin[0]), static_cast<float>(group.Origin[1]),
                          static_cast<float>(group.Origin[2]), "    Theta :", static_cast<float>(group.Theta),
                          "  Phi :", static_cast<float>(group.Phi), "  Chi :", static_cast<float>(group.Chi)));
            if (opt == -5) {
                TLS_Block(iph, group);
                List_TL_Eigen(group.Prefix, group.T, group.L, g, Rigid_Listing_Unit, Rigid_Summary_Unit,
                              Run_Controls.Current_Cycle, Run_Controls.NCY);
            }
            if (standard) Both(" Nr   X     Y     Z     Biso      D     Alpha     Rz");
        }
        if (standard) Atom_Line(a, seq);
        if (opt == -2) Satellite_Distance_Lines(iph, group, a, seq);
    }
}

}  // namespace engine
