#pragma once
// Molecules of rigid-body phases given by Z-matrices (group option 4). The molecule's first atom
// carries its origin X0-Z0 (where atom 1 stands) and its orientation THETA, PHI, CHI (the group's
// rotation Rz(PHI) Ry(THETA) Rz(CHI)); every further atom carries its references N1, N2, N3 in
// slots 6-8 and its distance to N1 (angstroms), its bond angle at N1 towards N2 and its torsion
// about N1-N2 towards N3 (radians) in slots 9-11. Atom 1 stands at the frame's origin, atom 2 on
// its +x axis, atom 3 in its xy plane on the +y side.
//
// The engine keeps its own molecule records, in Z-matrix form, one per molecule over all phases
// in phase order; the positions are rebuilt from the atom parameters at every cycle and the
// molecules listed (Z-matrix, Cartesian and fractional forms) in the first cycle.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "crystal/cell_core.h"

namespace engine {

struct Engine_Molecule_Record {
    std::string Name;
    int Atom_Count = 0;
    bool Orientation_Set = false;
    bool Connectivity_Set = false;
    char Coordinate_Type = ' ';  // C Cartesian, F fractional, S spherical, Z Z-matrix
    std::string Tensor_Types;    // "ISO": no T, L or S
    double Centre[3] = {};       // fractional position of atom 1
    double Orientation[3] = {};  // PHI, THETA, CHI in degrees
    double T_Tensor[6] = {}, L_Tensor[6] = {}, S_Tensor[3][3] = {};
    double Euler_Matrix[3][3] = {};  // from the molecule's frame to the cell's Cartesian frame
    std::vector<std::string> Atom_Labels, Atom_Species;
    std::vector<std::array<double, 3>> Atom_Coords;  // Z-matrix: distance, angle, torsion (degrees)
    std::vector<double> Atom_Biso, Atom_Occ;
    std::vector<std::array<int, 3>> Atom_Conn;
};

// Empties the record (names blank, numbers 0) and gives it n atoms (none for n <= 0).
void Setup_Engine_Molecule(Engine_Molecule_Record& mol, int n);
void Allocate_Engine_Molecule(Engine_Molecule_Record& mol, int n);

// In place: the molecule's Cartesian coordinates in its own frame. False, with the reason in
// why and the record unchanged, when the molecule has fewer than three atoms, an atom refers to
// itself, a later atom or an atom outside the molecule, or its reference atoms coincide or lie
// on one line; `atom`, when given, gets the index (from 0) of the atom that cannot be placed.
bool Engine_Zmatrix_to_Cartesian(Engine_Molecule_Record& mol, std::string* why = nullptr,
                                 int* atom = nullptr);

// In place: Centre + Orth_Cr_cel Euler_Matrix x of every atom.
void Engine_Cartesian_to_Fractional(Engine_Molecule_Record& mol, const quarnel::Cell_Type& cell);

// The listing of the molecule on a unit (the run's listing is 7).
void List_Engine_Molecule(const Engine_Molecule_Record& mol, int unit = 6);

// The references N1, N2, N3 of every atom of a Cartesian molecule, chosen among the earlier atoms
// from the pairs bonded at dmin <= d <= dmax (two atoms labelled "H" are never bonded).
void Connectivity(Engine_Molecule_Record& mol, float dmin = 0.6f, float dmax = 3.0f);

// In place: a Cartesian molecule (its atoms in a frame that Euler_Matrix turns and Centre places
// in the cell) in Z-matrix form, with the origin and orientation of its own Z-matrix frame; the
// references derived by Connectivity unless Connectivity_Set. False, with Engine_Molecule_Error
// and its text set and the record unchanged, for fewer than three atoms, a wrong reference or
// first three atoms on one line; the error is cleared at every call.
bool Cartesian_to_Zmatrix(Engine_Molecule_Record& mol, const quarnel::Cell_Type& cell,
                          float dmin = 0.6f, float dmax = 3.0f);
inline bool Engine_Molecule_Error = false;
inline std::string Engine_Molecule_Error_Text;

// Builds, converts and places every molecule of phase iph (the groups of option 4 that the
// set-up registered) and lists them in the first cycle, unless the set-up's listing is quiet.
// Stops the run on a molecule that cannot be placed.
void Apply_Molecules(int iph);

// Places the n atoms of molecule group gn from its Z-matrix, silently: the set-up does so as soon
// as the molecule's atoms are registered, so that the satellites hung on them, later in the
// same set-up, start from where they stand in this cycle. False, with the atoms left where they
// were, for a molecule that cannot be placed (Apply_Molecules stops the run on it).
bool Place_Molecule_Group(int gn, int n);

// Molecule k (1 ..) over all phases, in Z-matrix form, as the last Apply_Molecules left it.
const Engine_Molecule_Record& Engine_Molecule(int k);

// The derivatives by the internal coordinates of the molecules' atoms of the phase: an atom's
// distance and angles move it and every atom placed from it. grad(iat) is the gradient of the
// result by the Cartesian offset of a phase atom; add(iat, slot, value) takes each derivative.
void Add_Molecule_Internal_Derivatives(int iph, const std::function<const double*(int)>& grad,
                                       const std::function<void(int, int, double)>& add);

}  // namespace engine
