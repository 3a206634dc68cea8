// Symmetry module: the constraints that a symmetry operator of a site puts on the anisotropic
// displacement tensor of an atom on it.
//
// Components in the order 1 = B11, 2 = B22, 3 = B33, 4 = B12, 5 = B13, 6 = B23 (the same for
// B, beta or U in crystal axes). For each component k the result says that it equals
// Multipliers(k) times component Codes(k): Codes(k) = k with multiplier 1 is free, with 0 fixed
// at zero; another code j ties it to component j, which is then a free one; -1 (multiplier 0) is
// not resolved, which the module error state reports.
#pragma once

#include <string_view>

#include "numerics/array.h"

namespace quarnel {

using Aniso_Codes = Vec<int, 6>;
using Aniso_Multipliers = Vec<float, 6>;

// The constraints for a tensor left unchanged by the rotation Rot: R B R^T = B, the rule by
// which a tensor of crystal axes transforms (so on hexagonal axes a three-fold axis along c
// gives B22 = B11 and B12 = B11 / 2). Where a component follows another, the one with the
// lower number is normally the free one. Clears the module error state first; a component that
// is not a multiple of a single other one sets it with "Symmetry relations in B Factors are
// wrong! ".
void Get_Aniso_Constraints(const IMat3& Rot, Aniso_Codes& Codes, Aniso_Multipliers& Multipliers);

// The same for the rotation of an operator text such as -y,x-y,z (its translation unused). What
// the operator reader reports is not passed on: an unreadable text gives the constraints of the
// rotation read as far as the reader got.
void Get_Aniso_Constraints_Text(std::string_view Text, Aniso_Codes& Codes,
                                Aniso_Multipliers& Multipliers);

}  // namespace quarnel
