// Bond-valence sums of a configuration with polyhedron distortions and global instability
// indices, the bond valence of one distance, and the two costs a structure optimiser
// minimises.
//
// All of them read the configuration (species, radii, tolerance, and per atom its charge,
// multiplicity, species and bond-valence occupancy), the geometry module's Coordination_Arrays
// filled from the same atoms in the same order, and Bvs_Pair_D0 and Bvs_Pair_B indexed
// (central species, neighbour species). A neighbour of opposite charge is bonded when it lies
// within the radius sum of the two species times 1 + Tolerance / 100. A bonded pair whose d0
// is 0 (no parameters) adds no bond valence: the sums warn about it in the listing, the costs
// leave it out. A bonded pair with parameters but a B0 of 0, a configuration without atoms or
// with a zero occupancy-weighted cell content stop the routine with the module's error.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bondvalence/bond_valence_core.h"

namespace quarnel {

// Writes on the open unit `lun` the pair parameters, for every atom its bonds, coordination,
// average distance and distortion, valence sum and deviations, then the four instability
// indices; writes the atoms' summary lines and the indices to the summary file, named by
// the file code and "_sum.bvs", or "summary.bvs" without a code. Clears the module's error
// first; user lines, when both are given, override the pair parameters (an error they raise
// stays set while the listing goes on). Nothing is written when the inputs are unusable.
void Calc_BVS(const Bv_Config_List_Record& config, int lun, std::optional<int> n_user_lines = {},
              std::optional<std::span<const std::string>> user_lines = {},
              std::optional<std::string_view> file_code = {});

// s = exp((d0 - d) / b0) and its standard deviation s sigma_d / b0.
void Calc_Bond_Valence(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s);

// The mean (or, with `rms_form` true, the root-mean-square) multiplicity- and
// occupancy-weighted deviation of the valence sums from the charges over the cell content, in
// percent; atoms whose Free_Values(5) is above 0.01 are left out. `repulsion`, when given,
// receives the sum over like-charged neighbours of (0.8 (R1 + R2) / d)^18. Writes every
// treated atom's effective coordination into its Free_Values(3).
void Calc_Bvs_Cost(Bv_Config_List_Record& config, float& cost, float* repulsion = nullptr,
                   bool rms_form = false);

// The mean cost over every atom, and the repulsion q1 q2 / d + ((R1 + R2) / d)^18 over
// like-charged neighbours.
void Calc_Bvs_Repulsion_Cost(Bv_Config_List_Record& config, float& cost, float& repulsion);

}  // namespace quarnel
