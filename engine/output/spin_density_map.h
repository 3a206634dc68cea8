#pragma once
// The spin-density map of a phase: spin-density structure factors of the unique reflections to
// sin(theta)/lambda = 1, spread over the space group onto a grid of powers of two with both h and
// -h, transformed to the density (1/V) sum F(h) exp(-2 pi i h.x) and saved as a .pgrid file.

#include <complex>
#include <functional>
#include <string>

#include "crystal/cell_core.h"
#include "crystal/reflection_records.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace engine {

// Grid divisions for a cell, the NN_GRID divisions of the phase (all 0: a step of 0.2 A) and
// the largest |h|, |k|, |l| of the reflections: the nearest count to the step, raised above
// twice the largest index and to a power of two from 8 on.
quarnel::IVec3 Spin_Density_Grid_Sizes(const quarnel::Cell_Type& cell,
                                       const quarnel::IVec3& nn_grid,
                                       const quarnel::IVec3& largest_index);

// The map from the structure factor of each unique reflection: false, with the message written,
// when the memory cannot be had. `capacity` bounds the reflections generated.
using Spin_Density_SF = std::function<std::complex<float>(const quarnel::Reflection_Record&)>;
bool Calc_Spin_Density_Map(const quarnel::Cell_Type& cell, const quarnel::SpaceGroup_Record& group,
                           const quarnel::IVec3& nn_grid, int capacity, const Spin_Density_SF& sf,
                           quarnel::Array<float, 3>& rho);

// The file stem of phase n's map: <code>_dens for the first phase of the job whose data are a
// spin density, <code>_dens_<n> for any other.
std::string Spin_Density_File_Stem(int n);

// The map of phase `phase` (its atoms follow `first_atom` atoms, `atom_count` of them) from the
// spin-density models of its atoms in `pattern`.
void Write_Spin_Density_Map(int pattern, int phase, int first_atom, int atom_count);

}  // namespace engine
