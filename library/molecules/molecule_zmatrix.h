// Z-matrices: a Z-matrix row of atom i holds the distance to atom N1, the bond angle at N1
// between atom i and atom N2 and the torsion angle of the chain i, N1, N2, N3, where
// (N1, N2, N3) is the atom's Atom_Conn; atom 1 has no references, atom 2 one, atom 3 two.
// Torsions carry the sign of Calc_Dihedral_Angle, the opposite of the IUPAC sign, in both
// directions of the conversion; measured torsions lie in (-180, 180].
//
// The conversions follow the convention of molecule_frames.h (output emptied at entry, exact
// source letter, delivery only after success). In a Z-matrix molecule atom 1 stands at the
// origin of the molecule's frame, atom 2 on +x and atom 3 in the xy plane.
#pragma once

#include <optional>

#include "crystal/cell_core.h"
#include "molecules/molecule_records.h"

namespace quarnel {

// Places the atoms in the frame of atoms 1, 2 and 3. Every reference of atom i >= 4 must name
// an atom from 1 to i - 1, and the reference atoms must span a plane.
void Zmatrix_to_Cartesian(Molecule_Record& Mol, Molecule_Record* New_Mol = nullptr);

// Chooses N1, N2 and N3 of every atom of a Cartesian molecule among earlier atoms, preferring
// partners (Dmin <= d <= Dmax, 0.6 and 3.0 A when absent, not both "H") and among them the
// nearest; reorders the atoms first (every per-atom array alike) when some atom has no partner
// before it. "Error in Connectivity: Some Index are zeros" when an atom is left without one.
void Connectivity(Molecule_Record& Mol, std::optional<float> Dmin = std::nullopt,
                  std::optional<float> Dmax = std::nullopt);

// Measures every atom against its references (derived by Connectivity, on Mol itself, when
// Connectivity_Set is false). For a molecule in a crystal the orientation becomes that of the
// frame of atoms 1 to 3: Euler_Matrix = E F, Orientation its polar angles (Angle_Type "P"),
// and, with a cell, Centre moves by Orth_Cr_cel (E X1) so that every atom keeps its place in
// the crystal; without a cell atom 1 must lie at the origin.
void Cartesian_to_Zmatrix(Molecule_Record& Mol, Molecule_Record* New_Mol = nullptr,
                          const Cell_Type* Cell = nullptr, std::optional<float> Dmin = std::nullopt,
                          std::optional<float> Dmax = std::nullopt);

// Through Cartesian coordinates; a failed step (or a flag already set after it) gives the
// "Intermediate procedure fail (I)!" or "(II)!" message.
void Spherical_to_ZMatrix(Molecule_Record& Mol, Molecule_Record* New_Mol = nullptr,
                          const Cell_Type* Cell = nullptr);
void Fractional_to_Zmatrix(Molecule_Record& Mol, const Cell_Type& Cell,
                           Molecule_Record* New_Mol = nullptr);

// Through Cartesian coordinates. Zmatrix_to_Fractional keeps the message of the step that
// failed (a molecule outside a crystal: that of Cartesian_to_Fractional) and delivers nothing.
void Zmatrix_to_Fractional(Molecule_Record& Mol, const Cell_Type& Cell,
                           Molecule_Record* New_Mol = nullptr);
void Zmatrix_to_Spherical(Molecule_Record& Mol, Molecule_Record* New_Mol = nullptr);

// Position of an atom from its (distance, bond angle, torsion) to A, B and C: distance to A,
// angle at A towards B, torsion about A-B towards C. A degenerate frame (A on B, or A, B, C on
// one line) gives A.
void Calc_Zmatrix_Position(const Vec3& Values, Vec3& Position, const Vec3& A, const Vec3& B,
                           const Vec3& C);

// (distance P1-P2, angle P1-P2-P3, torsion P1-P2-P3-P4) of P1; the inverse of
// Calc_Zmatrix_Position for angles in (0, 180) and torsions in (-180, 180]. The angle is 0 when
// P1 or P3 coincides with P2.
void Calc_Distance_Angle_Torsion(Vec3& Values, const Vec3& P1, const Vec3& P2, const Vec3& P3,
                                 const Vec3& P4);

}  // namespace quarnel
