// Atoms of the unit cell: the expansion of an asymmetric unit into every atom of a cell, the
// record that keeps the atoms of a cell as parallel arrays with neighbour lists and distinct
// distances, the conversions between that record and an atom list, and the equivalent
// isotropic displacement of every atom of a list.
//
// The routines report bad input (lists that claim more atoms than they hold, records too small
// for what is asked of them, groups without operators) through the atoms module's error state
// and leave their outputs in the state each routine states.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr std::size_t Cell_Atom_Label_Length = 20;
constexpr int Cell_Atom_Free_Count = 10;

// The atoms of a cell. N atoms and at most L neighbours per atom, both fixed at allocation.
// A 3 x n array of vectors is held as n entries of Vec3.
struct Cell_Atoms_Record {
    int Atom_Count = 0;
    Array<std::string, 1> Labels;          // N texts of 20 characters
    Array<Vec3, 1> Positions;              // N fractional positions
    Array<float, 1> Charges;               // N
    Array<float, 1> Moments;               // N
    Array<float, 2> Free_Values;           // 10 x N, the first ten free values of an atom
    Array<int, 1> Neighbour_Count;         // N
    Array<int, 2> Neighbour_Atom;          // L x N: number of the neighbouring atom
    Array<float, 2> Neighbour_Distance;    // L x N, angstrom
    Array<Vec3, 2> Neighbour_Translation;  // L x N: centring plus lattice translation
    int Distinct_Count = 0;                // set by whoever fills the two lists below
    Array<float, 2> Distinct_Distances;    // N x L
    Array<std::string, 2> Distinct_Pairs;  // N x L label-pair keys of 20 characters
};

// Replaces cell_list by every image of the active atoms of `atoms` in the conventional cell
// (all operators of the group) or in a primitive cell (the operators of one lattice point).
// Each atom comes reduced to [0, 1) and is followed by its distinct images, labelled
// <label>_2, <label>_3, ... with multiplicity 1; an image that falls on a point already listed
// adds the atom's occupancy to that point. Inactive atoms are skipped.
void Expand_Atoms_To_Cell(const SpaceGroup_Record& group, const Atom_List_Record& atoms,
                          Atom_List_Record& cell_list, bool conventional);

// N = n m atoms and L = max(nint(0.74048 (dmax / 1.1)^3), N) neighbours. Arrays already
// allocated are kept whatever their size (free the record first to change N or L); one that is
// smaller than N or L raises the atoms error. Atom_Count becomes N and every array is cleared.
void Allocate_Cell_Atoms(int n, int m, float dmax, Cell_Atoms_Record& record);
// Releases every array; the two counts keep their values.
void Free_Cell_Atoms(Cell_Atoms_Record& record);

// The record's atoms into the first Atom_Count atoms of list, which must hold them: label,
// chemical symbol (the first two characters of the label), position, the ten free values,
// charge and moment, with occupancy 1, Biso 0, multiplicity 1 and atomic number 0.
void Convert_Cell_Atoms_To_List(const Cell_Atoms_Record& record, Atom_List_Record& list);
// The list's labels, positions and first ten free values into a record with room for them.
void Convert_List_To_Cell_Atoms(const Atom_List_Record& list, Cell_Atoms_Record& record);

// Uequiv of every atom from its six Aniso components, read as U, whatever its types.
void Set_Atom_List_Ueq(const Cell_Type& cell, Atom_List_Record& list);

// One atom of a list as the occupancy rule sees it: its position, its stored occupancy in the
// control file's convention occ = c m / M (c the chemical occupancy of the site, m its
// multiplicity, M the general one) and m, below 1 when unknown.
struct Site_Occupancy {
    Vec3 Position;
    float Occ = 0.0f;
    int Mult = 0;
};

// The factor q that divides the values v = occ M / m of a phase's atoms (occ when m or M is
// unknown) into the chemical occupancies of their sites, for the unit-cell content, ATZ, the
// bond-valence occupancies and every file that writes occupancies, where the atoms follow a
// control file, a QKF or a SHELX file (Scaled_Occupancies; a CIF's list is chemical as it
// stands). The values are chemical
// occupancies as they stand (q = 1), so that a partly occupied site keeps its own occupancy
// wherever it stands in the list, unless they evidently use another scale:
// - the first site's value exceeds 1, which no chemical occupancy can (occupancies given as m,
//   or as m/M times a factor), or
// - every site holds the same value as the first, at least two sites (a list written at one
//   scale throughout, such as m/M times a factor below 1).
// The scale is then the first site's value, that site being taken as full: the value of atom 1,
// plus that of atom 2 when the two stand on one point (|dx| + |dy| + |dz| < 0.001), as mixed
// sites are given. Comparisons allow the rounding of five decimals of each occupancy, and a
// scale off a whole number by no more than that rounding is that number, so that occupancies
// are written as refined and not divided by the rounding of the first. General, M, below 1
// leaves every value as stored.
float Occupancy_Normaliser(std::span<const Site_Occupancy> sites, float general,
                           bool* first_full = nullptr);

namespace atom_cell_detail {

// How many operators, from the first, give the images of one lattice point: the reduced
// operators and, in a centrosymmetric group, their products with the centre.
int Lattice_Point_Operator_Count(const SpaceGroup_Record& group);

// Whether the group holds operators that can be applied; raises the atoms error otherwise.
bool Group_Usable(const SpaceGroup_Record& group, std::string_view routine);

// Whether the list holds the atoms it counts; raises the atoms error otherwise.
bool List_Usable(const Atom_List_Record& list, std::string_view routine);

// <label without trailing blanks>_<n>, cut to 20 characters.
std::string Point_Label(std::string_view label, int n);

}  // namespace atom_cell_detail

}  // namespace quarnel
