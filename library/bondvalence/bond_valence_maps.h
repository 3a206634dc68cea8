// Maps of one mobile ion (the test ion) over a grid of the unit cell: the bond-valence sum it
// would have at every point, and its bond-valence energy (a Morse attraction to the ions of
// opposite charge and a screened Coulomb repulsion from the others).
//
// The test ion is a species of the configuration: every atom of its species is left out of the
// cell, whose atoms come from the configuration under all operators of the group. Grid point
// (i, j, k), 0-based, is the fractional point (i/ndimx, j/ndimy, k/ndimz); its value sums over
// every image of every cell atom within the cut-off (a distance below 0.0001 angstrom counts as
// 0.0001). Each map writes a text map, the stem with ".map" (the grid after a "DENSITY_MAP"
// line, ten values a line), on a free unit, and a periodic grid file, the stem with "_bvs" or
// "_bvel" and ".pgrid". Errors (no atoms, a grid division below 1, a cut-off not above 0, a
// test ion that is no species, unset pair parameters, a file that cannot be written) set the
// module's error; a failure found before the calculation writes no file.
#pragma once

#include <optional>
#include <string_view>

#include "bondvalence/bond_valence_core.h"
#include "crystal/cell_core.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// The bond-valence-sum map with Bvs_Pair_D0 and Bvs_Pair_B at (test-ion species, atom
// species); ions of the test ion's sign add only to a repulsion sum. Without `delta` the text
// map lists the favourable positions (deviation of the sum from the valence below 0.15, at
// most ndimx, one within 0.8 angstrom); with it, only points within delta of the valence whose
// repulsion is at most 0.01 keep their sum, and `volume`, when given, receives their volume.
void Build_Bvs_Map(const Bv_Config_List_Record& config, const SpaceGroup_Record& group,
                   const Cell_Type& cell, std::string_view stem, int ndimx, int ndimy, int ndimz,
                   std::string_view test_ion, float cutoff, std::optional<float> delta = {},
                   float* volume = nullptr);

// The energy landscape in eV with the Morse constants of Set_Bvel_Pair_Params. With `delta`
// and all three results given: the smallest energy, the number of points at most delta above
// it and their volume. `text_map`: absent, no text map; false, the point-list form (x, y, z,
// energy and the number of contributions of every point); true, the DENSITY_MAP form. A map
// with an energy single precision cannot hold (Morse terms whose exponent runs beyond its
// range) writes no file and leaves the module's error, Bvel_Energy_Not_Finite_Text.
inline constexpr std::string_view Bvel_Energy_Not_Finite_Text =
    " The energy landscape has no finite value in single precision: a Morse term "
    "D0*[{exp(alpha(dmin-d))-1}^2-1] within the cutoff is beyond it";
void Build_Bvel_Map(const Bv_Config_List_Record& config, const SpaceGroup_Record& group,
                    const Cell_Type& cell, std::string_view stem, int ndimx, int ndimy, int ndimz,
                    std::string_view test_ion, float cutoff, std::optional<float> delta = {},
                    float* volume = nullptr, float* min_energy = nullptr,
                    int* point_count = nullptr, std::optional<bool> text_map = {});

}  // namespace quarnel
