/*
 * Brings molecule and crystal records into a defined state, sets or clears the error state that
 * the molecule routines share, and builds a rotation matrix from three angles. The crystal reset
 * relies on the molecule setup and calls it without a count, so its molecules have no atoms until
 * they are set up again with one.
 */
#include "molecules/molecule_records.h"

#include "numerics/math_core.h"

namespace quarnel {

void Clear_Molecule_Error() {
    Molecule_Error_State.Clear();
}

void Set_Molecule_Error(std::string_view text) {
    Molecule_Error_State.Set(text);
}

void Setup_Molecule(Molecule_Record& molecule, std::optional<int> n) {
    // Assigning a fresh record first drops the old arrays and flags, also when the count is
    // absent, zero or negative.
    molecule = Molecule_Record{};
    const int count = n.value_or(0);
    if (count <= 0) return;
    molecule.N_Atoms = count;
    molecule.Atom_Label = Array<std::string, 1>(count);
    molecule.Atom_Type = Array<std::string, 1>(count);
    molecule.Atomic_Number = Array<int, 1>(count);
    molecule.Atom_Coordinates = Array<float, 2>(3, count);
    molecule.Coordinates_Mult = Array<float, 2>(3, count);
    molecule.Coordinates_Code = Array<int, 2>(3, count);
    molecule.Biso = Array<float, 1>(count);
    molecule.Biso_Mult = Array<float, 1>(count);
    molecule.Biso_Code = Array<int, 1>(count);
    molecule.Occ = Array<float, 1>(count);
    molecule.Occ_Mult = Array<float, 1>(count);
    molecule.Occ_Code = Array<int, 1>(count);
    molecule.Atom_Conn = Array<int, 2>(3, count);
    // The numbers are zeroed explicitly; labels and types need no fill, because a std::string
    // starts out empty.
    molecule.Atomic_Number.fill(0);
    molecule.Atom_Coordinates.fill(0.0f);
    molecule.Coordinates_Mult.fill(0.0f);
    molecule.Coordinates_Code.fill(0);
    molecule.Biso.fill(0.0f);
    molecule.Biso_Mult.fill(0.0f);
    molecule.Biso_Code.fill(0);
    molecule.Occ.fill(0.0f);
    molecule.Occ_Mult.fill(0.0f);
    molecule.Occ_Code.fill(0);
    molecule.Atom_Conn.fill(0);
}

void Reset_Molecular_Crystal(Molecular_Crystal_Record& crystal, std::optional<int> n_free,
                             std::optional<int> n_molecules) {
    crystal = Molecular_Crystal_Record{};
    if (n_molecules.value_or(0) > 0) {
        crystal.N_Molecules = *n_molecules;
        crystal.Molecules = Array<Molecule_Record, 1>(*n_molecules);
        for (int i = 1; i <= *n_molecules; ++i) Setup_Molecule(crystal.Molecules(i));
    }
    if (n_free.value_or(0) > 0) {
        crystal.N_Free_Atoms = *n_free;
        crystal.Free_Atoms = Array<Atom_Record, 1>(*n_free);
        for (int i = 1; i <= *n_free; ++i) Init_Atom_Site(crystal.Free_Atoms(i));
    }
}

void Calc_Euler_Matrix(std::string_view Angle_Type, float Phi, float Theta, float Chi,
                       Mat3& Euler) {
    float phi = Phi, chi = Chi;
    // Euler angles 0, 0, 0 become phi = 90 and chi = -90, which cancel about z and give the
    // identity. An empty or lower-case type counts as polar.
    if (!Angle_Type.empty() && Angle_Type[0] == 'E') {
        phi = Phi + 90.0f;
        chi = Chi - 90.0f;
    }
    const float cp = Cos_Deg(phi), sp = Sin_Deg(phi);
    const float ct = Cos_Deg(Theta), st = Sin_Deg(Theta);
    const float cc = Cos_Deg(chi), sc = Sin_Deg(chi);
    Euler(1, 1) = cp * ct * cc - sp * sc;
    Euler(1, 2) = -cp * ct * sc - sp * cc;
    // The third column is the turned z axis; Polar_Angles reads phi and theta back from it, so
    // both must keep the same layout.
    Euler(1, 3) = cp * st;
    Euler(2, 1) = sp * ct * cc + cp * sc;
    Euler(2, 2) = cp * cc - sp * ct * sc;
    Euler(2, 3) = sp * st;
    Euler(3, 1) = -(cc * st);
    Euler(3, 2) = sc * st;
    Euler(3, 3) = ct;
}

}  // namespace quarnel
