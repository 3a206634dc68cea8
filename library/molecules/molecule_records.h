// Molecule records: one molecule with its atoms, and a molecular crystal built from a cell, a
// space group, free atoms and molecules; the routines that bring them into a defined state and
// the error state of the molecule module, and the rotation matrix of a molecule's orientation
// angles.
//
// Every routine of the molecule module reports failure through `Molecule_Error` and
// `Molecule_Error_Text`. Only `Clear_Molecule_Error`, the block readers, `Get_Free_Atoms` and
// the reference-frame routine `Fix_Reference` clear it; every other routine only sets it, so a
// caller that tests the flag after a call clears it before the call.
//
// Records have value semantics: assigning one record to another is the whole-record copy of
// the conversions (every field, every per-atom array with its own extent, no shared storage).
//
// Every refinable quantity comes as a value, a real multiplier (what files and listings call
// its refinement code) and an integer parameter number (0: not refined). Per-atom arrays are
// numbered from 1; two-dimensional ones have the atom as their second index.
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

inline Error_State Molecule_Error_State;
inline bool& Molecule_Error = Molecule_Error_State.Flag;
inline std::string& Molecule_Error_Text = Molecule_Error_State.Text;  // up to 150 characters

void Clear_Molecule_Error();
// Sets the flag and the message (cut at 150 characters).
void Set_Molecule_Error(std::string_view text);

constexpr std::size_t Molecule_Name_Length = 80;
constexpr std::size_t Molecule_Atom_Label_Length = 20;
constexpr std::size_t Molecule_Atom_Type_Length = 4;

struct Molecule_Record {
    std::string Molecule_Name;      // 80 characters
    int N_Atoms = 0;                // extent of every per-atom array
    bool In_Crystal = false;        // Centre, Orientation and the tensors are meaningful
    bool Euler_Matrix_Set = false;  // Euler_Matrix belongs to the current Orientation
    bool Connectivity_Set = false;  // Atom_Conn is complete and refers to earlier atoms
    std::string Angle_Type;         // "E" Euler angles, any other letter polar angles
    std::string Coordinates_Type;   // "C" Cartesian, "F" fractional, "S" spherical, "Z" Z-matrix
    std::string Thermal_Type;       // 3 characters: "T", "L", "S" where the tensor is given
    Vec3 Centre{};
    Vec3 Centre_Mult{};
    IVec3 Centre_Code{};
    Vec3 Orientation{};  // degrees
    Vec3 Orientation_Mult{};
    IVec3 Orientation_Code{};
    Vec6 T_Tensor{};  // T11, T22, T33, T12, T13, T23
    Vec6 T_Mult{};
    IVec6 T_Code{};
    Vec6 L_Tensor{};
    Vec6 L_Mult{};
    IVec6 L_Code{};
    Mat3 S_Tensor{};  // (i, j) is Sij
    Mat3 S_Mult{};
    IMat3 S_Code{};
    Mat3 Euler_Matrix{};

    Array<std::string, 1> Atom_Label;  // 20 characters
    Array<std::string, 1> Atom_Type;   // 4 characters
    Array<int, 1> Atomic_Number;
    Array<float, 2> Atom_Coordinates;  // (3, n)
    Array<float, 2> Coordinates_Mult;
    Array<int, 2> Coordinates_Code;
    Array<float, 1> Biso;
    Array<float, 1> Biso_Mult;
    Array<int, 1> Biso_Code;
    Array<float, 1> Occ;
    Array<float, 1> Occ_Mult;
    Array<int, 1> Occ_Code;
    Array<int, 2> Atom_Conn;  // (3, n): N1, N2, N3
};

struct Molecular_Crystal_Record {
    int N_Free_Atoms = 0;
    int N_Molecules = 0;
    Cell_Type Cell;
    SpaceGroup_Record Space_Group;
    Array<Atom_Record, 1> Free_Atoms;
    Array<Molecule_Record, 1> Molecules;
};

// Empties the molecule (every field blank, zero or false, no arrays) and, for n > 0, sizes its
// per-atom arrays for n atoms (labels and types blank, every number 0).
void Setup_Molecule(Molecule_Record& molecule, std::optional<int> n = std::nullopt);

// Frees everything and returns the crystal to its default state; then n_molecules empty
// molecules and n_free initialised free atoms, for counts above 0.
void Reset_Molecular_Crystal(Molecular_Crystal_Record& crystal,
                             std::optional<int> n_free = std::nullopt,
                             std::optional<int> n_molecules = std::nullopt);

// Rotation matrix Rz(phi) Ry(theta) Rz(chi) of three orientation angles in degrees. When the
// first character of Angle_Type is exactly "E" the angles are Euler angles (alpha, beta, gamma)
// and phi = alpha + 90, chi = gamma - 90; any other letter reads them as polar angles.
void Calc_Euler_Matrix(std::string_view Angle_Type, float Phi, float Theta, float Chi, Mat3& Euler);

}  // namespace quarnel
