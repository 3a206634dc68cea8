/*
 * Converts the coordinates of a molecule between spherical, Cartesian and fractional form, and
 * reorders or reorients its atoms by three reference atoms. The public conversions hand their
 * source letter, messages and a lambda to Run_Conversion; the arithmetic sits in the step
 * functions, with Cartesian as the hub that both spherical-fractional routes cross. Steps change
 * the record they are given and may leave it half converted when they fail, so they rely on
 * Run_Conversion to discard or restore it. Fix_Orient_Cartesian builds on Fix_Reference and also
 * supplies the frame for fractional molecules outside a crystal.
 */
#include "molecules/molecule_frames.h"

#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "numerics/algebra3d.h"
#include "numerics/math_core.h"

namespace quarnel {

namespace molecules_detail {

// The matrix is cached in the record, so a later change to Orientation or Angle_Type has no effect
// while Euler_Matrix_Set stays true. The returned reference points into Work and must not outlive
// it. In a conversion with an output record the matrix is stored in the delivered copy, not in the
// input.
const Mat3& Orientation_Matrix(Molecule_Record& Work) {
    if (!Work.Euler_Matrix_Set) {
        Calc_Euler_Matrix(Work.Angle_Type, Work.Orientation(1), Work.Orientation(2),
                          Work.Orientation(3), Work.Euler_Matrix);
        Work.Euler_Matrix_Set = true;
    }
    return Work.Euler_Matrix;
}

// The limit is absolute, not relative to the size of the elements: a diagonal matrix of 0.1 has
// determinant 0.001 and passes.
bool Is_Singular(const Mat3& m) {
    return std::abs(Determinant_3x3(m)) < 1.0e-6f;
}

namespace {

// Reads from a copy because target and source are the same array: with order {3, 1, 2}, element 1
// is overwritten by old 3 before old 1 is needed for element 2. Elements past order.size() keep
// their values.
template <class T>
void Permute_1D(Array<T, 1>& a, const std::vector<int>& order) {
    Array<T, 1> old = a;
    for (std::size_t k = 0; k < order.size(); ++k) a(int(k) + 1) = old(order[k]);
}

// Atoms are columns here, so whole columns move, however many rows the array has.
template <class T>
void Permute_2D(Array<T, 2>& a, const std::vector<int>& order) {
    Array<T, 2> old = a;
    for (std::size_t k = 0; k < order.size(); ++k) {
        for (int r = 1; r <= a.extent(1); ++r) a(r, int(k) + 1) = old(r, order[k]);
    }
}

}  // namespace

// Exchanging instead of copying lets Run_Conversion take these arrays out, copy the lighter
// remainder and put them back. Atom_Coordinates and Atom_Conn are left out because that copy is
// what restores them after a failed step; an array listed here is not restored, so no step may
// change one in place.
void Swap_Atom_Properties(Molecule_Record& a, Molecule_Record& b) {
    std::swap(a.Atom_Label, b.Atom_Label);
    std::swap(a.Atom_Type, b.Atom_Type);
    std::swap(a.Atomic_Number, b.Atomic_Number);
    std::swap(a.Coordinates_Mult, b.Coordinates_Mult);
    std::swap(a.Coordinates_Code, b.Coordinates_Code);
    std::swap(a.Biso, b.Biso);
    std::swap(a.Biso_Mult, b.Biso_Mult);
    std::swap(a.Biso_Code, b.Biso_Code);
    std::swap(a.Occ, b.Occ);
    std::swap(a.Occ_Mult, b.Occ_Mult);
    std::swap(a.Occ_Code, b.Occ_Code);
}

// The order must name each atom once. A per-atom array missing from this list would keep its old
// positions and end up describing other atoms. Columns of Atom_Conn move too, but their entries
// stay old atom numbers until Fix_Reference translates them.
void Permute_Atoms(Molecule_Record& Mol, const std::vector<int>& order) {
    Permute_1D(Mol.Atom_Label, order);
    Permute_1D(Mol.Atom_Type, order);
    Permute_1D(Mol.Atomic_Number, order);
    Permute_2D(Mol.Atom_Coordinates, order);
    Permute_2D(Mol.Coordinates_Mult, order);
    Permute_2D(Mol.Coordinates_Code, order);
    Permute_1D(Mol.Biso, order);
    Permute_1D(Mol.Biso_Mult, order);
    Permute_1D(Mol.Biso_Code, order);
    Permute_1D(Mol.Occ, order);
    Permute_1D(Mol.Occ_Mult, order);
    Permute_1D(Mol.Occ_Code, order);
    Permute_2D(Mol.Atom_Conn, order);
}

namespace {

Vec3 Times(const Mat3& a, const Vec3& x) {
    Vec3 y{};
    for (int k = 1; k <= 3; ++k) y(k) = a(k, 1) * x(1) + a(k, 2) * x(2) + a(k, 3) * x(3);
    return y;
}

// For a rotation matrix the transpose is the inverse, so this undoes Times without inverting
// anything.
Vec3 Transpose_Times(const Mat3& a, const Vec3& x) {
    Vec3 y{};
    for (int k = 1; k <= 3; ++k) y(k) = a(1, k) * x(1) + a(2, k) * x(2) + a(3, k) * x(3);
    return y;
}

float Length(const Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}

}  // namespace

// The three values are read before Set_Atom overwrites them. For r = 2, theta = 90, phi = 0 the
// sine of theta is 1 and the atom lands at (2, 0, 0).
bool Spherical_To_Cartesian_Step(Molecule_Record& Work) {
    for (int i = 1; i <= Work.N_Atoms; ++i) {
        const float r = Work.Atom_Coordinates(1, i), theta = Work.Atom_Coordinates(2, i),
                    phi = Work.Atom_Coordinates(3, i);
        const float st = Sin_Deg(theta);
        Set_Atom(Work, i, {{r * st * Cos_Deg(phi), r * st * Sin_Deg(phi), r * Cos_Deg(theta)}});
    }
    Work.Coordinates_Type = "C";
    return true;
}

bool Cartesian_To_Spherical_Step(Molecule_Record& Work) {
    for (int i = 1; i <= Work.N_Atoms; ++i) {
        float r = 0, theta = 0, phi = 0;
        Cart_To_Spheric_Coord(Atom(Work, i), r, theta, phi, "D");
        Set_Atom(Work, i, {{r, theta, phi}});
    }
    Work.Coordinates_Type = "S";
    return true;
}

bool Fractional_To_Cartesian_Step(Molecule_Record& Work, const Cell_Type& Cell) {
    if (Is_Singular(Cell.Cr_Orth_cel)) {
        Set_Molecule_Error("Error in Fractional_to_Cartesian: the cell is singular");
        return false;
    }
    // Inverse of the placement in Cartesian_To_Fractional_Step, undone in reverse order: the
    // centre comes off while still fractional, then the cell matrix, then the rotation.
    if (Work.In_Crystal) {
        const Mat3& e = Orientation_Matrix(Work);
        for (int i = 1; i <= Work.N_Atoms; ++i) {
            Vec3 d = Atom(Work, i);
            for (int k = 1; k <= 3; ++k) d(k) -= Work.Centre(k);
            Set_Atom(Work, i, Transpose_Times(e, Times(Cell.Cr_Orth_cel, d)));
        }
    } else {
        if (Work.N_Atoms < 3) {
            Set_Molecule_Error(
                "Error in Fractional_to_Cartesian: a molecule outside a crystal needs three "
                "atoms for its frame");
            return false;
        }
        // From here a failure leaves Work with Cartesian numbers under the letter F; the caller
        // must drop or restore it.
        for (int i = 1; i <= Work.N_Atoms; ++i) {
            Set_Atom(Work, i, Times(Cell.Cr_Orth_cel, Atom(Work, i)));
        }
        // With the default atoms 1, 2 and 3 nothing is reordered. The call clears the error flag
        // first, so the test below sees only its own failure, not an older one.
        Fix_Orient_Cartesian(Work);
        if (Molecule_Error) return false;
    }
    Work.Coordinates_Type = "C";
    return true;
}

bool Cartesian_To_Fractional_Step(Molecule_Record& Work, const Cell_Type& Cell) {
    if (!Work.In_Crystal) {
        Set_Molecule_Error(
            "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
        return false;
    }
    if (Is_Singular(Cell.Orth_Cr_cel)) {
        Set_Molecule_Error("Error in Cartesian_to_Fractional: the cell is singular");
        return false;
    }
    // The rotation must come before the cell matrix, since it acts on Cartesian axes, and the
    // centre is added last because it is fractional.
    const Mat3& e = Orientation_Matrix(Work);
    for (int i = 1; i <= Work.N_Atoms; ++i) {
        Vec3 f = Times(Cell.Orth_Cr_cel, Times(e, Atom(Work, i)));
        for (int k = 1; k <= 3; ++k) f(k) += Work.Centre(k);
        Set_Atom(Work, i, f);
    }
    Work.Coordinates_Type = "F";
    return true;
}

}  // namespace molecules_detail

using namespace molecules_detail;

// A single conversion does not look at an error flag set earlier: it can succeed and leave that
// flag standing, so a caller that tests the flag has to clear it first.
void Spherical_to_Cartesian(Molecule_Record& Mol, Molecule_Record* New_Mol) {
    Run_Conversion(Mol, New_Mol, 'S',
                   "Error in Spherical_to_Cartesian: the input molecule is not in Spherical "
                   "coordinates",
                   "Error in Spherical_to_Cartesian: No atoms are defined",
                   [](Molecule_Record& w) { return Spherical_To_Cartesian_Step(w); });
}

void Cartesian_to_Spherical(Molecule_Record& Mol, Molecule_Record* New_Mol) {
    Run_Conversion(Mol, New_Mol, 'C',
                   "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian "
                   "coordinates",
                   "Error in Cartesian_to_Spherical: No atoms are defined",
                   [](Molecule_Record& w) { return Cartesian_To_Spherical_Step(w); });
}

void Fractional_to_Cartesian(Molecule_Record& Mol, const Cell_Type& Cell,
                             Molecule_Record* New_Mol) {
    Run_Conversion(Mol, New_Mol, 'F',
                   "Error in Fractional_to_Cartesian: the input molecule is not in fractional "
                   "coordinates",
                   "Error in Fractional_to_Cartesian: No atoms are defined",
                   [&](Molecule_Record& w) { return Fractional_To_Cartesian_Step(w, Cell); });
}

void Cartesian_to_Fractional(Molecule_Record& Mol, const Cell_Type& Cell,
                             Molecule_Record* New_Mol) {
    Run_Conversion(Mol, New_Mol, 'C',
                   "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian "
                   "coordinates",
                   "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable",
                   [&](Molecule_Record& w) { return Cartesian_To_Fractional_Step(w, Cell); });
}

// A molecule outside a crystal passes the first step and is refused in the second, so the caller
// sees the "(II)!" message in place of the specific one.
void Spherical_to_Fractional(Molecule_Record& Mol, const Cell_Type& Cell,
                             Molecule_Record* New_Mol) {
    Run_Conversion(
        Mol, New_Mol, 'S',
        "Error in Spherical_to_Fractional: the input molecule is not in Spherical "
        "coordinates",
        "Error in Spherical_to_Fractional: No atoms are defined", [&](Molecule_Record& w) {
            return Chain_Steps(
                w, "Spherical_to_Fractional",
                [&](Molecule_Record& x) { return Spherical_To_Cartesian_Step(x); },
                [&](Molecule_Record& x) { return Cartesian_To_Fractional_Step(x, Cell); });
        });
}

// For a molecule in a crystal an old error flag ends the chain at "(I)!". Outside a crystal the
// first step clears it on the way, and the chain goes on.
void Fractional_to_Spherical(Molecule_Record& Mol, const Cell_Type& Cell,
                             Molecule_Record* New_Mol) {
    Run_Conversion(
        Mol, New_Mol, 'F',
        "Error in Fractional_to_Spherical: the input molecule is not in fractional "
        "coordinates",
        "Error in Fractional_to_Spherical: No atoms are defined", [&](Molecule_Record& w) {
            return Chain_Steps(
                w, "Fractional_to_Spherical",
                [&](Molecule_Record& x) { return Fractional_To_Cartesian_Step(x, Cell); },
                [&](Molecule_Record& x) { return Cartesian_To_Spherical_Step(x); });
        });
}

void Fix_Reference(Molecule_Record& Mol, Molecule_Record* New_Mol, std::optional<int> Origin_Atom,
                   std::optional<int> X_Axis_Atom, std::optional<int> XY_Plane_Atom) {
    if (New_Mol) *New_Mol = Molecule_Record{};
    // Defaults take part in the clash tests below: giving only X_Axis_Atom = 3 collides with the
    // default plane atom 3 and is refused.
    const int o = Origin_Atom.value_or(1), x = X_Axis_Atom.value_or(2),
              y = XY_Plane_Atom.value_or(3);
    Clear_Molecule_Error();
    if (o == x) return Set_Molecule_Error("The atom defining origin and X axis is the same");
    if (o == y || x == y) {
        return Set_Molecule_Error(
            "The atom defining the Plane XY is equal to the origin or that define the X axis");
    }
    const int n = Mol.N_Atoms;
    if (New_Mol && n <= 0) {
        return Set_Molecule_Error(
            "Error in Fix_Reference: The optional variable was not dimensioned!");
    }
    // With the default atoms no range test is made, so a molecule of one or two atoms passes
    // unchanged; Fix_Orient_Cartesian makes its own count test for that reason.
    const bool moves = o != 1 || x != 2 || y != 3;
    if (moves) {
        for (int k : {o, x, y}) {
            if (k < 1 || k > n) {
                return Set_Molecule_Error("Error in Fix_Reference: the reference atom " +
                                          std::to_string(k) + " is not an atom of the molecule");
            }
        }
    }
    Molecule_Record work = Mol;
    if (moves) {
        // For five atoms with o = 4, x = 2, y = 1 the order becomes {4, 2, 1, 3, 5}.
        std::vector<int> order = {o, x, y};
        for (int k = 1; k <= n; ++k) {
            if (k != o && k != x && k != y) order.push_back(k);
        }
        Permute_Atoms(work, order);
        if (work.Connectivity_Set) {
            // Inverts the order, from old number to new: in the example above new_number[4] = 1
            // and new_number[1] = 3, so a reference to old atom 4 becomes 1. Entries outside 1..n,
            // such as 0, are left as they are.
            std::vector<int> new_number(n + 1, 0);
            for (int k = 0; k < n; ++k) new_number[order[k]] = k + 1;
            for (int& e : work.Atom_Conn) {
                if (e >= 1 && e <= n) e = new_number[e];
            }
        }
    }
    if (New_Mol) {
        *New_Mol = std::move(work);
    } else {
        Mol = std::move(work);
    }
}

void Fix_Orient_Cartesian(Molecule_Record& Mol, Molecule_Record* New_Mol,
                          std::optional<int> Origin_Atom, std::optional<int> X_Axis_Atom,
                          std::optional<int> XY_Plane_Atom, Mat3* Axes_Matrix) {
    if (New_Mol) *New_Mol = Molecule_Record{};
    Molecule_Record work;
    // The reordering goes into work, so Mol stays untouched if a later test fails. An empty
    // molecule is already refused inside this call, because an output record is given.
    Fix_Reference(Mol, &work, Origin_Atom.value_or(1), X_Axis_Atom.value_or(2),
                  XY_Plane_Atom.value_or(3));
    if (Molecule_Error) return;
    const int n = work.N_Atoms;
    if (n < 3) {
        return Set_Molecule_Error(
            "Error in Fix_Orient_Cartesian: three atoms are needed to define the frame");
    }
    const Vec3 origin = Atom(work, 1);
    for (int i = 2; i <= n; ++i) {
        Vec3 p = Atom(work, i);
        for (int k = 1; k <= 3; ++k) p(k) -= origin(k);
        Set_Atom(work, i, p);
    }
    Set_Atom(work, 1, Vec3{});
    const Vec3 p2 = Atom(work, 2), p3 = Atom(work, 3);
    const float l2 = Length(p2);
    Vec3 ax{};
    // The guard avoids a division by zero; a zero axis then gives a zero product and is refused
    // below.
    for (int k = 1; k <= 3; ++k) ax(k) = l2 > 0 ? p2(k) / l2 : 0.0f;
    // As ax has unit length, the length of this product is the distance of atom 3 from the x axis,
    // which is what the collinearity limit measures.
    const Vec3 w = Vector_Product_3D(ax, p3);
    const float lw = Length(w);
    if (l2 < 1.0e-5f || lw < 1.0e-5f) {
        return Set_Molecule_Error(
            "Error in Fix_Orient_Cartesian: the reference atoms are coincident or collinear");
    }
    Vec3 az{};
    for (int k = 1; k <= 3; ++k) az(k) = w(k) / lw;
    // Already of unit length, since az and ax are perpendicular unit vectors. This order makes the
    // frame right-handed and gives atom 3 the y value lw, which is positive.
    const Vec3 ay = Vector_Product_3D(az, ax);
    // With the axes as rows, the product projects a vector on them. For p2 = (0, 0, 2) and p3 =
    // (0, 3, 1) the axes are (0, 0, 1), (0, 1, 0) and (-1, 0, 0), and the atoms become (2, 0, 0)
    // and (1, 3, 0).
    Mat3 r{};
    for (int j = 1; j <= 3; ++j) {
        r(1, j) = ax(j);
        r(2, j) = ay(j);
        r(3, j) = az(j);
    }
    // The transpose of r, which leads back from the new frame to the old axes. It is written only
    // once the reference atoms are accepted; after a failure the caller's matrix is unchanged.
    if (Axes_Matrix) {
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) (*Axes_Matrix)(i, j) = r(j, i);
        }
    }
    // Atom 1 is the zero vector and needs no rotation. Rounding can leave tiny values where atoms
    // 2 and 3 should have exact zeros.
    for (int i = 2; i <= n; ++i) Set_Atom(work, i, Times(r, Atom(work, i)));
    if (New_Mol) {
        *New_Mol = std::move(work);
    } else {
        Mol = std::move(work);
    }
}

}  // namespace quarnel
