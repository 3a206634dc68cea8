// Coordinate conversions of molecules: Z-matrices, spherical and fractional coordinates, the
// reference frame, the connectivity, atom lists and formulas. Geometry is checked against
// distances, tetrahedron volumes and torsions computed here in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "molecule_test_support.h"
#include "molecules/molecule_atoms.h"
#include "molecules/molecule_frames.h"
#include "molecules/molecule_zmatrix.h"
#include "numerics/algebra3d.h"

namespace {

using namespace quarnel;
using namespace molecules_test;

// Torsion 1-2-3-4 in degrees by the IUPAC rule (clockwise seen along 2 -> 3 is positive).
double Iupac_Torsion(const P3& a, const P3& b, const P3& c, const P3& d) {
    // Both arguments of atan2 carry the same positive factor, the product of the two plane
    // normals' lengths, so no vector has to be normalised and the sign is kept. For a = (0,1,0), b
    // = (0,0,0), c = (1,0,0), d = (1,0,1): y = 1 and x = 0, which gives +90.
    const P3 b1 = Sub(b, a), b2 = Sub(c, b), b3 = Sub(d, c);
    const double y = std::sqrt(Dot(b2, b2)) * Dot(b1, Cross(b2, b3));
    const double x = Dot(Cross(b1, b2), Cross(b2, b3));
    return std::atan2(y, x) * 180 / std::numbers::pi;
}

// A random molecule: every atom 1.1 to 1.7 A from a random earlier one and at least 1.0 A
// from all others, so that the derived connectivity keeps the atom order.
std::vector<P3> Random_Molecule(std::mt19937& rng, int n) {
    // Works by rejection: a trial atom is placed at a random distance from a random earlier atom
    // and dropped if it comes too close to another one. Atoms are appended only on success, so the
    // loop runs until n have been accepted.
    std::uniform_real_distribution<double> u(-1, 1), len(1.1, 1.7);
    std::vector<P3> atoms = {{u(rng) * 3, u(rng) * 3, u(rng) * 3}};
    while (int(atoms.size()) < n) {
        // A reference into the vector. Its last use is in the clearance test, before push_back,
        // which may move the elements.
        const P3& from = atoms[std::uniform_int_distribution<int>(0, int(atoms.size()) - 1)(rng)];
        P3 d = {u(rng), u(rng), u(rng)};
        const double l = std::sqrt(Dot(d, d));
        // A very short vector is drawn again, because scaling divides by its length.
        if (l < 0.2) continue;
        const double s = len(rng) / l;
        const P3 p = {from[0] + d[0] * s, from[1] + d[1] * s, from[2] + d[2] * s};
        bool clear = true;
        // The parent atom is recognised by its address and excused from the clearance test; its
        // distance is set by len and is at least 1.1 A anyway.
        for (const P3& q : atoms) clear = clear && (Dist(p, q) > 1.0 || &q == &from);
        if (clear) atoms.push_back(p);
    }
    return atoms;
}

// Compares two molecules that may sit in different frames. Equal distances between all pairs fix
// the shape up to a mirror image, and the signs of the tetrahedron volumes then settle the
// handedness. A failed ASSERT leaves this helper but not the calling test.
void Expect_Same_Shape(const Molecule_Record& a, const Molecule_Record& b, double tol = 1e-4) {
    ASSERT_EQ(a.N_Atoms, b.N_Atoms);
    const int n = a.N_Atoms;
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(a.Atom_Label(i), b.Atom_Label(i));
        for (int j = i + 1; j <= n; ++j) {
            EXPECT_NEAR(Dist(Atom_Of(a, i), Atom_Of(a, j)), Dist(Atom_Of(b, i), Atom_Of(b, j)), tol)
                << i << "-" << j;
        }
    }
    // Goes through each set of four atoms once, in increasing order. With three atoms the loop
    // does not run, as there is no volume to compare.
    for (int i = 1; i + 3 <= n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            for (int k = j + 1; k <= n; ++k) {
                for (int l = k + 1; l <= n; ++l) {
                    const double va =
                        Volume(Atom_Of(a, i), Atom_Of(a, j), Atom_Of(a, k), Atom_Of(a, l));
                    const double vb =
                        Volume(Atom_Of(b, i), Atom_Of(b, j), Atom_Of(b, k), Atom_Of(b, l));
                    // Nearly flat tetrahedra are skipped, since rounding alone can turn the sign
                    // of a volume close to zero. A positive product means that both volumes have
                    // the same sign.
                    if (std::abs(va) > 0.05) {
                        EXPECT_GT(va * vb, 0) << i << j << k << l;
                    }
                }
            }
        }
    }
}

// Compares positions directly, so both molecules must be in the same frame. Use Expect_Same_Shape
// after a route that moves the molecule, such as the one through a Z-matrix.
void Expect_Coordinates(const Molecule_Record& a, const Molecule_Record& b, double tol = 1e-4) {
    ASSERT_EQ(a.N_Atoms, b.N_Atoms);
    for (int i = 1; i <= a.N_Atoms; ++i)
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(a.Atom_Coordinates(k, i), b.Atom_Coordinates(k, i), tol) << i << "," << k;
}

// Spherical or Z-matrix triples agree: distances within 1e-4 A, angles within 1e-3 degrees (2.6e-5
// A of arc at 1.5 A, the single-precision limit of an angle near 100 degrees), torsions modulo 360.
void Expect_Same_Triples(const Molecule_Record& a, const Molecule_Record& b) {
    ASSERT_EQ(a.N_Atoms, b.N_Atoms);
    for (int i = 1; i <= a.N_Atoms; ++i) {
        EXPECT_NEAR(a.Atom_Coordinates(1, i), b.Atom_Coordinates(1, i), 1e-4) << i;
        for (int k = 2; k <= 3; ++k) {
            // The remainder removes full turns: 179.9999 and -179.9999 differ by 359.9998, which
            // becomes -0.0002. The subtraction is done in double so that it adds no
            // single-precision error of its own.
            const double d = double(a.Atom_Coordinates(k, i)) - b.Atom_Coordinates(k, i);
            EXPECT_NEAR(std::remainder(d, 360.0), 0, 1e-3) << i << "," << k;
        }
        // The references must match exactly, because a distance, angle or torsion means something
        // only relative to the atoms it is measured from.
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(a.Atom_Conn(k, i), b.Atom_Conn(k, i));
    }
}

// No angle is 90 degrees and no two edges are equal, so an exchanged axis or a dropped cosine
// shows up in the results. Frac_Distance repeats these six numbers; change both together.
const Cell_Type& Oblique_Cell() {
    static const Cell_Type cell = Make_Cell(7, 9, 11, 80, 100, 115);
    return cell;
}

// Distance of two fractional points from the metric of the oblique cell's parameters.
double Frac_Distance(const P3& f1, const P3& f2) {
    const double a = 7, b = 9, c = 11, r = std::numbers::pi / 180;
    const double ca = std::cos(80 * r), cb = std::cos(100 * r), cg = std::cos(115 * r);
    // The metric tensor gives the squared length as d * g * d without any choice of Cartesian
    // axes. It thus checks the conversion independently of how that one orients the cell. A step
    // of 1 along the first axis gives the square root of 49, or 7 A.
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb},
                            {a * b * cg, b * b, b * c * ca},
                            {a * c * cb, b * c * ca, c * c}};
    const P3 d = Sub(f1, f2);
    double s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += d[i] * g[i][j] * d[j];
    return std::sqrt(s);
}

// Places a Cartesian molecule in a crystal by three Euler angles and a fractional centre. The
// angle type is "E", where the Base of the contract test uses "P", so both conventions are
// exercised.
Molecule_Record Placed(const std::vector<P3>& atoms) {
    Molecule_Record m = Make_Molecule("C", atoms);
    m.In_Crystal = true;
    m.Angle_Type = "E";
    m.Orientation = {{25, -40, 70}};
    m.Centre = {{0.3f, 0.6f, 0.15f}};
    m.Centre_Mult = {{1, 1, 0}};
    m.Thermal_Type = "T";
    m.T_Tensor(2) = 0.02f;
    return m;
}

TEST(MoleculeConversions, RandomMoleculesKeepTheirShape) {
    // A fixed seed repeats the same molecules on each run with one standard library. The
    // distributions may give other numbers elsewhere, so nothing below relies on particular
    // coordinates.
    std::mt19937 rng(20261228);
    for (int n = 3; n <= 20; ++n) {
        SCOPED_TRACE(n);
        const Molecule_Record cart = Placed(Random_Molecule(rng, n));
        Clear_Molecule_Error();
        // Cartesian -> Z-matrix -> Cartesian.
        Molecule_Record in = cart, z, back;
        // The random atom 1 lies away from the origin. Inside a crystal, Cartesian_to_Zmatrix
        // would then ask for a cell, so the molecule is taken out of it for this part.
        in.In_Crystal = false;
        Cartesian_to_Zmatrix(in, &z);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        // From atom 4 on each row has three references, and they must point to earlier atoms,
        // since the positions are rebuilt in order. Torsions are reported in the half-open range
        // from -180, excluded, to 180, included.
        for (int i = 4; i <= n; ++i) {
            for (int k = 1; k <= 3; ++k) EXPECT_LT(z.Atom_Conn(k, i), i);
            EXPECT_GT(z.Atom_Coordinates(3, i), -180.0f);
            EXPECT_LE(z.Atom_Coordinates(3, i), 180.0f);
        }
        Zmatrix_to_Cartesian(z, &back);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        Expect_Same_Shape(cart, back);
        // Rebuilding from a Z-matrix puts atom 1 at the origin, atom 2 on the x axis and atom 3 in
        // the half plane of positive y. That is why the result is compared with the input by shape
        // and not by coordinates.
        EXPECT_NEAR(back.Atom_Coordinates(2, 2), 0, 1e-6);
        EXPECT_GE(back.Atom_Coordinates(2, 3), 0);
        // Cartesian <-> spherical.
        Molecule_Record s, c2;
        Cartesian_to_Spherical(in, &s);
        Spherical_to_Cartesian(s, &c2);
        // Spherical coordinates keep the origin and axes of the Cartesian ones, so here the
        // positions themselves have to return.
        Expect_Coordinates(c2, in);
        // Cartesian <-> fractional of the placed molecule; distances by the cell metric.
        Molecule_Record placed = cart, f, c3;
        Cartesian_to_Fractional(placed, Oblique_Cell(), &f);
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j)
                EXPECT_NEAR(Frac_Distance(Atom_Of(f, i), Atom_Of(f, j)),
                            Dist(Atom_Of(cart, i), Atom_Of(cart, j)), 1e-4);
        Fractional_to_Cartesian(f, Oblique_Cell(), &c3);
        Expect_Coordinates(c3, cart);
        // Two-step conversions return their input.
        Molecule_Record t1, t2;
        // s and z were made from the molecule outside the crystal. They need its placement back
        // before they can become fractional, because Cartesian_to_Fractional refuses a molecule
        // without crystal information.
        for (Molecule_Record* p : {&s, &z}) {
            p->In_Crystal = true;
            p->Angle_Type = cart.Angle_Type;
            p->Orientation = cart.Orientation;
            p->Centre = cart.Centre;
        }
        Spherical_to_Fractional(s, Oblique_Cell(), &t1);
        Fractional_to_Spherical(t1, Oblique_Cell(), &t2);
        Expect_Same_Triples(t2, s);
        Molecule_Record zf, fz, zs, sz;
        Zmatrix_to_Fractional(z, Oblique_Cell(), &zf);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        Fractional_to_Zmatrix(zf, Oblique_Cell(), &fz);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        Expect_Same_Triples(fz, z);
        Zmatrix_to_Spherical(z, &zs);
        // No cell is passed although z is now in the crystal. None is needed, because a molecule
        // rebuilt from a Z-matrix has atom 1 at the origin.
        Spherical_to_ZMatrix(zs, &sz);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        Expect_Same_Triples(sz, z);
    }
}

TEST(MoleculeConversions, PlaceAndMeasureInvertEachOther) {
    std::mt19937 rng(7);
    // Bond angles stay at least one degree away from 0 and 180, where the new point would lie on
    // the line A-B and its torsion could not be measured.
    std::uniform_real_distribution<double> u(-2, 2), ang(1, 179), tor(-179.9, 180);
    for (int trial = 0; trial < 200; ++trial) {
        const P3 a = {u(rng), u(rng), u(rng)}, b = {u(rng), u(rng), u(rng)},
                 c = {u(rng), u(rng), u(rng)};
        // The length of the cross product is twice the area of the triangle a, b, c. Small values
        // mean coincident or nearly collinear points, which give no stable plane to measure a
        // torsion from, so the trial is skipped.
        if (Dist(a, b) < 0.5 ||
            std::sqrt(Dot(Cross(Sub(b, a), Sub(c, b)), Cross(Sub(b, a), Sub(c, b)))) < 0.5)
            continue;
        const Vec3 values = {{float(0.8 + trial * 0.01), float(ang(rng)), float(tor(rng))}};
        Vec3 p, back;
        // The roles go by position: p is placed at the distance from a, with the angle at a
        // towards b and the torsion about a-b relative to c. The measuring call further down takes
        // the points in the same order.
        Calc_Zmatrix_Position(values, p, V(a), V(b), V(c));
        const P3 pd = {p(1), p(2), p(3)};
        // Independent: distance to A, angle at A towards B, torsion p-A-B-C.
        EXPECT_NEAR(Dist(pd, a), values(1), 1e-4);
        const P3 u1 = Sub(pd, a), u2 = Sub(b, a);
        EXPECT_NEAR(
            std::acos(Dot(u1, u2) / std::sqrt(Dot(u1, u1) * Dot(u2, u2))) * 180 / std::numbers::pi,
            values(2), 2e-2);
        // The torsion convention is the opposite of the IUPAC sign.
        double t = -Iupac_Torsion(pd, a, b, c);
        // Brings t onto the same turn as the expected value before they are compared. With t =
        // -179.99 and 179.99 expected, the second test adds 360 and gives 180.01, a difference of
        // 0.02 instead of 359.98.
        if (t - values(3) > 180) t -= 360;
        if (values(3) - t > 180) t += 360;
        EXPECT_NEAR(t, values(3), 2e-2);
        Calc_Distance_Angle_Torsion(back, p, V(a), V(b), V(c));
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(back(k), values(k), k == 1 ? 1e-4 : 2e-2);
    }
    // The edge of the torsion range and the placement in the plane.
    Vec3 p, m;
    const Vec3 A{{0, 0, 0}}, B{{1, 0, 0}}, C{{1, 1, 0}};
    // Torsion 0 puts the point on the same side of A-B as C, at (0, 1, 0); torsion 180 puts it
    // opposite, at (0, -1, 0).
    Calc_Zmatrix_Position({{1, 90, 0}}, p, A, B, C);
    EXPECT_NEAR(p(2), 1, 1e-6);
    Calc_Zmatrix_Position({{1, 90, 180}}, p, A, B, C);
    EXPECT_NEAR(p(2), -1, 1e-6);
    Calc_Distance_Angle_Torsion(m, p, A, B, C);
    // An exact comparison: a half turn has to be reported as +180 and never as -180, which keeps
    // the range half-open.
    EXPECT_EQ(m(3), 180.0f);
    Calc_Zmatrix_Position({{1, 90, 270}}, p, A, B, C);
    Calc_Zmatrix_Position({{1, 90, 90}}, m, A, B, C);
    EXPECT_NEAR(p(3), m(3), 1e-6);
    EXPECT_NE(m(3), 0.0f);
}

TEST(MoleculeConversions, HandBuiltMolecules) {
    Clear_Molecule_Error();
    // Water: O-H 0.9572 A, H-O-H 104.52 degrees.
    Molecule_Record w = Make_Molecule("Z", {{0, 0, 0}, {0.9572, 0, 0}, {0.9572, 104.52, 0}},
                                      {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}});
    Molecule_Record wc, wz;
    Zmatrix_to_Cartesian(w, &wc);
    const double r = 104.52 * std::numbers::pi / 180;
    // Atom 3 is bonded to the oxygen at the origin, with the angle measured from the x axis, so
    // its position is (r cos, r sin), about (-0.240, 0.927). The H-H distance follows from the
    // isosceles triangle, about 1.514 A.
    EXPECT_NEAR(wc.Atom_Coordinates(1, 3), 0.9572 * std::cos(r), 1e-5);
    EXPECT_NEAR(wc.Atom_Coordinates(2, 3), 0.9572 * std::sin(r), 1e-5);
    EXPECT_NEAR(Dist(Atom_Of(wc, 2), Atom_Of(wc, 3)), 2 * 0.9572 * std::sin(r / 2), 1e-5);
    wc.Atom_Type(2) = wc.Atom_Type(3) = "H";
    // Forces Cartesian_to_Zmatrix to find the references from the distances instead of reusing the
    // ones the Z-matrix came with.
    wc.Connectivity_Set = false;
    Cartesian_to_Zmatrix(wc, &wz);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    EXPECT_EQ(wz.Atom_Conn(1, 3), 1);
    EXPECT_NEAR(wz.Atom_Coordinates(1, 3), 0.9572, 1e-5);
    EXPECT_NEAR(wz.Atom_Coordinates(2, 3), 104.52, 1e-3);

    // n-Butane carbon chain, C-C 1.54 A, C-C-C 112 degrees, anti and both gauche forms built
    // from the Z-matrix and read back; the IUPAC torsion is the negated value.
    for (double torsion : {180.0, 60.0, -60.0}) {
        Molecule_Record b =
            Make_Molecule("Z", {{0, 0, 0}, {1.54, 0, 0}, {1.54, 112, 0}, {1.54, 112, torsion}},
                          {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}});
        Molecule_Record bc, bz;
        Zmatrix_to_Cartesian(b, &bc);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        double iupac =
            Iupac_Torsion(Atom_Of(bc, 1), Atom_Of(bc, 2), Atom_Of(bc, 3), Atom_Of(bc, 4));
        // The anti form lies on the edge of the atan2 range, where rounding may give -180 instead
        // of +180; both are the same torsion.
        if (torsion == 180.0 && iupac < 0) iupac += 360;
        EXPECT_NEAR(iupac, torsion == 180.0 ? 180.0 : -torsion, 1e-3);
        // Two 1.54 A bonds at 112 degrees make an isosceles triangle with a base of 2 x 1.54 x sin
        // 56, about 2.553 A, whatever the torsion is.
        EXPECT_NEAR(Dist(Atom_Of(bc, 1), Atom_Of(bc, 3)),
                    2 * 1.54 * std::sin(56 * std::numbers::pi / 180), 1e-5);
        Cartesian_to_Zmatrix(bc, &bz);
        EXPECT_NEAR(bz.Atom_Coordinates(3, 4), torsion, 1e-3);
    }

    // A chiral centre (four different neighbours) keeps its handedness in every form.
    Molecule_Record chiral = Placed(
        {{0, 0, 0}, {1.09, 0, 0}, {-0.36, 1.03, 0}, {-0.36, -0.51, 0.89}, {-0.51, -0.72, -1.26}});
    chiral.Atom_Type(2) = "H";
    chiral.Atom_Type(3) = "F";
    chiral.Atom_Type(4) = "Cl";
    chiral.Atom_Type(5) = "Br";
    // The signed volume spanned by the four neighbours of the centre. Its sign is the handedness
    // the other forms are compared with; its size does not matter.
    const double v0 =
        Volume(Atom_Of(chiral, 2), Atom_Of(chiral, 3), Atom_Of(chiral, 4), Atom_Of(chiral, 5));
    // Brings a copy to Cartesian and compares the sign of the volume. After the first conversion
    // that applies, the letter is "C" and the remaining tests do not match. Rotations and shifts
    // between the frames leave the sign alone, while a mirror image turns it.
    const auto handed = [&](const Molecule_Record& m) {
        Molecule_Record c = m;
        if (c.Coordinates_Type == "Z") Zmatrix_to_Cartesian(c);
        if (c.Coordinates_Type == "S") Spherical_to_Cartesian(c);
        if (c.Coordinates_Type == "F") Fractional_to_Cartesian(c, Oblique_Cell());
        return Volume(Atom_Of(c, 2), Atom_Of(c, 3), Atom_Of(c, 4), Atom_Of(c, 5)) * v0 > 0;
    };
    Molecule_Record z, s, f, fz, zf;
    Cartesian_to_Zmatrix(chiral, &z, &Oblique_Cell());
    Cartesian_to_Spherical(chiral, &s);
    Cartesian_to_Fractional(chiral, Oblique_Cell(), &f);
    Fractional_to_Zmatrix(f, Oblique_Cell(), &fz);
    Zmatrix_to_Fractional(z, Oblique_Cell(), &zf);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    for (const Molecule_Record* m : {&z, &s, &f, &fz, &zf})
        EXPECT_TRUE(handed(*m)) << m->Coordinates_Type;
    // A mirror image is told apart.
    Molecule_Record mirror = chiral;
    // Negating z is a reflection: distances and angles stay the same and only the volume changes
    // sign. This shows that handed can fail.
    for (int i = 1; i <= 5; ++i) mirror.Atom_Coordinates(3, i) *= -1;
    EXPECT_FALSE(handed(mirror));
}

TEST(MoleculeConversions, PlacedMoleculeKeepsItsPlaceThroughTheZmatrix) {
    Clear_Molecule_Error();
    // Atom 1 off the origin, an oblique orientation: both routes give the same atoms.
    Molecule_Record m = Placed(
        {{0.4, -0.3, 0.2}, {1.9, -0.2, 0.1}, {2.4, 1.1, 0.5}, {3.9, 1.2, 0.2}, {4.5, 2.4, 0.9}});
    Molecule_Record direct, z, via_z;
    Cartesian_to_Fractional(m, Oblique_Cell(), &direct);
    Cartesian_to_Zmatrix(m, &z, &Oblique_Cell());
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    // The input used "E". The Z-matrix has its own frame, so the turn between the two frames has
    // to go into the orientation, and the angles are written anew in convention "P".
    EXPECT_EQ(z.Angle_Type, "P");
    Zmatrix_to_Fractional(z, Oblique_Cell(), &via_z);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    Expect_Coordinates(via_z, direct);
    Mat3 rebuilt;
    // The orientation is stored twice, as three angles and as a matrix. Both must describe the
    // same rotation, or the placement would depend on which of them a routine reads.
    Calc_Euler_Matrix(z.Angle_Type, z.Orientation(1), z.Orientation(2), z.Orientation(3), rebuilt);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rebuilt(i, j), z.Euler_Matrix(i, j), 1e-5);

    // E = I in a 10 A cube centred at 1/2: atom 1 at (1, 0, 0) A stays at (0.6, 0.5, 0.5).
    const Cell_Type cube = Make_Cell(10, 10, 10, 90, 90, 90);
    Molecule_Record e = Make_Molecule("C", {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // With Euler_Matrix_Set the given matrix counts, so no angles have to be supplied.
    e.In_Crystal = e.Euler_Matrix_Set = true;
    e.Euler_Matrix = Mat3::identity();
    e.Centre = {{0.5f, 0.5f, 0.5f}};
    Molecule_Record ez, ef;
    Cartesian_to_Zmatrix(e, &ez, &cube);
    Zmatrix_to_Fractional(ez, cube, &ef);
    const float want[3] = {0.6f, 0.5f, 0.5f};
    for (int k = 1; k <= 3; ++k) {
        // Atom 1 moves to the origin of the Z-matrix frame, so the centre has to take up its
        // offset: 0.5 + 1/10 = 0.6 along x, with y and z unchanged.
        EXPECT_NEAR(ez.Centre(k), want[k - 1], 1e-6);
        EXPECT_NEAR(ef.Atom_Coordinates(k, 1), want[k - 1], 1e-6);
    }
    EXPECT_NEAR(ef.Atom_Coordinates(2, 2), 0.6f, 1e-6);

    // Theta 0: a turn about z alone (here -35 degrees) is rebuilt from the stored angles.
    Molecule_Record flat = Make_Molecule("C", {{0, 0, 0}, {1.5, 0, 0}, {0.3, 1.2, 0}});
    flat.In_Crystal = flat.Euler_Matrix_Set = true;
    // These atoms are already in the Z-matrix frame, with atom 1 at the origin, atom 2 on x and
    // atom 3 at positive y, so the orientation has to come back as it was given. With theta 0 the
    // matrix fixes just one combined turn about z, and the test expects all of it in the third
    // angle.
    Calc_Euler_Matrix("P", 0, 0, -35, flat.Euler_Matrix);
    Cartesian_to_Zmatrix(flat);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    Calc_Euler_Matrix(flat.Angle_Type, flat.Orientation(1), flat.Orientation(2),
                      flat.Orientation(3), rebuilt);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rebuilt(i, j), flat.Euler_Matrix(i, j), 1e-5);
    EXPECT_NEAR(flat.Orientation(3), -35.0f, 1e-4);

    // Without a cell atom 1 must lie within 1.0e-5 (squared) of the origin.
    Molecule_Record near = Make_Molecule("C", {{0.002, 0.001, 0.001}, {1.5, 0, 0}, {0.3, 1.2, 0}});
    near.In_Crystal = true;
    Cartesian_to_Zmatrix(near);
    // The squared distance is 4e-6 + 1e-6 + 1e-6 = 6e-6, below the limit. The next molecule has
    // 9e-6 + 4e-6 + 1e-6 = 1.4e-5 and is refused.
    EXPECT_FALSE(Molecule_Error);
    near = Make_Molecule("C", {{0.003, 0.002, 0.001}, {1.5, 0, 0}, {0.3, 1.2, 0}});
    near.In_Crystal = true;
    Cartesian_to_Zmatrix(near);
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be "
              "provided");
    Clear_Molecule_Error();
}

TEST(MoleculeConversions, ZmatrixPlacementOfThePart) {
    Clear_Molecule_Error();
    for (int n1 : {1, 2}) {
        Molecule_Record m = Make_Molecule("Z", {{0, 0, 0}, {1.5, 0, 0}, {1.0, 60, 0}},
                                          {{{3, 3, 3}}, {{2, 2, 2}}, {{n1, 0, 0}}});
        Zmatrix_to_Cartesian(m);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        // Atom 3 is 1 A from its reference at 60 degrees. Seen from atom 1 that is x = 0.5; seen
        // from atom 2 it is 1.5 - 0.5 = 1.0. The height of 0.866 is the same in both cases.
        EXPECT_NEAR(m.Atom_Coordinates(1, 3), n1 == 1 ? 0.5 : 1.0, 1e-6);
        EXPECT_NEAR(m.Atom_Coordinates(2, 3), 0.866025, 1e-6);
        EXPECT_EQ(m.Atom_Conn(1, 3), n1);
        // A missing second reference of atom 3 is filled in with the other one of the first two
        // atoms.
        EXPECT_EQ(m.Atom_Conn(2, 3), 3 - n1);
        // The meaningless references given to atoms 1 and 2 are replaced: atom 1 gets 0 and atom 2
        // gets 1 and 0, so the sum is 0 + 1 x 10 + 0 = 10.
        EXPECT_EQ(m.Atom_Conn(1, 1) + m.Atom_Conn(1, 2) * 10 + m.Atom_Conn(2, 2), 10);
    }
    const std::vector<std::pair<float, P3>> fourth = {
        {0, {0.5, 1, 0}}, {90, {1.5, 1, -1}}, {-90, {1.5, 1, 1}}, {270, {1.5, 1, -1}}};
    // Atom 3 stands at (1.5, 1, 0), and atom 4 is 1 A from it at a right angle. Torsion 0 points
    // back over atom 1, to (0.5, 1, 0). Torsions of 90 and -90 leave the plane, to z = -1 and z =
    // +1.
    for (const auto& [tau, want] : fourth) {
        Molecule_Record m =
            Make_Molecule("Z", {{0, 0, 0}, {1.5, 0, 0}, {1.0, 90, 0}, {1.0, 90, tau}},
                          {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}});
        Zmatrix_to_Cartesian(m);
        for (int k = 1; k <= 3; ++k)
            EXPECT_NEAR(m.Atom_Coordinates(k, 4), want[k - 1], 1e-6) << tau;
    }
    // Bad references and degenerate frames are refused; nothing is delivered.
    const std::vector<std::array<int, 3>> bad_refs = {{0, 2, 1}, {4, 2, 1}, {5, 2, 1}, {3, -1, 1}};
    // The references of atom 4 must be earlier atoms. The cases are zero, the atom itself, a
    // number past the last atom, and a negative second reference.
    for (const auto& r : bad_refs) {
        Molecule_Record m = Make_Molecule("Z", {{0, 0, 0}, {1.5, 0, 0}, {1.0, 90, 0}, {1.0, 90, 0}},
                                          {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, r});
        const Molecule_Record before = m;
        Zmatrix_to_Cartesian(m);
        EXPECT_EQ(Molecule_Error_Text,
                  "Error in Zmatrix_to_Cartesian: wrong references of atom: A4");
        EXPECT_EQ(m.Coordinates_Type, "Z");
        EXPECT_EQ(m.Atom_Coordinates(1, 2), before.Atom_Coordinates(1, 2));
        Clear_Molecule_Error();
    }
    // Atom 3 on the line of atoms 1 and 2 (bond angle 180): no frame for atom 4.
    Molecule_Record line = Make_Molecule("Z", {{0, 0, 0}, {1.5, 0, 0}, {1.0, 180, 0}, {1.0, 90, 0}},
                                         {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}});
    Molecule_Record out;
    // Atom 3 ends up at (2.5, 0, 0), in line with the other two, so there is no plane from which
    // the torsion of atom 4 could be counted.
    Zmatrix_to_Cartesian(line, &out);
    EXPECT_TRUE(Molecule_Error);
    EXPECT_EQ(out.N_Atoms, 0);
    Clear_Molecule_Error();
}

TEST(MoleculeConversions, ConnectivityCases) {
    // One input with its expected outcome. An empty types list keeps the default types, and an
    // empty conn list means that the references are not compared row by row.
    struct Case {
        std::string name;
        std::vector<P3> atoms;
        std::vector<std::string> types;
        std::vector<std::array<int, 3>> conn;
        std::vector<int> order;  // old atom numbers in the new order
        std::string error;
    };
    // Dividing by 360 instead of 180 takes half of the 109.5 degrees. Steps of s along x that
    // alternate by c in y then give 1.5 A bonds meeting at the tetrahedral angle.
    const double c = 1.5 * std::cos(109.5 * std::numbers::pi / 360),
                 s = 1.5 * std::sin(109.5 * std::numbers::pi / 360);
    // Nearer atoms come first as references. In "higher N2" atom 4 is 1.12 A from atom 2, 2.26 A
    // from atom 3 and 3.02 A from atom 1, which gives 2, 3, 1. In "equidistant" atom 3 is equally
    // far from both others and the lower number wins. In "bounds" separations of 3.0 A and 0.6 A
    // still count as links.
    const std::vector<Case> cases = {
        {"zigzag",
         {{0, 0, 0}, {s, c, 0}, {2 * s, 0, 0}, {3 * s, c, 0}},
         {},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}},
         {1, 2, 3, 4},
         ""},
        {"water",
         {{0, 0, 0}, {0.96, 0, 0}, {-0.24, 0.93, 0}},
         {"O", "H", " H"},
         {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}},
         {1, 2, 3},
         ""},
        {"equidistant",
         {{0, 0, 0}, {2, 0, 0}, {1, 1.5, 0}},
         {},
         {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}},
         {1, 2, 3},
         ""},
        {"axes",
         {{0, 0, 0}, {1.5, 0, 0}, {0, 1.5, 0}, {0, 0, 1.5}},
         {},
         {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}},
         {1, 2, 3, 4},
         ""},
        {"higher N2",
         {{0, 0, 0}, {2.8, 0, 0}, {2.8, 1.2, 0}, {2.8, -1.0, 0.5}},
         {},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 3, 1}},
         {1, 2, 3, 4},
         ""},
        {"reordered",
         {{0, 0, 0}, {3.5, 0, 0}, {1.5, 0, 0}},
         {},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}},
         {1, 3, 2},
         ""},
        {"bounds",
         {{0, 0, 0}, {3.0, 0, 0}, {3.0, 0.6, 0}},
         {},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}},
         {1, 2, 3},
         ""},
        {"broken chain",
         {{0, 0, 0}, {5.8, 0, 0}, {8.7, 0, 0}, {2.9, 0, 0}},
         {},
         {},
         {1, 4, 3, 2},
         "Error in Connectivity: Some Index are zeros"},
        {"lonely atom",
         {{0, 0, 0}, {1.5, 0, 0}, {9, 9, 9}},
         {},
         {},
         {1, 2, 3},
         "Error in Connectivity: Some Index are zeros"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Molecule_Record m = Make_Molecule("C", k.atoms);
        for (std::size_t i = 0; i < k.types.size(); ++i) m.Atom_Type(int(i) + 1) = k.types[i];
        m.Atom_Conn(1, 1) = 77;  // kept when the connectivity fails
        Clear_Molecule_Error();
        Connectivity(m);
        EXPECT_EQ(Molecule_Error ? Molecule_Error_Text : "", k.error);
        // The order is checked for failing cases too. In "broken chain" atoms 2 and 4 have already
        // changed places when the search gives up, and they stay that way, while the stored
        // references are left alone.
        for (std::size_t i = 0; i < k.order.size(); ++i) {
            EXPECT_EQ(m.Atom_Label(int(i) + 1), "A" + std::to_string(k.order[i]));
            // The label and the thermal parameter were both derived from the old atom number, so
            // they show separately that the whole atom moved.
            EXPECT_FLOAT_EQ(m.Biso(int(i) + 1), 0.5f + 0.1f * k.order[i]);
        }
        for (std::size_t i = 0; i < k.conn.size(); ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_EQ(m.Atom_Conn(j, int(i) + 1), k.conn[i][j - 1]) << i;
        if (!k.error.empty()) {
            EXPECT_EQ(m.Atom_Conn(1, 1), 77);
        }
    }
    Molecule_Record f = Make_Molecule("F", {{0, 0, 0}, {0.1, 0, 0}});
    Connectivity(f);
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Connectivity: the input molecule is not in Cartesian coordinates");
    Clear_Molecule_Error();
}

TEST(MoleculeConversions, ReferenceAtomsAndFrame) {
    struct Order {
        int o, x, y;
        std::vector<int> result;
    };
    const std::vector<Order> orders = {{3, 1, 5, {3, 1, 5, 2, 4}}, {3, 1, 2, {3, 1, 2, 4, 5}},
                                       {1, 4, 2, {1, 4, 2, 3, 5}}, {5, 4, 3, {5, 4, 3, 1, 2}},
                                       {2, 1, 3, {2, 1, 3, 4, 5}}, {1, 2, 3, {1, 2, 3, 4, 5}}};
    for (const Order& t : orders) {
        // The first coordinate, the label and the occupancy all encode the original number. The
        // three chosen atoms go to the front and the rest follow in their old order: 3, 1, 5 gives
        // 3, 1, 5, 2, 4.
        Molecule_Record m =
            Make_Molecule("S", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
        Fix_Reference(m, nullptr, t.o, t.x, t.y);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(m.Atom_Label(i), "A" + std::to_string(t.result[i - 1]));
            EXPECT_FLOAT_EQ(m.Atom_Coordinates(1, i), float(t.result[i - 1]));
            EXPECT_FLOAT_EQ(m.Occ(i), 1.0f - 0.05f * t.result[i - 1]);
        }
    }
    // Every atom's references are renumbered as the atoms move.
    for (bool set : {true, false}) {
        Molecule_Record m = Make_Molecule("C", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}},
                                          {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}});
        // With the flag set, old atoms 3, 1, 2 become 1, 2, 3, so the row (2, 1, 0) of old atom 3
        // turns into (3, 2, 0). Without the flag the rows move along with their atoms but keep
        // their numbers.
        m.Connectivity_Set = set;
        Fix_Reference(m, nullptr, 3, 1, 2);
        const std::vector<std::array<int, 3>> want =
            set ? std::vector<std::array<int, 3>>{{3, 2, 0}, {0, 0, 0}, {2, 0, 0}, {1, 3, 2}}
                : std::vector<std::array<int, 3>>{{2, 1, 0}, {0, 0, 0}, {1, 0, 0}, {3, 2, 1}};
        for (int i = 1; i <= 4; ++i)
            for (int k = 1; k <= 3; ++k)
                EXPECT_EQ(m.Atom_Conn(k, i), want[i - 1][k - 1]) << set << i;
    }
    Molecule_Record m = Make_Molecule("C", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    const std::vector<std::pair<std::array<int, 3>, std::string>> bad = {
        {{2, 2, 3}, "The atom defining origin and X axis is the same"},
        {{3, 2, 3},
         "The atom defining the Plane XY is equal to the origin or that define the X axis"},
        {{1, 2, 7}, "Error in Fix_Reference: the reference atom 7 is not an atom of the molecule"}};
    for (const auto& [n, text] : bad) {
        // The output starts as a full copy, so finding it empty shows that a refusal clears it,
        // while the input keeps its atoms and their order.
        Molecule_Record out = m;
        Fix_Reference(m, &out, n[0], n[1], n[2]);
        EXPECT_EQ(Molecule_Error_Text, text);
        EXPECT_EQ(out.N_Atoms, 0);
        EXPECT_EQ(m.Atom_Label(1), "A1");
    }
    Molecule_Record empty, out;
    Fix_Reference(empty, &out);
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Fix_Reference: The optional variable was not dimensioned!");

    // The frame of three atoms, with the axes handed out.
    struct Frame {
        std::vector<P3> in, out;
    };
    // The x axis runs from atom 1 to atom 2, atom 3 gets a positive y, and z completes a
    // right-handed set. In the third frame atom 3 lies at -y, so y and z both turn over and (0, 0,
    // 1) becomes (0, 0, -1).
    const std::vector<Frame> frames = {
        {{{1, 1, 1}, {3, 1, 1}, {1, 4, 1}, {2, 2, 2}},
         {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 1, 1}}},
        {{{0, 0, 0}, {0, 2, 0}, {-1, 0, 0}, {0, 0, 5}, {1, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 5}, {0, -1, 0}}},
        {{{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
        {{{1, 2, 3}, {2, 3, 4}, {0, 0, 0}},
         {{0, 0, 0}, {1.7320508, 0, 0}, {-3.4641016, 1.4142135, 0}}},
    };
    for (const Frame& fr : frames) {
        Molecule_Record in = Make_Molecule("F", fr.in), res;
        Mat3 axes;
        // An error from before must be gone after a successful call. This routine clears the flag,
        // whereas a coordinate conversion such as Cartesian_to_Spherical leaves it standing.
        Set_Molecule_Error("old");
        Fix_Orient_Cartesian(in, &res, std::nullopt, std::nullopt, std::nullopt, &axes);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        EXPECT_EQ(res.Coordinates_Type, "F");
        for (std::size_t i = 0; i < fr.out.size(); ++i) {
            for (int k = 1; k <= 3; ++k)
                EXPECT_NEAR(res.Atom_Coordinates(k, int(i) + 1), fr.out[i][k - 1], 1e-5);
            // input = atom 1 + axes * new
            for (int k = 1; k <= 3; ++k) {
                double x = fr.in[0][k - 1];
                // The columns of axes are the new unit vectors written in the old coordinates, so
                // this sum leads back to the input. Rows and columns exchanged would fail on the
                // frames that are turned.
                for (int j = 1; j <= 3; ++j) x += axes(k, j) * fr.out[i][j - 1];
                EXPECT_NEAR(x, fr.in[i][k - 1], 1e-5);
            }
        }
        // A determinant of +1 means a pure rotation; -1 would mean that the frame mirrors the
        // molecule.
        EXPECT_NEAR(Determinant_3x3(axes), 1.0f, 1e-5f);
    }
    Molecule_Record collinear = Make_Molecule("C", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}),
                    two = Make_Molecule("C", {{0, 0, 0}, {1, 0, 0}});
    Fix_Orient_Cartesian(collinear);
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Fix_Orient_Cartesian: the reference atoms are coincident or collinear");
    // The last atom is where it was: a frame that cannot be built leaves the molecule unchanged.
    EXPECT_FLOAT_EQ(collinear.Atom_Coordinates(1, 3), 2.0f);
    Fix_Orient_Cartesian(two);
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Fix_Orient_Cartesian: three atoms are needed to define the frame");
    Clear_Molecule_Error();
}

}  // namespace
