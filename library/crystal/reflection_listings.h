// Reflections module: two listings on a numbered unit (the standard output, unit 6, when none
// is given). The inequalities of the reciprocal asymmetric unit of a space group's Laue class,
// and a table of reflections with observed and calculated structure factors followed by their
// count and index ranges.
#pragma once

#include <optional>
#include <string_view>

#include "crystal/reflection_records.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Writes " => Reciprocal Asymmetric Unit " and the line " [<Laue class>]  <inequalities>",
// 123 characters after three blanks. The unit is chosen as for Get_Asu_Member. A group numbered
// outside 1-230 whose Laue class is none of the twelve known texts sets Reflections_Error
// (" SpaceGroup Laue Wrong") and writes nothing. The error state is not cleared on entry.
void Print_Reciprocal_Asu(const SpaceGroup_Record& Spg, std::optional<int> Unit = std::nullopt);

// Writes the reflections 1 to Count of the list with h, k, l, multiplicity, s, |Fobs|, its
// standard deviation, |Fc| and |Fobs| - |Fc|; the extremes of the indices are taken over the
// whole array. A Mode whose first three characters are "NUC" or "nuc" gives the neutron title,
// any other mode or none the X-ray title (with two empty lines before it when a mode is given).
void Write_Reflection_SF_List(const Reflection_List_Record& List,
                              std::optional<int> Unit = std::nullopt,
                              std::optional<std::string_view> Mode = std::nullopt);

}  // namespace quarnel
