// Molecule records: one molecule with its atoms (`Molecule_Record`) and a crystal built from a
// cell, a space group, free atoms and molecules (`Molecular_Crystal_Record`), the routines that
// bring them into a defined state, the error state of the molecule module and the rotation
// matrix of a molecule's orientation angles.
//
// Every routine of the molecule module reports failure through `Molecule_Error` and
// `Molecule_Error_Text`. Only `Clear_Molecule_Error`, the block readers, `Get_Free_Atoms` and
// the reference-frame routine `Fix_Reference` clear it; every other routine only sets it, so a
// caller that tests the flag after a call clears it before the call.
//
// Records have value semantics: assigning one record to another is the whole-record copy of
// the conversions (every field, every per-atom array with its own extent, no shared storage).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "numerics/error_state.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr std::size_t Molecule_Name_Length = 80;
constexpr std::size_t Molecule_Label_Length = 20;
constexpr std::size_t Molecule_Type_Length = 4;

// One molecule. Reals are single precision. Refinable quantities come as triples: value,
// multiplier (what files and listings call the refinement code) and parameter number (0: not
// refined). Per-atom arrays run over atoms 1..N_Atoms; in two-dimensional arrays the atom is
// the second index (column i holds atom i).
struct Molecule_Record {
    std::string Molecule_Name;      // up to 80 characters
    int N_Atoms = 0;                // extent of every per-atom array
    bool In_Crystal = false;        // Centre, Orientation and the tensors are meaningful
    bool Euler_Matrix_Set = false;  // Euler_Matrix belongs to Orientation and Angle_Type
    bool Connectivity_Set = false;  // Atom_Conn complete, every reference an earlier atom
    std::string Angle_Type;         // "E" Euler (alpha, beta, gamma), else polar (PHI, THETA, CHI)
    std::string Coordinates_Type;   // "C", "F", "S" or "Z"
    std::string Thermal_Type;       // up to 3 characters: "T" in 1, "L" in 2, "S" in 3 when given
    Vec3 Centre{};                  // fractional position of the molecule's origin
    Vec3 Centre_Mult{};
    IVec3 Centre_Code{};
    Vec3 Orientation{};  // degrees, Euler or polar by Angle_Type
    Vec3 Orientation_Mult{};
    IVec3 Orientation_Code{};
    Vec6 T_Tensor{};  // T11, T22, T33, T12, T13, T23
    Vec6 T_Mult{};
    IVec6 T_Code{};
    Vec6 L_Tensor{};  // L11, L22, L33, L12, L13, L23
    Vec6 L_Mult{};
    IVec6 L_Code{};
    Mat3 S_Tensor{};  // (i, j) is Sij
    Mat3 S_Mult{};
    IMat3 S_Code{};
    Mat3 Euler_Matrix{};  // rotation of the molecule, from Orientation

    Array<std::string, 1> Atom_Label;  // up to 20 characters each
    Array<std::string, 1> Atom_Type;   // up to 4 characters each
    Array<int, 1> Atomic_Number;       // left 0 by the readers
    Array<float, 2> Atom_Coordinates;  // (3, n) in the letter of Coordinates_Type
    Array<float, 2> Coordinates_Mult;  // (3, n)
    Array<int, 2> Coordinates_Code;    // (3, n)
    Array<float, 1> Biso;
    Array<float, 1> Biso_Mult;
    Array<int, 1> Biso_Code;
    Array<float, 1> Occ;
    Array<float, 1> Occ_Mult;
    Array<int, 1> Occ_Code;
    Array<int, 2> Atom_Conn;  // (3, n): N1, N2, N3 of the Z-matrix row of each atom
};

struct Molecular_Crystal_Record {
    int N_Free_Atoms = 0;
    int N_Molecules = 0;
    Cell_Type Cell;
    SpaceGroup_Record Space_Group;
    Array<Atom_Record, 1> Free_Atoms;     // N_Free_Atoms of them when allocated
    Array<Molecule_Record, 1> Molecules;  // N_Molecules of them when allocated
};

inline Error_State Molecule_Error_State;
inline bool& Molecule_Error = Molecule_Error_State.Flag;
inline std::string& Molecule_Error_Text = Molecule_Error_State.Text;  // up to 150 characters

void Clear_Molecule_Error();
// Sets the flag and the message (cut at 150 characters).
void Set_Molecule_Error(std::string_view text);

// Discards every field and array of the molecule; with N > 0 sizes it for N atoms (labels and
// types blank, every number 0). Leaves the error state alone.
void Setup_Molecule(Molecule_Record& Mol, std::optional<int> N = std::nullopt);

// Returns the crystal to its empty state, then creates N_Mol empty molecules and N_Free free
// atoms (each as Init_Atom_Site leaves it) when these are given and positive.
void Reset_Molecular_Crystal(Molecular_Crystal_Record& Crystal,
                             std::optional<int> N_Free = std::nullopt,
                             std::optional<int> N_Mol = std::nullopt);

// Rotation matrix Rz(phi) Ry(theta) Rz(chi) of three orientation angles in degrees. When the
// first character of Angle_Type is exactly "E" the angles are Euler angles (alpha, beta, gamma)
// and phi = alpha + 90, chi = gamma - 90; any other letter reads them as polar angles.
void Calc_Euler_Matrix(std::string_view Angle_Type, float Phi, float Theta, float Chi, Mat3& Euler);

}  // namespace quarnel
