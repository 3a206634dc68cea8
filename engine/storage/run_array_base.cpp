/*
 * Keeps the list of run-time arrays and works out their extents and sizes. Each array enters
 * itself in the list as it is constructed, so a walk over the list meets the arrays in table
 * order. Planned extents come from the rules and the present dimensions, while the counted bytes
 * come from the extents an array has at the time of the call.
 */
#include <algorithm>
#include <limits>

#include "engine/storage/run_arrays.h"

namespace engine {

namespace {
std::vector<Run_Array_Base*>& run_array_registry() {
    // Built at the first call, so global arrays of different source files can register whichever
    // of them is constructed first.
    static std::vector<Run_Array_Base*> arrays;
    return arrays;
}
}  // namespace

const std::vector<Run_Array_Base*>& Run_Arrays() {
    return run_array_registry();
}

// The list holds plain pointers and nothing takes one out, so an array must live as long as the
// list is walked. Arrays of equal row stay in order of construction.
Run_Array_Base::Run_Array_Base(int row, std::string_view name, Element_Widths widths,
                               Reset_Step step, Column_Rule rule)
    : row_(row), name_(name), widths_(widths), step_(step), column_rule_(rule) {
    // Kept in table order, the arrays outside the table (row 0) at the end.
    auto& list = run_array_registry();
    const auto key = [](int r) { return r == 0 ? std::numeric_limits<int>::max() : r; };
    const auto at =
        std::upper_bound(list.begin(), list.end(), key(row),
                         [&](int k, const Run_Array_Base* a) { return k < key(a->row()); });
    list.insert(at, this);
}

bool Run_Array_Base::per_pattern() const {
    const Extent_Kind last = extent_rule(rank()).kind;
    return last == Extent_Kind::Patterns || last == Extent_Kind::Patterns_Min2;
}

bool Run_Array_Base::size_fits(const std::vector<int>& extents, std::size_t element_bytes) const {
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t bytes =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(widths_.stored), element_bytes);
    for (int e : extents) {
        if (e <= 0) return true;
        // This cannot wrap: the product so far is below 2^32 and an int extent below 2^31, so the
        // result fits in 64 bits before it meets the limit.
        bytes *= static_cast<std::uint64_t>(e);
        if (bytes > limit) return false;
    }
    return true;
}

std::int64_t Run_Array_Base::counted_bytes() const {
    std::int64_t elements = 1;
    for (int r = 1; r <= rank(); ++r) {
        const Extent rule = extent_rule(r);
        const std::vector<int> e = current_extents();
        // (0:Q) counts Q elements, not Q + 1.
        elements *= rule.lo == 0 ? std::max(e[r - 1] - 1, 0) : e[r - 1];
    }
    return elements * widths_.counted;
}

int Extent_Value(const Extent& rule) {
    int v = 0;
    switch (rule.kind) {
        case Extent_Kind::Fixed:
            v = rule.value;
            break;
        case Extent_Kind::Points:
            v = Dimensions.MaxPOINT;
            break;
        case Extent_Kind::Reflections:
            v = Dimensions.MaxREFLX;
            break;
        case Extent_Kind::Params:
            v = Dimensions.MaxPARAM;
            break;
        case Extent_Kind::Overlaps:
            v = Dimensions.MaxOVERL;
            break;
        case Extent_Kind::Patterns:
            v = Dimensions.Number_of_Patterns;
            break;
        case Extent_Kind::Patterns_Min2:
            v = std::max(2, Dimensions.Number_of_Patterns);
            break;
        case Extent_Kind::Pattern_Limit:
            v = NPATT;
            break;
    }
    v = std::max(v, 0);
    // A lower bound of 0 adds element 0: (0:Q) has Q + 1 elements.
    return rule.lo == 0 ? v + 1 : v;
}

std::vector<int> Allocation_Extents(const Run_Array_Base& a) {
    std::vector<int> e(a.rank());
    for (int r = 1; r <= a.rank(); ++r) e[r - 1] = Extent_Value(a.extent_rule(r));
    return e;
}

}  // namespace engine
