/*
 * Generates reflections of a cell and space group by looping over a box of integer index triplets
 * and keeping the non-absent ones inside a shell of sin(theta)/lambda. Every generator clears the
 * error state, checks group, cell and limits, and refuses an oversized box before any loop starts.
 * One scan keeps to the asymmetric unit and its Friedel mates, the other visits the whole box in a
 * chosen loop order. Both hand survivors to a callback, which stores them with their multiplicity
 * and returns false once its capacity is reached. Bad input leaves an error message and a count of
 * zero.
 */
#include "crystal/reflection_generation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystal/reflection_absences.h"
#include "crystal/reflection_asu.h"
#include "crystal/reflection_equivalence.h"
#include "numerics/fixed_text.h"
#include "numerics/math_sort.h"

namespace quarnel {

namespace {

// Above this the index maximum 2 a smax + 1 no longer fits the arithmetic of the loops.
constexpr float Max_Index_Estimate = 1.0e7f;

void Raise(std::string_view routine, std::string_view what) {
    Set_Reflections_Error(" " + std::string(routine) + ": " + std::string(what));
}

// Establishes 1 <= Num_Reduced_Ops <= Multiplicity <= Operators.size(), so later loops over either
// count stay inside the operator list.
bool Group_Usable(const SpaceGroup_Record& spg, std::string_view routine) {
    if (spg.Multiplicity <= 0 || spg.Num_Reduced_Ops <= 0) {
        Raise(routine, "the space group has no symmetry operators");
        return false;
    }
    if (spg.Multiplicity > spg.Operators.size() || spg.Num_Reduced_Ops > spg.Multiplicity) {
        Raise(routine, "the operator counts of the space group exceed its operator list");
        return false;
    }
    return true;
}

// Lengths and GR are both checked because they serve different steps: the index maxima come from
// the lengths, the s of a triplet from GR.
bool Cell_Usable(const Cell_Type& cell, std::string_view routine) {
    bool usable = true;
    for (int i = 1; i <= 3; ++i)
        usable = usable && std::isfinite(cell.Lengths(i)) && cell.Lengths(i) > 0.0f;
    // A NaN in GR would carry over into s, and In_Shell rejects by comparisons that a NaN does not
    // meet, so such triplets would be kept.
    for (float g : cell.GR.m) usable = usable && std::isfinite(g);
    if (!usable) Raise(routine, "the cell is not set up (cell lengths must be positive)");
    return usable;
}

// Limits of s = sin(theta)/lambda, both inclusive. A shell with smin above smax is possible and
// holds nothing.
struct Shell {
    float smin = 0.0f, smax = 0.0f;
};

// Sets shell only on success. The order of the limits is not checked: 0.5 and 0.3 pass and give an
// empty shell, so callers that accept either order sort the values first.
bool Shell_Of_S(float smin, float smax, Shell& shell, std::string_view routine) {
    if (!(std::isfinite(smin) && std::isfinite(smax) && smin >= 0.0f && smax > 0.0f)) {
        Raise(routine,
              "sin(theta)/lambda limits must not be negative and the upper one must be positive");
        return false;
    }
    shell = {smin, smax};
    return true;
}

// The two values as s limits in either order, or as d-spacings when the mode begins with r.
bool Shell_Of_Values(float v1, float v2, std::string_view mode, Shell& shell,
                     std::string_view routine) {
    const float low = std::min(v1, v2), high = std::max(v1, v2);
    if (mode.empty() || (mode[0] != 'r' && mode[0] != 'R'))
        return Shell_Of_S(low, high, shell, routine);
    if (!(std::isfinite(low) && std::isfinite(high) && low > 0.0f)) {
        Raise(routine, "d-spacing limits must be positive");
        return false;
    }
    // From s = 1/(2d) the larger spacing gives the lower limit: spacings of 1 and 10 become smin =
    // 0.05 and smax = 0.5. A zero spacing has been refused above, so neither division is by zero.
    shell = {1.0f / (2.0f * high), 1.0f / (2.0f * low)};
    return true;
}

// Inclusive index bounds, with subscripts 1 to 3 standing for h, k and l. An upper bound below its
// lower one makes the box empty.
struct Box {
    IVec3 lo, hi;
};

// The triplets of the box, or a count above Max_Reflection_Candidates as soon as the product
// passes it (three sides of some 1e7 would overflow 64 bits).
std::int64_t Box_Count(const Box& box) {
    std::int64_t side[3];
    // The subtraction is done in 64 bits, since the difference of two int bounds may not fit an
    // int. A reversed pair of bounds counts as zero.
    for (int i = 1; i <= 3; ++i)
        side[i - 1] = std::max<std::int64_t>(std::int64_t(box.hi(i)) - box.lo(i) + 1, 0);
    // An empty side is settled here because the loop below divides by each side.
    if (side[0] == 0 || side[1] == 0 || side[2] == 0) return 0;
    std::int64_t n = 1;
    for (const std::int64_t k : side) {
        // Dividing the limit instead of multiplying first keeps n * k from overflowing: n * k
        // exceeds the limit exactly when n exceeds the integer quotient limit / k.
        if (n > Max_Reflection_Candidates / k) return Max_Reflection_Candidates + 1;
        n *= k;
    }
    return n;
}

// An empty box has a count of zero and passes; the scan over it then simply finds nothing.
bool Box_Fits(const Box& box, std::string_view routine) {
    if (Box_Count(box) <= Max_Reflection_Candidates) return true;
    Raise(routine, "the limits span more than " + std::to_string(Max_Reflection_Candidates) +
                       " index triplets");
    return false;
}

// nint(2 a smax + 1) for the three cell lengths.
bool Index_Maxima(const Cell_Type& cell, float smax, IVec3& max, std::string_view routine) {
    for (int i = 1; i <= 3; ++i) {
        const float x = 2.0f * cell.Lengths(i) * smax + 1.0f;
        // Written as a negated comparison so that a NaN is refused along with large values. An
        // infinite smax, which a tiny d-spacing can produce, also ends here, and the conversion to
        // int below stays in range.
        if (!(x <= Max_Index_Estimate)) {
            Raise(routine, "the limits span more than " +
                               std::to_string(Max_Reflection_Candidates) + " index triplets");
            return false;
        }
        // With a length of 5 and smax = 0.5, x is 6 and the index runs up to 6. Since h cannot
        // exceed 2 a smax = 5 inside the shell, the added 1 is a margin against rounding.
        max(i) = static_cast<int>(std::lround(x));
    }
    return true;
}

// Lower index bounds that cover the asymmetric unit of the group; with full_l the l range
// reaches down to -lmax as well. The -31m unit holds reflections of either sign of l, also for
// a group known only by its Laue class; the units on rhombohedral axes hold indices of either
// sign everywhere.
Box Unique_Box(const SpaceGroup_Record& spg, const IVec3& max, bool full_l) {
    // Starts with lower bounds of zero; the branches open only the indices that need negative
    // values. For maxima of 6, the triclinic branch gives 13 x 13 x 7 = 1183 triplets, and full_l
    // raises that to 13 x 13 x 13 = 2197.
    Box box{IVec3{}, max};
    const int n = spg.Number;
    const detail::Asu_Region region = detail::Asu_Region_Of(spg);
    // The rhombohedral test must precede the tests on the group number, because a group numbered
    // 143 to 148 would otherwise get only its k range opened.
    if (region == detail::Asu_Region::Rhombohedral_3 ||
        region == detail::Asu_Region::Rhombohedral_3m) {
        box.lo = IVec3{{-max(1), -max(2), -max(3)}};
    } else if (n <= 2 || n > 230) {
        box.lo = IVec3{{-max(1), -max(2), 0}};
    } else if (n <= 15) {
        if (detail::Monoclinic_Unique_Axis(spg) == 'a')
            box.lo(2) = -max(2);
        else
            box.lo(1) = -max(1);
    } else if (n >= 143 && n <= 148) {
        box.lo(2) = -max(2);
    }
    // Applied after the branches, so it widens l whatever they chose.
    if (full_l || region == detail::Asu_Region::Trigonal_31m) box.lo(3) = -max(3);
    return box;
}

// s = sin(theta)/lambda as Calc_Sinthl gives it, with the same grouping, inline for the loops.
class Sinthl_Of {
  public:
    // Keeps its own copy of the metric, so the functor does not depend on the cell after
    // construction.
    explicit Sinthl_Of(const Cell_Type& cell) : g_(cell.GR) {}
    float operator()(const IVec3& hkl) const {
        const float h = static_cast<float>(hkl(1)), k = static_cast<float>(hkl(2)),
                    l = static_cast<float>(hkl(3));
        // Half the square root of the quadratic form h G h, where the factor 2 accounts for the
        // symmetric off-diagonal terms. With g(1,1) = 0.04, the triplet (2,0,0) gives 0.5 *
        // sqrt(0.16) = 0.2.
        return 0.5f * std::sqrt(h * h * g_(1, 1) + k * k * g_(2, 2) + l * l * g_(3, 3) +
                                2.0f * (h * k * g_(1, 2) + h * l * g_(1, 3) + k * l * g_(2, 3)));
    }

  private:
    Mat3 g_;
};

// The origin has s = 0 and would pass a shell that starts at zero, so both scans exclude it
// explicitly.
bool Is_Origin(const IVec3& h) {
    return h(1) == 0 && h(2) == 0 && h(3) == 0;
}

bool In_Shell(float s, const Shell& shell) {
    return !(s > shell.smax || s < shell.smin);
}

// The decision of Is_Reflection_Absent with the operators grouped by rotation: h R = h is tested
// once for the translations of all centring copies of a rotation, which the loops over many
// candidates of centred groups need.
class Absence_Test {
  public:
    // Takes the full operator list up to Multiplicity, not just the reduced operators, so that
    // centring translations are tested too. An F-centred group of 192 operators with 48 rotations
    // ends up as 48 sets of 4 translations.
    explicit Absence_Test(const SpaceGroup_Record& spg) {
        const int n = std::min(spg.Multiplicity, spg.Operators.size());
        for (int i = 1; i <= n; ++i) {
            const Sym_Operator_Record& op = spg.Operators(i);
            auto same = [&op](const Rotation_Set& g) { return g.rotation == op.Rotation; };
            auto it = std::find_if(sets_.begin(), sets_.end(), same);
            // The insertion may move the storage of the vector, so the iterator is taken from its
            // return value before the translation is added.
            if (it == sets_.end()) it = sets_.insert(sets_.end(), Rotation_Set{op.Rotation, {}});
            it->translations.push_back(op.Translation);
        }
    }

    bool operator()(const IVec3& h) const {
        for (const Rotation_Set& g : sets_) {
            // A translation can forbid h only if its rotation leaves h unchanged, so a failed test
            // skips the whole set.
            if (!detail::Rotation_Keeps(h, g.rotation)) continue;
            for (const Vec3& t : g.translations)
                if (detail::Phase_Forbids(h, t)) return true;
        }
        return false;
    }

  private:
    struct Rotation_Set {
        IMat3 rotation;
        std::vector<Vec3> translations;
    };
    std::vector<Rotation_Set> sets_;
};

// The candidates of the unique generators in loop order (h outermost): for each one in the
// shell that lies in the asymmetric unit, or whose Friedel mate does, and is not absent,
// take(h, s, in_unit) is called; generation ends when it returns false.
template <class Take>
void Scan_Unique(const Cell_Type& cell, const SpaceGroup_Record& spg, const Box& box,
                 const Shell& shell, Take take) {
    const detail::Asu_Region region = detail::Asu_Region_Of(spg);
    // A group without a known region yields no candidates; no error is raised at this point.
    if (region == detail::Asu_Region::None) return;
    const Absence_Test absent(spg);
    const Sinthl_Of sinthl(cell);
    for (int h = box.lo(1); h <= box.hi(1); ++h)
        for (int k = box.lo(2); k <= box.hi(2); ++k)
            for (int l = box.lo(3); l <= box.hi(3); ++l) {
                // The tests are independent filters, taken cheapest first.
                const IVec3 hkl{{h, k, l}};
                if (Is_Origin(hkl)) continue;
                const bool in_unit = detail::In_Asu_Region(hkl, region);
                // A triplet outside the unit is passed on only if its negative lies inside. The
                // in_unit flag lets the callback decide whether such a mate counts as a reflection
                // of its own.
                if (!in_unit && !detail::In_Asu_Region(IVec3{{-h, -k, -l}}, region)) continue;
                const float s = sinthl(hkl);
                // The shell comparison comes first because it is much cheaper than going through
                // the rotation sets.
                if (!In_Shell(s, shell) || absent(hkl)) continue;
                if (!take(hkl, s, in_unit)) return;
            }
}

// Every non-absent candidate of the box in the shell, loops nested by ord.
template <class Take>
void Scan_All(const Cell_Type& cell, const SpaceGroup_Record& spg, const Box& box, const IVec3& ord,
              const Shell& shell, Take take) {
    // The order is read from its end: the third entry names the outermost loop and the first the
    // fastest. The default (3,2,1) therefore runs h outermost and l fastest, while (1,2,3) does
    // the reverse.
    const int outer = ord(3), middle = ord(2), inner = ord(1);
    const Absence_Test absent(spg);
    const Sinthl_Of sinthl(cell);
    IVec3 hkl;
    for (int a = box.lo(outer); a <= box.hi(outer); ++a)
        for (int b = box.lo(middle); b <= box.hi(middle); ++b)
            for (int c = box.lo(inner); c <= box.hi(inner); ++c) {
                // The loop variables go to the axes they stand for, so the callback receives (h,
                // k, l) whatever the nesting. This needs ord to be a permutation of 1 to 3; with a
                // repeated axis one index would stay unset.
                hkl(outer) = a, hkl(middle) = b, hkl(inner) = c;
                if (Is_Origin(hkl)) continue;
                const float s = sinthl(hkl);
                if (!In_Shell(s, shell) || absent(hkl)) continue;
                if (!take(hkl, s)) return;
            }
}

bool Inputs_Usable(const Cell_Type& cell, const SpaceGroup_Record& spg, std::string_view routine) {
    return Group_Usable(spg, routine) && Cell_Usable(cell, routine);
}

// The reflections of the sorted generators, at most capacity of them, in s order unless
// no_order is true. False after bad input.
bool Collect_Sorted(const Cell_Type& cell, const SpaceGroup_Record& spg, bool friedel, float v1,
                    float v2, std::string_view mode, int capacity, std::optional<bool> no_order,
                    std::string_view routine, std::vector<Reflection_Short_Record>& out) {
    // Cleared before the checks, so that after bad input the callers, which ignore the return
    // value, see an empty result and set N to 0.
    out.clear();
    Shell shell;
    IVec3 max;
    if (!Inputs_Usable(cell, spg, routine) || !Shell_Of_Values(v1, v2, mode, shell, routine) ||
        !Index_Maxima(cell, shell.smax, max, routine))
        return false;
    // Only group number 1 without Friedel's law asks for negative l here: both members of a pair
    // such as (1,1,2) and (-1,-1,-2) are then wanted, and the second lies below l = 0.
    const Box box = Unique_Box(spg, max, spg.Number == 1 && !friedel);
    if (!Box_Fits(box, routine)) return false;
    const std::size_t limit = static_cast<std::size_t>(std::max(capacity, 0));
    Scan_Unique(cell, spg, box, shell, [&](const IVec3& h, float s, bool in_unit) {
        // With Friedel's law a mate is already represented by the member in the unit. Returning
        // true skips it and lets the scan go on.
        if (!in_unit && friedel) return true;
        // The capacity cuts the scan in loop order, before any sorting: a full result holds the
        // first reflections met, not those of lowest s.
        if (out.size() + 1 > limit) return false;
        out.push_back({h, Calc_Reflection_Multiplicity(h, spg, friedel), s});
        return true;
    });
    if (no_order.value_or(false) || out.size() < 2) return true;
    const int n = static_cast<int>(out.size());
    Array<float, 1> keys(n);
    Array<int, 1> index(n);
    for (int i = 1; i <= n; ++i) keys(i) = out[i - 1].Sinthl;
    // The sort works on a copy of the s values and delivers 1-based positions, by which whole
    // records are then picked. For s values 0.3, 0.1, 0.2 the positions are 2, 3, 1.
    SORT(keys, n, index);
    std::vector<Reflection_Short_Record> sorted(out.size());
    for (int i = 1; i <= n; ++i) sorted[i - 1] = out[index(i) - 1];
    out.swap(sorted);
    return true;
}

// The index box and loop order of the generators of all reflections. False after bad input.
bool All_Reflections_Setup(const Cell_Type& cell, const SpaceGroup_Record& spg, float smin,
                           float smax, const std::optional<IVec3>& ord,
                           const std::optional<Mat<int, 3, 2>>& hlim, std::string_view routine,
                           Shell& shell, Box& box, IVec3& nesting) {
    if (!Inputs_Usable(cell, spg, routine) || !Shell_Of_S(smin, smax, shell, routine)) return false;
    nesting = ord.value_or(IVec3{{3, 2, 1}});
    IVec3 sorted = nesting;
    // Sorting a copy and comparing it with (1,2,3) accepts exactly the six permutations and leaves
    // the nesting itself untouched.
    std::sort(sorted.begin(), sorted.end());
    if (sorted != IVec3{{1, 2, 3}}) {
        Raise(routine, "the loop order must name the indices 1, 2 and 3 once each");
        return false;
    }
    // Given limits replace the box derived from the cell: row j holds the lower and upper bound of
    // index j. The shell still applies to the triplets inside them.
    if (hlim) {
        for (int j = 1; j <= 3; ++j) box.lo(j) = (*hlim)(j, 1), box.hi(j) = (*hlim)(j, 2);
    } else {
        IVec3 max;
        if (!Index_Maxima(cell, smax, max, routine)) return false;
        box = Box{IVec3{{-max(1), -max(2), -max(3)}}, max};
    }
    return Box_Fits(box, routine);
}

// (2 hmax + 1) (2 kmax + 1) (2 lmax + 1), held within the range of int.
int Cell_Box_Size(const Cell_Type& cell, float smax) {
    // Computed in double so that the product cannot overflow an int before it is capped. Lengths
    // of 5 with smax = 0.5 give 13 x 13 x 13 = 2197.
    double n = 1.0;
    for (int i = 1; i <= 3; ++i) n *= 2.0 * std::round(2.0f * cell.Lengths(i) * smax + 1.0f) + 1.0;
    return static_cast<int>(std::min(n, double(std::numeric_limits<int>::max())));
}

// Sizes the list to the number found, zero included, and sets only indices, multiplicity and s.
void Fill_List(const std::vector<Reflection_Short_Record>& found, Reflection_List_Record& list) {
    const int n = static_cast<int>(found.size());
    Allocate_Reflection_List(list, n);
    for (int i = 1; i <= n; ++i) {
        Reflection_Record& r = list.Reflections(i);
        r.Hkl = found[i - 1].Hkl;
        r.Mult = found[i - 1].Mult;
        r.Sinthl = found[i - 1].Sinthl;
    }
}

}  // namespace

void Gen_Unique_Hkl(const Cell_Type& Cell, const SpaceGroup_Record& Spg, bool Friedel, float S1,
                    float S2, int& N, Array<Reflection_Short_Record, 1>& Reflections) {
    constexpr std::string_view routine = "Gen_Unique_Hkl";
    Clear_Reflections_Error();
    // Zeroed before the checks because the early returns leave N as it is; afterwards it serves as
    // the running count of the callback.
    N = 0;
    Shell shell;
    IVec3 max;
    if (!Inputs_Usable(Cell, Spg, routine) ||
        !Shell_Of_S(std::min(S1, S2), std::max(S1, S2), shell, routine) ||
        !Index_Maxima(Cell, shell.smax, max, routine))
        return;
    const Box box = Unique_Box(Spg, max, false);
    if (!Box_Fits(box, routine)) return;
    const int capacity = Reflections.size();
    Scan_Unique(Cell, Spg, box, shell, [&](const IVec3& h, float s, bool in_unit) {
        // Mates outside the unit are dropped even without Friedel's law, unlike in Collect_Sorted;
        // Friedel affects only the multiplicity here.
        if (!in_unit) return true;
        if (N + 1 > capacity) return false;
        Reflections(++N) = {h, Calc_Reflection_Multiplicity(h, Spg, Friedel), s};
        return true;
    });
}

void Gen_Reflections_Sorted(const Cell_Type& Cell, const SpaceGroup_Record& Spg, bool Friedel,
                            float Value1, float Value2, std::string_view Mode, int& N,
                            Array<Reflection_Short_Record, 1>& Reflections,
                            std::optional<bool> No_Order) {
    Clear_Reflections_Error();
    std::vector<Reflection_Short_Record> found;
    Collect_Sorted(Cell, Spg, Friedel, Value1, Value2, Mode, Reflections.size(), No_Order,
                   "Gen_Reflections_Sorted", found);
    N = static_cast<int>(found.size());
    // The array size was passed as capacity, so N cannot exceed it. Elements beyond N are not
    // written.
    for (int i = 1; i <= N; ++i) Reflections(i) = found[i - 1];
}

void Gen_Reflections_Hkl_Array(const Cell_Type& Cell, const SpaceGroup_Record& Spg, bool Friedel,
                               float Value1, float Value2, std::string_view Mode, int& N,
                               Array<Reflection_Record, 1>& Reflections,
                               std::optional<bool> No_Order) {
    Clear_Reflections_Error();
    std::vector<Reflection_Short_Record> found;
    Collect_Sorted(Cell, Spg, Friedel, Value1, Value2, Mode, Reflections.size(), No_Order,
                   "Gen_Reflections_Hkl_Array", found);
    N = static_cast<int>(found.size());
    for (int i = 1; i <= N; ++i) {
        // Only three fields are assigned; the others keep what the caller's array held.
        Reflection_Record& r = Reflections(i);
        r.Hkl = found[i - 1].Hkl;
        r.Mult = found[i - 1].Mult;
        r.Sinthl = found[i - 1].Sinthl;
    }
}

void Gen_Reflection_List_Alloc(const Cell_Type& Cell, const SpaceGroup_Record& Spg, bool Friedel,
                               float Value1, float Value2, std::string_view Mode, int& N,
                               Reflection_List_Record& List, std::optional<bool> No_Order) {
    Clear_Reflections_Error();
    Allocate_Reflection_List(List);
    std::vector<Reflection_Short_Record> found;
    // N is read here as the largest number of reflections wanted and overwritten with the number
    // found below. A value of zero or less gives an empty list.
    Collect_Sorted(Cell, Spg, Friedel, Value1, Value2, Mode, N, No_Order,
                   "Gen_Reflection_List_Alloc", found);
    N = static_cast<int>(found.size());
    Fill_List(found, List);
}

void Gen_Reflections_Limits(const Cell_Type& Cell, const SpaceGroup_Record& Spg, float Smin,
                            float Smax, int& N, Array<Reflection_Short_Record, 1>& Reflections,
                            std::optional<IVec3> Ord, std::optional<Mat<int, 3, 2>> Hlim) {
    Clear_Reflections_Error();
    N = 0;
    Shell shell;
    Box box;
    IVec3 nesting;
    if (!All_Reflections_Setup(Cell, Spg, Smin, Smax, Ord, Hlim, "Gen_Reflections_Limits", shell,
                               box, nesting))
        return;
    const int capacity = Reflections.size();
    Scan_All(Cell, Spg, box, nesting, shell, [&](const IVec3& h, float s) {
        if (N + 1 > capacity) return false;
        // Every equivalent in the box gets its own entry, and each carries the full multiplicity,
        // so summing over the list must not weight by it again. Friedel's law is off, but a
        // centric group still counts h and -h together.
        Reflections(++N) = {h, Calc_Reflection_Multiplicity(h, Spg, false), s};
        return true;
    });
}

void Gen_Reflection_List_Limits(const Cell_Type& Cell, const SpaceGroup_Record& Spg, float Smin,
                                float Smax, int& N, Reflection_List_Record& List,
                                std::optional<IVec3> Ord, std::optional<Mat<int, 3, 2>> Hlim) {
    Clear_Reflections_Error();
    N = 0;
    // Done before the checks, since a return after bad input does not reach Fill_List.
    Allocate_Reflection_List(List);
    Shell shell;
    Box box;
    IVec3 nesting;
    if (!All_Reflections_Setup(Cell, Spg, Smin, Smax, Ord, Hlim, "Gen_Reflection_List_Limits",
                               shell, box, nesting))
        return;
    // The limit depends on the cell and Smax, not on Hlim. Without Hlim it equals the number of
    // triplets in the box, origin included, so it cannot cut the scan short.
    const std::size_t limit = static_cast<std::size_t>(Cell_Box_Size(Cell, Smax));
    std::vector<Reflection_Short_Record> found;
    Scan_All(Cell, Spg, box, nesting, shell, [&](const IVec3& h, float s) {
        if (found.size() >= limit) return false;
        found.push_back({h, Calc_Reflection_Multiplicity(h, Spg, false), s});
        return true;
    });
    N = static_cast<int>(found.size());
    Fill_List(found, List);
}

}  // namespace quarnel
