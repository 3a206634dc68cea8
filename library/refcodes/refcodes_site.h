// Refinement-code parser: refinement codes and multipliers of an atom's coordinates and
// anisotropic displacement parameters (betas, order 11, 22, 33, 12, 13, 23) that keep its site
// symmetry. Components that share a code move together, each shift scaled by its multiplier; a
// component fixed by the site gets code 0 and multiplier 0.
//
// The position routine reads the relations from the symmetry-element texts of the site
// stabiliser; the beta routine averages a test tensor over the stabiliser and recognises the
// pattern of equal, opposite, halved and vanishing components. Both hand out a new code (the
// counter advanced by one) to every component whose code is 0 or negative and whose multiplier
// is not negligible, also when the site then fixes or links it; callers that refine one
// component at a time compare the counter with the component's code afterwards. Neither reports
// errors; with a unit they write a trace of what they found.
#pragma once

#include <optional>

#include "crystal/atom_records.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// A stabiliser of the caller's is used only when order, operators and translations are all
// given; otherwise it is computed from the position and the group.
void Get_Site_Position_Codes(const Vec3& position, const SpaceGroup_Record& group, int& counter,
                             IVec3& codes, Vec3& multipliers,
                             std::optional<int> order = std::nullopt,
                             const Array<int, 1>* operators = nullptr,
                             const Array<Vec3, 1>* translations = nullptr,
                             std::optional<int> unit = std::nullopt);

// On return the betas obey the relations of the site, and the multipliers hold the symmetry
// multipliers (0, 0.5, 1 or -1) of the relation found; the multipliers passed in only decide
// which components receive a new code.
void Get_Site_Beta_Codes(const Vec3& position, Vec6& betas, const SpaceGroup_Record& group,
                         int& counter, IVec6& codes, Vec6& multipliers,
                         std::optional<int> order = std::nullopt,
                         const Array<int, 1>* operators = nullptr,
                         std::optional<int> unit = std::nullopt);

}  // namespace quarnel
