#pragma once
// The steps of a phase section below Write_Phase_Section, and what they share.

#include <string>
#include <string_view>

#include "engine/storage/engine_limits.h"
#include "numerics/array.h"

namespace engine {

// The operators of the symmetry listings were last written in the hexagonal family (operator
// codes 25 to 36) rather than the cubic one (1 to 24).
inline bool Hexa_Family_Flag = false;

// Operator codes: |code| selects a rotation part, a negative sign adds the inversion. The
// entry of a code in its family's table: cubic entries 1 to 48, hexagonal entries 1 to 24; 0
// for a code that selects none.
int Rotation_Entry(int code, bool hexagonal);
// The entry whose rotation part is the given matrix, 0 for none of the family.
int Rotation_Entry_Of(const quarnel::IMat3& rotation, bool hexagonal);
// The rotation part of an entry, right-justified in 14 columns (blank for entry 0).
std::string Rotation_Text(int entry, bool hexagonal);
// The symmetry symbol of an entry in the notation of the International Tables, 14 columns.
std::string Symmetry_Symbol(int entry, bool hexagonal);
// The rotation part with Dx, Dy, Dz (displacements) or Mx, My, Mz (moments): 13 columns in the
// cubic family, 19 in the hexagonal one.
std::string Matrix_Text(int entry, bool hexagonal, char variable);

// The first atom of phase f in the single atom numbering, less one.
int Atom_Offset(int f);

// The site symmetry, constraints and orbit of atom `atom` of phase f, on the symmetry file.
void Write_Site_Symmetry(int atom, int f);
// The heading of the site-symmetry section of phase f on the symmetry file, with its operators
// and its space group.
void Write_Symmetry_File_Heading(int f);

// The initial parameters of the atoms of phase f, by model kind.
void List_Initial_Atoms(int f);
// Occupations, layered coordinates, masses, ATZ, content of the cell and density of phase f.
void Report_Cell_Content(int f);
// The transformation matrix of a phase described in a multiple cell.
void List_Multiple_Cell_Matrix(int f);
// The parameters of phase f in every pattern it contributes to: cell volume, scale, shape and
// preferred orientation, codewords, size and strain models, peak shifts, cell constraints and
// local frames.
void List_Phase_Pattern_Parameters(int f);
// The codewords of the profile, scale and microstructure parameters of phase f in pattern p.
void List_Profile_Codewords(int f, int p);
// The description of a size-broadening model and of a strain model (nothing for a number
// without a model).
void Describe_Size_Model(int m);
void Describe_Strain_Model(int s);
// The size and strain models of phase f in pattern p: description, axes, hkl conditions and
// harmonic coefficients.
void List_Size_Strain_Models(int f, int p);
// The hkl-dependent peak-shift model of phase f in pattern p, with its parameters, axis and
// conditions; counts the conditions with n1 = n2 = n3 = 0 into Shift_Zero_Conditions.
void Report_Peak_Shift_Model(int f, int p);
// The propagation vectors of phase f, with their equivalence to their opposites.
void Report_Propagation_Vectors(int f);
// The soft distance, angle and moment constraints of phase f.
void List_Soft_Constraints(int f);
// The rotation matrix to the local Cartesian axes of an atom, from the frame line that names
// four atoms of phase f (atoms offset + 1 .. offset + Nat); the unit matrix, with a warning,
// when the line defines no frame.
void Set_Local_Axes_Matrix(int offset, int f, std::string_view line, quarnel::Mat3& R);
// The rotation to the local Cartesian axes of every density-model atom of phase f, from the
// atoms of its frame line or from its angle and axis, into Local_Frame_Matrix, with its listing.
void Set_Up_Local_Frames(int f);

// The normalised occupations of the atoms (occupancy over m/M, then over Occ_Norm), entry per
// atom of the single numbering.
inline quarnel::Array<float, 1> Normalised_Occupations(NATS);

}  // namespace engine
