// The bond-valence module's pair parameters: d0 and B0 of s = exp((d0 - d) / B0) for the sums,
// costs and bond-valence-sum maps, and the Morse constants of the energy landscapes, for every
// cation-anion pair of a configuration's species list, from the parameter tables or from lines
// the user gives.
//
// Every matrix is N_Species x N_Species, indexed by species in both dimensions and written for
// (i, j) and (j, i) alike; only cation-anion elements come from the tables. The matrices live
// until the next call of their setting routine. Bv_Pair_Ref is shared: whichever of the two
// setting routines ran last fills it.
//
// A bond-valence user line holds a cation key, an anion key, d0 and B0 ("CU+2 O-2 1.679 0.37",
// keys in any case); an energy user line the two keys and Nc, R0, R_cutoff, D0, Rmin, alpha.
// Both keys may be cations; two anions are refused.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "bondvalence/bond_valence_core.h"
#include "numerics/array.h"

namespace quarnel {

inline Array<float, 2> Bvs_Pair_D0;  // angstrom; 0 where the pair has no parameter
inline Array<float, 2> Bvs_Pair_B;   // angstrom; 0.37 after allocation
inline Array<int, 2> Bv_Pair_Ref;    // entry of Bv_Reference_List; 0 "Unknown"

inline Array<float, 2> Bvel_Pair_Nc;        // average coordination of the cation by the anion
inline Array<float, 2> Bvel_Pair_R0;        // angstrom
inline Array<float, 2> Bvel_Pair_R_Cutoff;  // angstrom, listed only
inline Array<float, 2> Bvel_Pair_D0;        // Morse depth, eV
inline Array<float, 2> Bvel_Pair_Rmin;      // Morse minimum, angstrom
inline Array<float, 2> Bvel_Pair_Alpha;     // Morse softness, 1/angstrom

// Fills Bvs_Pair_D0, Bvs_Pair_B and Bv_Pair_Ref from the bond-valence table, or cation by
// cation from the soft table first when `soft` (a flag whose presence alone counts) is true.
// A cation neither table knows takes the user lines, when given, or stops the call with
// " Cation not found on the internal list: " and its key. The tables loaded here are freed at
// the normal end.
void Set_Bvs_Pair_Params(const Bv_Config_List_Record& config, std::optional<int> n_user_lines = {},
                         std::optional<std::span<const std::string>> user_lines = {},
                         bool soft = false);

// Applies the user lines to the allocated pair arrays. A line of one to three words is refused
// ("Cation-Anion D0,b parameters must be provided"), as is one whose values are not numbers;
// lines applied before a failing one stay applied.
void Set_Bvs_User_Params(const Bv_Config_List_Record& config, int n_user_lines,
                         std::span<const std::string> user_lines);

// Fills the six Bvel_Pair_ matrices and Bv_Pair_Ref: from the energy-landscape table (oxide
// pairs only), or with `soft` true from the soft bond-valence and ion-properties tables, D0 and
// Rmin calculated. A cation the chosen source cannot serve (missing, or a row without Morse
// parameters) takes the user lines when given.
void Set_Bvel_Pair_Params(const Bv_Config_List_Record& config, std::optional<int> n_user = {},
                          std::optional<std::span<const std::string>> user_lines = {},
                          bool soft = false);

// Applies energy user lines to the allocated matrices; fewer than eight words are refused
// ("Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided").
void Read_Bvel_User_Params(const Bv_Config_List_Record& config, int n_user,
                           std::span<const std::string> user_lines);

namespace bond_valence_detail {

// Rmin and D0 of the Morse energy of a pair from its soft bond-valence parameters R0 and b,
// the cation's coordination Nc, the charges (the anion's taken by its magnitude), principal
// quantum numbers and softnesses, and the cation's block.
float Bvel_Rmin(float r0, float b, float nc, int q_cation, float s_cation, float s_anion);
float Bvel_D0(float b, float rmin, int q_cation, int q_anion, int p_cation, int p_anion,
              int block_cation);

// The pair arrays are allocated for this configuration's species list; otherwise the module
// error says that the pair parameters are not set.
bool Bvs_Pairs_Set_For(const Bv_Config_List_Record& config);
bool Bvel_Pairs_Set_For(const Bv_Config_List_Record& config);

}  // namespace bond_valence_detail

}  // namespace quarnel
