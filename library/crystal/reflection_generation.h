// Reflections module: generation of the reflections of a cell and space group between two
// limits of s = sin(theta)/lambda, without the systematically absent ones, each with its
// multiplicity and s. The unique generators keep one reflection of each set of equivalents, the
// member of the reciprocal asymmetric unit; the others give every reflection of the shell.
//
// Candidates run over h, k, l up to nint(2 a smax + 1), nint(2 b smax + 1), nint(2 c smax + 1),
// from lower bounds that fit the asymmetric unit of the group (by number: the whole range for
// h and k and l >= 0 for groups 1, 2 and numbers outside 1-230, and so on). Both s limits are
// inclusive. A full output array ends the generation quietly with the reflections met first in
// loop order.
//
// Bad input sets the module's error state (cleared on entry) and gives no reflections: a group
// without operators or with counts beyond its operator list, a cell without positive lengths,
// limits that are negative or not numbers, an upper limit that is not positive, an ord that is
// not a permutation of 1, 2, 3, and limits whose index ranges would mean scanning more than
// Max_Reflection_Candidates index triplets.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "crystal/cell_core.h"
#include "crystal/reflection_records.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr std::int64_t Max_Reflection_Candidates = 250'000'000;

// The unique reflections with s between the two limits (either order), in loop order: h
// outermost, l innermost. Friedel only changes the multiplicity. N is the number stored, at most
// the size of the array.
void Gen_Unique_Hkl(const Cell_Type& Cell, const SpaceGroup_Record& Spg, bool Friedel, float S1,
                    float S2, int& N, Array<Reflection_Short_Record, 1>& Reflections);

// The unique reflections and, with Friedel false, the Friedel mates that the index ranges reach
// (the whole sphere for group 1), sorted by ascending s unless No_Order is true. A Mode
// beginning with "r" or "R" gives the limits as d-spacings in angstroms.
void Gen_Reflections_Sorted(const Cell_Type& Cell, const SpaceGroup_Record& Spg, bool Friedel,
                            float Value1, float Value2, std::string_view Mode, int& N,
                            Array<Reflection_Short_Record, 1>& Reflections,
                            std::optional<bool> No_Order = std::nullopt);

// As Gen_Reflections_Sorted, writing only Hkl, Mult and Sinthl of the records.
void Gen_Reflections_Hkl_Array(const Cell_Type& Cell, const SpaceGroup_Record& Spg, bool Friedel,
                               float Value1, float Value2, std::string_view Mode, int& N,
                               Array<Reflection_Record, 1>& Reflections,
                               std::optional<bool> No_Order = std::nullopt);

// As Gen_Reflections_Sorted into a list allocated here: N gives the largest number wanted and
// returns the number generated. The list's earlier array is released first; the records carry
// Hkl, Mult and Sinthl, every other field zero.
void Gen_Reflection_List_Alloc(const Cell_Type& Cell, const SpaceGroup_Record& Spg, bool Friedel,
                               float Value1, float Value2, std::string_view Mode, int& N,
                               Reflection_List_Record& List,
                               std::optional<bool> No_Order = std::nullopt);

// Every non-absent reflection with Smin <= s <= Smax (in this order), both Friedel mates and all
// equivalents, with the multiplicity without Friedel's law. The index ranges are -max..max, or
// Hlim(j, 1)..Hlim(j, 2) for index j; Ord(3) names the outermost loop and Ord(1) the innermost
// (default (3, 2, 1): h outermost, l innermost).
void Gen_Reflections_Limits(const Cell_Type& Cell, const SpaceGroup_Record& Spg, float Smin,
                            float Smax, int& N, Array<Reflection_Short_Record, 1>& Reflections,
                            std::optional<IVec3> Ord = std::nullopt,
                            std::optional<Mat<int, 3, 2>> Hlim = std::nullopt);

// As Gen_Reflections_Limits into a list allocated here, with at most (2 hmax + 1) (2 kmax + 1)
// (2 lmax + 1) reflections; the list's earlier array is released first.
void Gen_Reflection_List_Limits(const Cell_Type& Cell, const SpaceGroup_Record& Spg, float Smin,
                                float Smax, int& N, Reflection_List_Record& List,
                                std::optional<IVec3> Ord = std::nullopt,
                                std::optional<Mat<int, 3, 2>> Hlim = std::nullopt);

}  // namespace quarnel
