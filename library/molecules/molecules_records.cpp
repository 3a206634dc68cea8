/*
 * Brings molecule and crystal records to a defined empty state, passes the molecule module's
 * errors to its shared state, and turns three orientation angles into a rotation matrix. The setup
 * routines replace the whole record first and size arrays afterwards, and raise no error for an
 * absent or non-positive count.
 */
#include "molecules/molecules_records.h"

#include "numerics/math_core.h"

namespace quarnel {

void Clear_Molecule_Error() {
    Molecule_Error_State.Clear();
}

void Set_Molecule_Error(std::string_view text) {
    Molecule_Error_State.Set(text);
}

void Setup_Molecule(Molecule_Record& Mol, std::optional<int> N) {
    Mol = Molecule_Record{};
    if (!N || *N <= 0) return;
    const int n = *N;
    // Must match the extent of every per-atom array, so a new per-atom array needs its own resize
    // below.
    Mol.N_Atoms = n;
    Mol.Atom_Label.resize(n);
    Mol.Atom_Type.resize(n);
    Mol.Atomic_Number.resize(n);
    Mol.Atom_Coordinates.resize(3, n);
    Mol.Coordinates_Mult.resize(3, n);
    Mol.Coordinates_Code.resize(3, n);
    Mol.Biso.resize(n);
    Mol.Biso_Mult.resize(n);
    Mol.Biso_Code.resize(n);
    Mol.Occ.resize(n);
    Mol.Occ_Mult.resize(n);
    Mol.Occ_Code.resize(n);
    Mol.Atom_Conn.resize(3, n);
}

void Reset_Molecular_Crystal(Molecular_Crystal_Record& Crystal, std::optional<int> N_Free,
                             std::optional<int> N_Mol) {
    // Also discards the cell and space group, so fill those in after this call.
    Crystal = Molecular_Crystal_Record{};
    if (N_Mol && *N_Mol > 0) {
        Crystal.N_Molecules = *N_Mol;
        // These molecules hold no atoms until Setup_Molecule sizes each one.
        Crystal.Molecules.resize(*N_Mol);
    }
    if (N_Free && *N_Free > 0) {
        Crystal.N_Free_Atoms = *N_Free;
        Crystal.Free_Atoms.resize(*N_Free);
        for (Atom_Record& atom : Crystal.Free_Atoms) Init_Atom_Site(atom);
    }
}

void Calc_Euler_Matrix(std::string_view Angle_Type, float Phi, float Theta, float Chi,
                       Mat3& Euler) {
    float phi = Phi, chi = Chi;
    // Euler (0, 90, 0) becomes phi = 90, chi = -90, giving rows (1, 0, 0), (0, 0, 1), (0, -1, 0).
    if (!Angle_Type.empty() && Angle_Type[0] == 'E') {
        phi = Phi + 90.0f;
        chi = Chi - 90.0f;
    }
    const float cp = Cos_Deg(phi), sp = Sin_Deg(phi);
    const float ct = Cos_Deg(Theta), st = Sin_Deg(Theta);
    const float cc = Cos_Deg(chi), sc = Sin_Deg(chi);
    Euler(1, 1) = cp * ct * cc - sp * sc;
    Euler(1, 2) = -cp * ct * sc - sp * cc;
    // Column 3 is the image of +z, which chi cannot change.
    Euler(1, 3) = cp * st;
    Euler(2, 1) = sp * ct * cc + cp * sc;
    Euler(2, 2) = cp * cc - sp * ct * sc;
    Euler(2, 3) = sp * st;
    Euler(3, 1) = -(cc * st);
    Euler(3, 2) = sc * st;
    Euler(3, 3) = ct;
}

}  // namespace quarnel
