/*
 * Converts molecules between Z-matrix rows (distance, angle, torsion to three reference atoms) and
 * Cartesian coordinates, and chains these with other steps to reach fractional and spherical ones.
 * Towards a Z-matrix, the references come first, chosen from a table of interatomic distances, and
 * the rows are then measured against them. Towards Cartesian, the atoms are placed in rising
 * order, each from atoms already placed. Both directions share one convention: atom 1 at the
 * origin, atom 2 on x, atom 3 in the xy plane. For a molecule in a crystal, orientation and centre
 * are changed to make up for the move into that frame.
 */
#include "molecules/molecule_zmatrix.h"

#include <cmath>
#include <string>
#include <vector>

#include "geometry/geometry_core.h"
#include "molecules/molecule_frames.h"
#include "numerics/algebra3d.h"
#include "numerics/math_core.h"

namespace quarnel {

using namespace molecules_detail;

namespace {

// Serves both as the shortest accepted length and as the smallest accepted sine between two
// directions.
constexpr float Tiny = 1.0e-5f;

void Set_Conn(Molecule_Record& m, int i, int n1, int n2, int n3) {
    m.Atom_Conn(1, i) = n1;
    m.Atom_Conn(2, i) = n2;
    m.Atom_Conn(3, i) = n3;
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
    return {{a(1) - b(1), a(2) - b(2), a(3) - b(3)}};
}

float Dot(const Vec3& a, const Vec3& b) {
    return a(1) * b(1) + a(2) * b(2) + a(3) * b(3);
}

float Length(const Vec3& v) {
    return std::sqrt(Dot(v, v));
}

// Angle in degrees between two vectors that are not of zero length.
float Angle_Between(const Vec3& u, const Vec3& v) {
    // Divides by both lengths, so callers compare them with Tiny first.
    return Arccos_Deg(Dot(u, v) / (Length(u) * Length(v)));
}

// Whether B - A and C - B, with their product w, span a frame: both of some length and not
// parallel (the sine of their angle at least Tiny).
bool Spans_Vectors(const Vec3& u, const Vec3& v, const Vec3& w) {
    // Works on squares to avoid roots: |w| = |u| |v| sin, so the last test is sin >= Tiny whatever
    // the lengths. For u = (1,0,0) and v = (2,0,0), w is zero and the test fails.
    const float uu = Dot(u, u), vv = Dot(v, v);
    return uu >= Tiny * Tiny && vv >= Tiny * Tiny && Dot(w, w) >= Tiny * Tiny * uu * vv;
}

bool Spans_Frame(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 u = Minus(b, a), v = Minus(c, b);
    return Spans_Vectors(u, v, Vector_Product_3D(u, v));
}

// The placement of a Z-matrix row in the frame of its reference points; false when the frame is
// undefined.
bool Place(const Vec3& values, const Vec3& a, const Vec3& b, const Vec3& c, Vec3& position) {
    // The row is read from a: values(1) is the distance to a, values(2) the angle at a towards b,
    // values(3) the torsion about the line a-b relative to c. The position is written only when
    // the frame is defined.
    const Vec3 ab = Minus(b, a);
    const Vec3 w = Vector_Product_3D(ab, Minus(c, b));
    if (!Spans_Vectors(ab, Minus(c, b), w)) return false;
    const float d = values(1), cos_t = Cos_Deg(values(2)), tau = values(3);
    const float sin_t = std::sqrt(std::abs(1.0f - cos_t * cos_t));
    const float cos_tau = Cos_Deg(tau);
    const float a1 = d * cos_t;
    const float a2 = d * sin_t * cos_tau;
    // This is d * sin_t * |sin(tau)| written with cosines; abs keeps a tiny negative rounding
    // error out of the root. The root loses the side of the plane, so the sign of tau restores it,
    // which expects tau between -180 and 180.
    float a3 = d * std::sqrt(std::abs((1.0f - cos_t * cos_t) - cos_tau * cos_tau * sin_t * sin_t));
    if (tau < 0.0f) a3 = -a3;
    const float lab = Length(ab);
    const float lw = Length(w);
    Vec3 u{}, n{};
    for (int k = 1; k <= 3; ++k) {
        u(k) = ab(k) / lab;
        n(k) = w(k) / lw;
    }
    // u runs along a-b, n is normal to the plane of a, b and c, and m lies in that plane on the
    // side of c. With a = (0,0,0), b = (1,0,0), c = (1,1,0), distance 1 and angle 90, a torsion of
    // 0 gives (0,1,0) and one of 90 gives (0,0,1).
    const Vec3 m = Vector_Product_3D(n, u);
    for (int k = 1; k <= 3; ++k) position(k) = a(k) + a1 * u(k) + a2 * m(k) + a3 * n(k);
    return true;
}

// Polar angles (degrees) of a rotation matrix M = Rz(phi) Ry(theta) Rz(chi). With theta 0 or
// 180 the turn about z is put whole into chi with its sign, so that the angles rebuild M.
Vec3 Polar_Angles(const Mat3& m) {
    const double to_deg = 57.29577951308232;
    // The third column is (cos phi sin theta, sin phi sin theta, cos theta), so this is sin theta.
    // It is never negative, which keeps theta between 0 and 180.
    const double st = std::hypot(double(m(1, 3)), double(m(2, 3)));
    if (st < 1.0e-6) {
        const bool up = m(3, 3) > 0.0f;
        // With phi taken as 0, M(2,1) is sin chi in both cases, while M(1,1) is cos chi for theta
        // 0 and -cos chi for theta 180, hence the change of sign.
        const double chi = std::atan2(double(m(2, 1)), up ? double(m(1, 1)) : -double(m(1, 1)));
        return {{0.0f, up ? 0.0f : 180.0f, float(chi * to_deg)}};
    }
    return {{float(std::atan2(double(m(2, 3)), double(m(1, 3))) * to_deg),
             float(std::atan2(st, double(m(3, 3))) * to_deg),
             float(std::atan2(double(m(3, 2)), -double(m(3, 1))) * to_deg)}};
}

bool Zmatrix_To_Cartesian_Step(Molecule_Record& w) {
    const int n = w.N_Atoms;
    // The references are checked before any coordinate changes. Each must be an earlier atom,
    // because the placing loop below reads its position as already Cartesian. Atoms 1 to 3 get
    // fixed references instead.
    for (int i = 4; i <= n; ++i) {
        for (int k = 1; k <= 3; ++k) {
            const int r = w.Atom_Conn(k, i);
            if (r < 1 || r >= i) {
                Set_Molecule_Error("Error in Zmatrix_to_Cartesian: wrong references of atom: " +
                                   w.Atom_Label(i));
                return false;
            }
        }
    }
    const int n1_of_3 = n >= 3 ? w.Atom_Conn(1, 3) : 0;
    Set_Atom(w, 1, Vec3{});
    Set_Conn(w, 1, 0, 0, 0);
    if (n >= 2) {
        Set_Atom(w, 2, {{w.Atom_Coordinates(1, 2), 0.0f, 0.0f}});
        Set_Conn(w, 2, 1, 0, 0);
    }
    if (n >= 3) {
        const float d = w.Atom_Coordinates(1, 3), theta = w.Atom_Coordinates(2, 3);
        // Atom 3 is measured from atom 1 when its first reference is 1; any other value is taken
        // as atom 2, and the references are rewritten to match.
        if (n1_of_3 == 1) {
            Set_Atom(w, 3, {{d * Cos_Deg(theta), d * Sin_Deg(theta), 0.0f}});
            Set_Conn(w, 3, 1, 2, 0);
        } else {
            const float x2 = w.Atom_Coordinates(1, 2);
            // The angle is at atom 2, and atom 1 lies towards negative x from there, hence 180 -
            // theta. With x2 = 1.5, d = 1 and theta = 120 the atom goes to (2.0, 0.866, 0).
            Set_Atom(w, 3, {{x2 + d * Cos_Deg(180.0f - theta), d * Sin_Deg(180.0f - theta), 0.0f}});
            Set_Conn(w, 3, 2, 1, 0);
        }
    }
    // Rising order matters: atom i still holds its Z-matrix row while its references already hold
    // positions. If a placement fails, the atoms before i are Cartesian and the rest are not, and
    // Coordinates_Type is left as it was.
    for (int i = 4; i <= n; ++i) {
        Vec3 p{};
        if (!Place(Atom(w, i), Atom(w, w.Atom_Conn(1, i)), Atom(w, w.Atom_Conn(2, i)),
                   Atom(w, w.Atom_Conn(3, i)), p)) {
            Set_Molecule_Error(
                "Error in Zmatrix_to_Cartesian: coincident or collinear reference atoms of "
                "atom: " +
                w.Atom_Label(i));
            return false;
        }
        Set_Atom(w, i, p);
    }
    w.Coordinates_Type = "C";
    return true;
}

// Blanks around the symbol are ignored, but the rest must be exactly a capital H, so a type such
// as "H1" does not count as hydrogen.
bool Is_Hydrogen(const std::string& type) {
    const std::size_t p = type.find_first_not_of(' ');
    return p != std::string::npos && Trimmed(std::string_view(type).substr(p)) == "H";
}

// Partner and distance tables of Connectivity, row-major N x N.
struct Partner_Tables {
    // Both tables are symmetric, and a distance of 0 means that the two atoms are not partners.
    int n = 0;
    std::vector<float> dist;
    std::vector<int> partner;

    float D(int j, int k) const { return dist[std::size_t(j - 1) * n + (k - 1)]; }
    int P(int j, int k) const { return partner[std::size_t(j - 1) * n + (k - 1)]; }

    void Fill(const Molecule_Record& m, float dmin, float dmax) {
        // Rebuilds both tables from nothing, so it can be called again after the atoms have been
        // renumbered.
        n = m.N_Atoms;
        dist.assign(std::size_t(n) * n, 0.0f);
        partner.assign(std::size_t(n) * n, 0);
        for (int j = 1; j < n; ++j) {
            for (int k = j + 1; k <= n; ++k) {
                const float d = Calc_Cart_Distance(Atom(m, j), Atom(m, k));
                // Both limits are inclusive. Pairs of two hydrogens are skipped as well, so a
                // hydrogen is never referred to another one as its partner.
                if (d < dmin || d > dmax) continue;
                if (Is_Hydrogen(m.Atom_Type(j)) && Is_Hydrogen(m.Atom_Type(k))) continue;
                dist[std::size_t(j - 1) * n + (k - 1)] = dist[std::size_t(k - 1) * n + (j - 1)] = d;
                // Both places get the lower number of the pair, not the number of the column: for
                // partners 2 and 5, P(2,5) and P(5,2) are both 2.
                partner[std::size_t(j - 1) * n + (k - 1)] =
                    partner[std::size_t(k - 1) * n + (j - 1)] = j;
            }
        }
    }

    // The nearest partner in `row` among atoms 1..last other than the excluded ones; 0 if none.
    int Nearest(int row, int last, int ex1 = 0, int ex2 = 0) const {
        int best = 0;
        for (int c = 1; c <= last; ++c) {
            if (c == ex1 || c == ex2) continue;
            const float d = D(row, c);
            // The strict comparison keeps the lowest atom number when two distances are equal. The
            // diagonal is 0, so an atom never finds itself.
            if (d > 0.0f && (best == 0 || d < D(row, best))) best = c;
        }
        return best;
    }

    // Whether `row` has a partner entry among columns 1..last that differs from a and b.
    bool Has_Partner(int row, int last, int a, int b = 0) const {
        // Entries hold the lower number of a pair, so passing the row itself as an exclusion
        // ignores its partners with higher numbers.
        for (int c = 1; c <= last; ++c) {
            const int e = P(row, c);
            if (e > 0 && e != a && e != b) return true;
        }
        return false;
    }
};

// Fallback when distances offer no reference. Atoms count from 1, so the default b = 0 excludes
// nothing; last = 3, a = 1, b = 2 gives 3.
int Lowest_Other(int last, int a, int b = 0) {
    for (int c = 1; c <= last; ++c) {
        if (c != a && c != b) return c;
    }
    return 0;
}

}  // namespace

void Zmatrix_to_Cartesian(Molecule_Record& Mol, Molecule_Record* New_Mol) {
    Run_Conversion(Mol, New_Mol, 'Z',
                   "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
                   "Error in Zmatrix_to_Cartesian: Not atoms are defined",
                   [](Molecule_Record& w) { return Zmatrix_To_Cartesian_Step(w); });
}

void Connectivity(Molecule_Record& Mol, std::optional<float> Dmin, std::optional<float> Dmax) {
    const float dmin = Dmin.value_or(0.6f), dmax = Dmax.value_or(3.0f);
    // The comparison is exact, so a lower-case "c" is refused.
    if (Mol.Coordinates_Type != "C") {
        return Set_Molecule_Error(
            "Error in Connectivity: the input molecule is not in Cartesian coordinates");
    }
    const int n = Mol.N_Atoms;
    if (n <= 0) return;
    Partner_Tables t;
    t.Fill(Mol, dmin, dmax);

    bool reorder = false;
    // A row can refer only to earlier atoms, so the atoms are renumbered as soon as one of them
    // has no partner before it.
    for (int r = 2; r <= n && !reorder; ++r) reorder = t.Nearest(r, r - 1) == 0;
    if (reorder) {
        // Lists the stored atom numbers in their new sequence, starting with atom 1 and adding the
        // unlisted partners of each atom in turn. With partners 1-3 and 3-2 the order becomes 1,
        // 3, 2, and every atom then follows a partner.
        std::vector<int> order = {1};
        std::vector<bool> listed(n + 1, false);
        listed[1] = true;
        for (int j = 1; j <= n; ++j) {
            for (int k = 1; k <= n; ++k) {
                if (!listed[k] && t.D(j, k) > 0.0f) {
                    order.push_back(k);
                    listed[k] = true;
                }
            }
        }
        // Atoms without any partner never enter the walk; they follow in their stored order,
        // where the reference selection below refuses them.
        for (int k = 1; k <= n; ++k) {
            if (!listed[k]) order.push_back(k);
        }
        Permute_Atoms(Mol, order);
        // The tables are indexed by atom number, so the old ones no longer fit once the atoms have
        // moved.
        t.Fill(Mol, dmin, dmax);
    }

    // Three numbers per atom, starting at 3 * i; atom 1 keeps zeros. They go into Atom_Conn only
    // after every atom has found its references.
    std::vector<int> refs(std::size_t(3) * (n + 1), 0);
    for (int i = 2; i <= n; ++i) {
        const int last = i - 1;
        const int n1 = t.Nearest(i, last);
        if (n1 == 0) return Set_Molecule_Error("Error in Connectivity: Some Index are zeros");
        int n2 = 0, n3 = 0;
        // The second reference is sought first among the partners of n1, then among those of atom
        // i, and last as the lowest free number. From atom 3 on there are at least two earlier
        // atoms, so the fallback finds one.
        if (i >= 3) {
            if (t.Has_Partner(n1, last, n1)) {
                n2 = t.Nearest(n1, last);
            } else if (t.Has_Partner(i, last, n1)) {
                n2 = t.Nearest(i, last, n1);
            }
            if (n2 == 0) n2 = Lowest_Other(last, n1);
        }
        // Same idea with the partners of n2, then n1, then atom i. The exclusions and the zero
        // diagonal keep the three references different from each other.
        if (i >= 4) {
            if (t.Has_Partner(n2, last, n1, n2)) {
                n3 = t.Nearest(n2, last, n1);
            } else if (t.Has_Partner(n1, last, n1, n2)) {
                n3 = t.Nearest(n1, last, n2);
            } else if (t.Has_Partner(i, last, n1, n2)) {
                n3 = t.Nearest(i, last, n1, n2);
            }
            if (n3 == 0) n3 = Lowest_Other(last, n1, n2);
        }
        refs[3 * i] = n1;
        refs[3 * i + 1] = n2;
        refs[3 * i + 2] = n3;
    }
    for (int i = 1; i <= n; ++i) Set_Conn(Mol, i, refs[3 * i], refs[3 * i + 1], refs[3 * i + 2]);
}

void Cartesian_to_Zmatrix(Molecule_Record& Mol, Molecule_Record* New_Mol, const Cell_Type* Cell,
                          std::optional<float> Dmin, std::optional<float> Dmax) {
    // Emptied before any test, so a failed call leaves no old result in it. New_Mol must therefore
    // not point to Mol itself.
    if (New_Mol) *New_Mol = Molecule_Record{};
    if (Mol.Coordinates_Type != "C") {
        return Set_Molecule_Error(
            "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates");
    }
    const int n = Mol.N_Atoms;
    if (n <= 0) return Set_Molecule_Error("Error in Cartesian_to_Zmatrix: Not atoms are defined");
    if (n < 3) {
        return Set_Molecule_Error("Error in Cartesian_to_Zmatrix: You need at least three atoms");
    }
    // Connectivity works on Mol, so the input may come back with its atoms renumbered even when
    // the result goes to New_Mol. A record already marked as set keeps its references.
    if (!Mol.Connectivity_Set) {
        Connectivity(Mol, Dmin, Dmax);
        // The flag is shared and not cleared here, so an error left from before the call also ends
        // in this message; the caller clears it first.
        if (Molecule_Error) {
            return Set_Molecule_Error("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
        }
        Mol.Connectivity_Set = true;
    }
    const auto fail_atom = [&](std::string_view what, int i) {
        Set_Molecule_Error("Error in Cartesian_to_Zmatrix: " + std::string(what) +
                           Padded(Mol.Atom_Label(i), Molecule_Atom_Label_Length));
    };
    // The results are gathered apart and put into the record only once every test has passed.
    Array<float, 2> z(3, n);
    const auto set_z = [&z](int i, const Vec3& v) {
        for (int k = 1; k <= 3; ++k) z(k, i) = v(k);
    };
    Mat3 ef{};
    Vec3 centre = Mol.Centre;
    const Vec3 x1 = Atom(Mol, 1), x2 = Atom(Mol, 2), x3 = Atom(Mol, 3);
    // Atom 3 is measured from a, with its angle towards b. This choice has to match the references
    // written for atom 3 at the end.
    const bool on_1 = Mol.Atom_Conn(1, 3) == 1;
    const Vec3 a = on_1 ? x1 : x2, b = on_1 ? x2 : x1;
    if (Length(Minus(x2, x1)) < Tiny || Length(Minus(x3, a)) < Tiny) {
        return fail_atom("coincident atoms in the row of atom: ",
                         Length(Minus(x2, x1)) < Tiny ? 2 : 3);
    }
    set_z(2, {{Length(Minus(x2, x1)), 0.0f, 0.0f}});
    set_z(3, {{Length(Minus(x3, a)), Angle_Between(Minus(x3, a), Minus(b, a)), 0.0f}});

    if (Mol.In_Crystal) {
        // The axes built below divide by the length of a cross product, which is zero for three
        // atoms on a line.
        if (!Spans_Frame(x1, x2, x3)) {
            return Set_Molecule_Error(
                "Error in Cartesian_to_Zmatrix: atoms 1, 2 and 3 are collinear, they define no "
                "orientation");
        }
        Mat3 e = Mol.Euler_Matrix;
        // The stored matrix is used only when it is marked as current; otherwise it is computed
        // from the angles.
        if (!Mol.Euler_Matrix_Set) {
            Calc_Euler_Matrix(Mol.Angle_Type, Mol.Orientation(1), Mol.Orientation(2),
                              Mol.Orientation(3), e);
        }
        const Vec3 d12 = Minus(x2, x1);
        const float l12 = Length(d12);
        Vec3 e1{}, e3{};
        // e1 points from atom 1 to atom 2, e3 is normal to the plane of the first three atoms and
        // e2 completes the frame. These are the axes in which Zmatrix_To_Cartesian_Step later
        // rebuilds the atoms.
        for (int k = 1; k <= 3; ++k) e1(k) = d12(k) / l12;
        const Vec3 wv = Vector_Product_3D(e1, Minus(x3, x1));
        const float lw = Length(wv);
        for (int k = 1; k <= 3; ++k) e3(k) = wv(k) / lw;
        const Vec3 e2 = Vector_Product_3D(e3, e1);
        for (int i = 1; i <= 3; ++i) {
            // The columns are the new axes turned by the old orientation, so ef applied to rebuilt
            // coordinates gives the same directions as e applied to the old ones measured from
            // atom 1.
            ef(i, 1) = e(i, 1) * e1(1) + e(i, 2) * e1(2) + e(i, 3) * e1(3);
            ef(i, 2) = e(i, 1) * e2(1) + e(i, 2) * e2(2) + e(i, 3) * e2(3);
            ef(i, 3) = e(i, 1) * e3(1) + e(i, 2) * e3(2) + e(i, 3) * e3(3);
        }
        if (Cell) {
            // Atom 1 becomes the new origin: the centre moves by the place of atom 1 in the
            // crystal axes, turned by the molecule's own orientation.
            for (int k = 1; k <= 3; ++k) {
                float s = 0.0f;
                for (int j = 1; j <= 3; ++j) {
                    const float ex = e(j, 1) * x1(1) + e(j, 2) * x1(2) + e(j, 3) * x1(3);
                    s += Cell->Orth_Cr_cel(k, j) * ex;
                }
                centre(k) = Mol.Centre(k) + s;
            }
        } else if (Dot(x1, x1) > 1.0e-5f) {
            // Without a cell the shift of the centre cannot be expressed in crystal axes. A first
            // atom within about 0.003 of the origin (squared length up to 1e-5) is accepted, and
            // the centre then stays as it was.
            return Set_Molecule_Error(
                "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to "
                "be provided ");
        }
    }

    for (int i = 4; i <= n; ++i) {
        const int n1 = Mol.Atom_Conn(1, i), n2 = Mol.Atom_Conn(2, i), n3 = Mol.Atom_Conn(3, i);
        // The range is tested before the numbers are used to read atoms, and the next test makes
        // sure that angle and torsion are defined.
        if (n1 == 0 || n2 == 0 || n3 == 0 || n1 < 0 || n2 < 0 || n3 < 0 || n1 > n || n2 > n ||
            n3 > n) {
            return fail_atom("the connectivity is wrong for atom: ", i);
        }
        const Vec3 xi = Atom(Mol, i), p1 = Atom(Mol, n1), p2 = Atom(Mol, n2), p3 = Atom(Mol, n3);
        if (Length(Minus(xi, p1)) < Tiny || !Spans_Frame(p1, p2, p3)) {
            return fail_atom("coincident or collinear reference atoms of atom: ", i);
        }
        Vec3 values{};
        Calc_Distance_Angle_Torsion(values, xi, p1, p2, p3);
        set_z(i, values);
    }

    // Nothing can fail in the tests from here on. The copy carries over the atom order that
    // Connectivity may have changed, and w then names whichever record receives the result.
    if (New_Mol) *New_Mol = Mol;
    Molecule_Record& w = New_Mol ? *New_Mol : Mol;
    w.Atom_Coordinates = std::move(z);
    Set_Conn(w, 1, 0, 0, 0);
    Set_Conn(w, 2, 1, 0, 0);
    if (on_1) {
        Set_Conn(w, 3, 1, 2, 0);
    } else {
        Set_Conn(w, 3, 2, 1, 0);
    }
    if (Mol.In_Crystal) {
        w.Euler_Matrix = ef;
        w.Euler_Matrix_Set = true;
        // The new matrix is stored as polar angles, so Angle_Type must change with it; with "E"
        // left in place Calc_Euler_Matrix would add its 90 degree offsets and build another
        // matrix.
        w.Orientation = Polar_Angles(ef);
        w.Angle_Type = "P";
        w.Centre = centre;
    }
    w.Coordinates_Type = "Z";
}

void Spherical_to_ZMatrix(Molecule_Record& Mol, Molecule_Record* New_Mol, const Cell_Type* Cell) {
    Run_Conversion(
        Mol, New_Mol, 'S',
        "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
        "Error in Spherical_to_ZMatrix: No atoms are defined", [&](Molecule_Record& w) {
            return Chain_Steps(
                w, "Spherical_to_Zmatrix",
                [&](Molecule_Record& x) { return Spherical_To_Cartesian_Step(x); },
                [&](Molecule_Record& x) {
                    // Converts x in place. The routine returns nothing, so a failure shows only in
                    // Molecule_Error and not in the true returned here. Cell may be null, and a
                    // molecule in a crystal then needs its first atom at the origin.
                    Cartesian_to_Zmatrix(x, nullptr, Cell);
                    return true;
                });
        });
}

void Fractional_to_Zmatrix(Molecule_Record& Mol, const Cell_Type& Cell, Molecule_Record* New_Mol) {
    Run_Conversion(
        Mol, New_Mol, 'F',
        "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
        "Error in Fractional_to_Zmatrix: No atoms are defined", [&](Molecule_Record& w) {
            return Chain_Steps(
                w, "Fractional_to_Zmatrix",
                [&](Molecule_Record& x) { return Fractional_To_Cartesian_Step(x, Cell); },
                [&](Molecule_Record& x) {
                    // The cell is passed on, so a first atom away from the origin is accepted and
                    // the centre is moved instead.
                    Cartesian_to_Zmatrix(x, nullptr, &Cell);
                    return true;
                });
        });
}

void Zmatrix_to_Fractional(Molecule_Record& Mol, const Cell_Type& Cell, Molecule_Record* New_Mol) {
    Run_Conversion(
        Mol, New_Mol, 'Z',
        "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
        "Error in Zmatrix_to_Fractional: No atoms found", [&](Molecule_Record& w) {
            // The && keeps the second step from reading coordinates that a failed first step has
            // only partly converted.
            return Zmatrix_To_Cartesian_Step(w) && Cartesian_To_Fractional_Step(w, Cell);
        });
}

void Zmatrix_to_Spherical(Molecule_Record& Mol, Molecule_Record* New_Mol) {
    Run_Conversion(
        Mol, New_Mol, 'Z',
        "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
        "Error in Zmatrix_to_Spherical: No atoms found", [&](Molecule_Record& w) {
            return Chain_Steps(
                w, "Zmatrix_to_Spherical",
                [&](Molecule_Record& x) { return Zmatrix_To_Cartesian_Step(x); },
                [&](Molecule_Record& x) { return Cartesian_To_Spherical_Step(x); });
        });
}

void Calc_Zmatrix_Position(const Vec3& Values, Vec3& Position, const Vec3& A, const Vec3& B,
                           const Vec3& C) {
    // With an undefined frame the atom is put on A and no error is set, so a caller that must know
    // has to test the points itself.
    if (!Place(Values, A, B, C, Position)) Position = A;
}

void Calc_Distance_Angle_Torsion(Vec3& Values, const Vec3& P1, const Vec3& P2, const Vec3& P3,
                                 const Vec3& P4) {
    const Vec3 v = Minus(P1, P2), w = Minus(P3, P2);
    Values(1) = Length(v);
    // The angle at P2 is undefined when P1 or P3 coincides with it; 0 is returned then.
    Values(2) = (Length(v) < Tiny || Length(w) < Tiny) ? 0.0f : Angle_Between(v, w);
    float t = Calc_Dihedral_Angle(P1, P2, P3, P4);
    // A torsion within 0.001 of -180 is given as +180, so a flat trans arrangement has one value:
    // -179.9995 becomes 180, while -179.99 stays.
    if (std::abs(180.0f + t) <= 0.001f) t = 180.0f;
    Values(3) = t;
}

}  // namespace quarnel
