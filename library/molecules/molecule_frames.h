// Conversions of a molecule between Cartesian, spherical and fractional coordinates, and the
// reference frame of a Cartesian molecule (which atoms come first, and the frame they define).
//
// Every conversion follows one convention: the output record, when given, is emptied at entry
// (so the same record may not serve as input and output); the input's Coordinates_Type must be
// the source letter (capital only) and N_Atoms positive; the work is done on a private copy,
// which is delivered into the output record or, without one, over the input only when the
// whole conversion succeeded. A failure sets Molecule_Error with its message; no conversion
// clears the flag, except that a molecule outside a crystal, coming from fractional coordinates,
// passes through Fix_Reference, which does.
//
// Placement in a crystal (In_Crystal): fractional = Centre + Orth_Cr_cel (Euler_Matrix c),
// Cartesian c = Euler_Matrix^T Cr_Orth_cel (fractional - Centre). Without Euler_Matrix_Set the
// matrix is built from Angle_Type and Orientation, stored, and the flag set.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell_core.h"
#include "molecules/molecule_records.h"

namespace quarnel {

// (r, theta, phi) in degrees to (x, y, z).
void Spherical_to_Cartesian(Molecule_Record& Mol, Molecule_Record* New_Mol = nullptr);

// (x, y, z) to (r, theta from +z, phi from +x), degrees; phi 0 on the z axis.
void Cartesian_to_Spherical(Molecule_Record& Mol, Molecule_Record* New_Mol = nullptr);

// Fractional to Cartesian. A molecule in a crystal is taken back into its own frame; one
// outside a crystal is put into the frame of its atoms 1, 2 and 3 (Fix_Orient_Cartesian), which
// needs three atoms that are neither coincident nor collinear.
void Fractional_to_Cartesian(Molecule_Record& Mol, const Cell_Type& Cell,
                             Molecule_Record* New_Mol = nullptr);

// Cartesian to fractional; the molecule must be in a crystal.
void Cartesian_to_Fractional(Molecule_Record& Mol, const Cell_Type& Cell,
                             Molecule_Record* New_Mol = nullptr);

// Through Cartesian coordinates; a failed step (or a flag already set) gives the step's
// "Intermediate procedure fail (I)!" or "(II)!" message.
void Spherical_to_Fractional(Molecule_Record& Mol, const Cell_Type& Cell,
                             Molecule_Record* New_Mol = nullptr);
void Fractional_to_Spherical(Molecule_Record& Mol, const Cell_Type& Cell,
                             Molecule_Record* New_Mol = nullptr);

// Moves the atoms Origin_Atom, X_Axis_Atom and XY_Plane_Atom (1, 2, 3 when absent) to
// positions 1, 2 and 3, the others following in their old order; every per-atom array moves
// with its atom and, when Connectivity_Set, every atom's references are renumbered. Clears the
// error state at entry. No coordinate changes.
void Fix_Reference(Molecule_Record& Mol, Molecule_Record* New_Mol = nullptr,
                   std::optional<int> Origin_Atom = std::nullopt,
                   std::optional<int> X_Axis_Atom = std::nullopt,
                   std::optional<int> XY_Plane_Atom = std::nullopt);

// Fix_Reference, then translates and rotates the (Cartesian) coordinates: atom 1 at the
// origin, atom 2 on +x, atom 3 in the xy plane with y > 0. Axes_Matrix receives the frame's
// axes as columns (input = atom 1 + Axes_Matrix new). Coordinates_Type is neither tested nor
// changed. Fewer than three atoms, or coincident or collinear reference atoms, are refused.
void Fix_Orient_Cartesian(Molecule_Record& Mol, Molecule_Record* New_Mol = nullptr,
                          std::optional<int> Origin_Atom = std::nullopt,
                          std::optional<int> X_Axis_Atom = std::nullopt,
                          std::optional<int> XY_Plane_Atom = std::nullopt,
                          Mat3* Axes_Matrix = nullptr);

namespace molecules_detail {

// The steps of the conversions above on a work record that has passed the letter and count
// tests; false (with the error set) when the step fails. The composite conversions chain them.
bool Spherical_To_Cartesian_Step(Molecule_Record& Work);
bool Cartesian_To_Spherical_Step(Molecule_Record& Work);
bool Fractional_To_Cartesian_Step(Molecule_Record& Work, const Cell_Type& Cell);
bool Cartesian_To_Fractional_Step(Molecule_Record& Work, const Cell_Type& Cell);

// Exchanges the per-atom arrays that no conversion changes (labels, types, atomic numbers,
// Biso, Occ and every multiplier and code) between two records.
void Swap_Atom_Properties(Molecule_Record& a, Molecule_Record& b);

// The frame of every conversion: empties New_Mol, tests the source letter and the atom count,
// runs `step` on a copy of Mol and delivers the copy when the step succeeds.
template <class Step>
void Run_Conversion(Molecule_Record& Mol, Molecule_Record* New_Mol, char Source,
                    std::string_view Wrong_Type, std::string_view No_Atoms, Step&& step) {
    if (New_Mol) *New_Mol = Molecule_Record{};
    if (Mol.Coordinates_Type.size() != 1 || Mol.Coordinates_Type[0] != Source) {
        return Set_Molecule_Error(Wrong_Type);
    }
    if (Mol.N_Atoms <= 0) return Set_Molecule_Error(No_Atoms);
    if (New_Mol || !Mol.Connectivity_Set) {
        // A step may reorder the atoms (the connectivity of a Z-matrix on its way): work on a
        // whole copy.
        Molecule_Record work = Mol;
        if (!step(work)) return;
        (New_Mol ? *New_Mol : Mol) = std::move(work);
        return;
    }
    // In place with the atom order fixed, a step changes only the fixed fields, the
    // coordinates and the references: those alone are kept to be put back on failure.
    Molecule_Record saved;
    Swap_Atom_Properties(Mol, saved);
    Molecule_Record kept = Mol;
    Swap_Atom_Properties(Mol, saved);
    if (!step(Mol)) {
        Swap_Atom_Properties(Mol, kept);
        Mol = std::move(kept);
    }
}

// The triple of atom i: column i of the 3 x n coordinates, which are held by columns.
inline Vec3 Atom(const Molecule_Record& m, int i) {
    const float* p = m.Atom_Coordinates.data() + 3 * (i - 1);
    return {{p[0], p[1], p[2]}};
}

inline void Set_Atom(Molecule_Record& m, int i, const Vec3& x) {
    float* p = m.Atom_Coordinates.data() + 3 * (i - 1);
    p[0] = x(1);
    p[1] = x(2);
    p[2] = x(3);
}

// The two steps of a composite conversion on its work record. A step that fails, or leaves the
// error flag set (also by an earlier failure nobody cleared), ends the chain with the routine's
// "Intermediate procedure fail (I)!" or "(II)!" message.
template <class First, class Second>
bool Chain_Steps(Molecule_Record& Work, std::string_view Routine, First&& first, Second&& second) {
    const std::string head = "Error in " + std::string(Routine) + ": Intermediate procedure fail ";
    if (!first(Work) || Molecule_Error) {
        Set_Molecule_Error(head + "(I)!");
        return false;
    }
    if (!second(Work) || Molecule_Error) {
        Set_Molecule_Error(head + "(II)!");
        return false;
    }
    return true;
}

// Rotation matrix of the molecule, built and stored when it is not set.
const Mat3& Orientation_Matrix(Molecule_Record& Work);

// Puts the atoms into the order given by their old numbers (`order`[k - 1] becomes atom k),
// moving every per-atom array; the references keep their values.
void Permute_Atoms(Molecule_Record& Mol, const std::vector<int>& order);

// A cell whose matrix has a determinant within 1.0e-6 of zero cannot carry coordinates.
bool Is_Singular(const Mat3& m);

}  // namespace molecules_detail

}  // namespace quarnel
