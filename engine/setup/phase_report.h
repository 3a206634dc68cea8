#pragma once
// The phase sections of the run set-up: for every phase its heading and model, its symmetry
// (also in the symmetry file), its atoms with their site symmetry, the content of the cell with
// ATZ and the density, its parameters in every pattern it contributes to, its propagation
// vectors and soft constraints, and its reflections with their scattering data; then the limits
// and the names of the varied parameters.

#include "numerics/array.h"

namespace engine {

// The whole section of phase f, in the order of the listing.
void Write_Phase_Section(int f);

// The symmetry of phase f on unit u: the operators read from the control file or the space
// group built from the phase's symbol, with every operator of the reduced set. Fixes the Laue
// index and the centrosymmetry code of a phase given by its symbol; an illegal symbol stops the
// run.
void List_Phase_Symmetry(int f, int u);

// Performs the mass part of the unit-cell content of phase f: sets Site_Mult, Occ_Norm (by
// Phase_Occupancy_Normaliser) and the normalised occupations of its atoms, returns the mass of
// the cell content and ATZ = Occ_Norm^2 Mass_Sum (both 0 for a phase without atoms); with List,
// the mass of each atom goes to the listing.
void List_Atom_Masses(int f, float& Mass_Sum, float& ATZ, bool List);

// The factor that divides the values occ M / m of the atoms of phase f (their occupancies and
// site multiplicities Site_Mult as they stand) into their sites' chemical occupancies, by the
// rule of quarnel::Occupancy_Normaliser; first_full, when given, tells whether that rule took
// the first site as full. 1 for a phase without atoms.
float Phase_Occupancy_Normaliser(int f, bool* first_full = nullptr);

// The parameter limits, the settings of a global search, the names and starting values of the
// varied parameters, and " => End of preliminary calculations !".
void Report_Limits_And_Names();

// The limits given on the cell parameters of a refined pattern turned into limits on the
// reciprocal-metric terms that the refinement varies; true when some limit concerns a cell.
bool Convert_Cell_Limits();

// A right-handed orthonormal frame from two vectors: a along the first, b in their plane on the
// side of the second, c normal to it. error 1 (vectors left as the steps below leave them) when
// a is zero or the two are parallel.
void Build_Local_Frame(quarnel::Vec3& a, quarnel::Vec3& b, quarnel::Vec3& c, int& error);

}  // namespace engine
