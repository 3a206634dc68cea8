// Symmetry constraints on a symmetric second-rank tensor (anisotropic displacements, in the
// order 11, 22, 33, 12, 13, 23) of an atom on a special position: which components the site
// symmetry makes equal, opposite, half of another or zero, the tensor values forced to obey
// them, and refinement codes and multipliers that move tied components together.
#pragma once

#include <optional>

#include "crystal/atom_records.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// A symmetric tensor with distinct entries (11 = 17, 22 = 13, 33 = 11, 12 = 7, 13 = 3, 23 = 5)
// whose sum over a site group shows which components the group ties together.
inline constexpr Mat3 Test_Tensor = Mat3::from_rows({{17, 7, 3}, {7, 13, 5}, {3, 5, 11}});

constexpr int Max_Site_Group_Order = 48;

// Finds the relations that the site group of `position` puts on the six components and applies
// them. Components whose code is below 1 and whose multiplier exceeds 0.01 in magnitude first
// get new parameter numbers from counter. On return, multipliers hold the relation (a tied
// component equals its multiplier times the component whose code it shares), codes the shared
// numbers (0 for a component fixed at zero or with a negligible multiplier) and values obey
// the relations. The site group is given by order and operators (operator numbers into the
// group, the identity first) when both are passed, and found from the position otherwise. With
// a unit, the codes, the relation letters, the multipliers and the summed test tensor are
// listed there.
//
// A group without operators, or a site group that is empty or names operators the group does
// not hold, raises the atoms error and changes nothing.
void Get_Tensor_Constraints(const Vec3& position, Vec6& values, const SpaceGroup_Record& group,
                            int& counter, IVec6& codes, Vec6& multipliers,
                            std::optional<int> order = std::nullopt,
                            const Array<int, 1>* operators = nullptr,
                            std::optional<int> unit = std::nullopt);

}  // namespace quarnel
