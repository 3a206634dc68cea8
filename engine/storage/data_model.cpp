/*
 * Resets the scalars of three fixed blocks one step at a time, and keeps a sorted registry that
 * each run-time array joins from its base constructor. Extent_Value turns one extent rule into an
 * element count from the current Dimensions, and Allocation_Extents collects those counts for an
 * array, so Dimensions must be filled in first. The size check takes such extents as an argument,
 * while the byte count reads the array's current ones.
 */
#include "engine/storage/data_model.h"

#include <algorithm>
#include <limits>

namespace engine {

// Assigning a value-initialised object to one base subobject restores that step's default member
// initialisers and leaves the other steps' scalars alone.
void Engine_Run_Controls::reset_scalars(Reset_Step step) {
    switch (step) {
        case Reset_Step::General:
            static_cast<Run_Controls_General&>(*this) = {};
            break;
        case Reset_Step::Pattern:
            static_cast<Run_Controls_Pattern&>(*this) = {};
            break;
        case Reset_Step::Phase_Table:
            static_cast<Run_Controls_Phase_Table&>(*this) = {};
            break;
        case Reset_Step::Phase_Pattern:
            static_cast<Run_Controls_Phase_Pattern&>(*this) = {};
            break;
        case Reset_Step::Parameters_Texts:
            static_cast<Run_Controls_Parameters&>(*this) = {};
            break;
        case Reset_Step::Run_Work:
            static_cast<Run_Controls_Work&>(*this) = {};
            break;
        case Reset_Step::Kept:
            break;
    }
}

void Engine_Atom_Arrays::reset_scalars(Reset_Step step) {
    if (step == Reset_Step::Parameters_Texts) static_cast<Atom_Arrays_Counts&>(*this) = {};
}

void Engine_Phase_Flags::reset_scalars(Reset_Step step) {
    if (step == Reset_Step::General) static_cast<Phase_Flags_General&>(*this) = {};
}

namespace {
// The function-local static is built on first call, so arrays constructed during static
// initialisation in any translation unit find a live list.
std::vector<Run_Array_Base*>& run_array_registry() {
    static std::vector<Run_Array_Base*> arrays;
    return arrays;
}
}  // namespace

const std::vector<Run_Array_Base*>& Run_Arrays() {
    return run_array_registry();
}

Run_Array_Base::Run_Array_Base(int row, std::string_view name, Element_Widths widths,
                               Reset_Step step, Column_Rule rule)
    : row_(row), name_(name), widths_(widths), step_(step), column_rule_(rule) {
    // Kept in table order, the arrays outside the table (row 0) at the end.
    auto& list = run_array_registry();
    const auto key = [](int r) { return r == 0 ? std::numeric_limits<int>::max() : r; };
    // upper_bound places an equal key after those already present, so arrays sharing a row, or all
    // with row 0, stay in construction order.
    const auto at =
        std::upper_bound(list.begin(), list.end(), key(row),
                         [&](int k, const Run_Array_Base* a) { return k < key(a->row()); });
    list.insert(at, this);
}

bool Run_Array_Base::per_pattern() const {
    const Extent_Kind last = extent_rule(rank()).kind;
    return last == Extent_Kind::Patterns || last == Extent_Kind::Patterns_Min2;
}

// Testing after every factor keeps the 64-bit product from wrapping: 4 bytes x 70000 x 20000 gives
// 5,600,000,000, above the limit of 4,294,967,295, so false.
bool Run_Array_Base::size_fits(const std::vector<int>& extents) const {
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t bytes = static_cast<std::uint64_t>(widths_.stored);
    for (int e : extents) {
        if (e <= 0) return true;
        bytes *= static_cast<std::uint64_t>(e);
        if (bytes > limit) return false;
    }
    return true;
}

std::int64_t Run_Array_Base::counted_bytes() const {
    std::int64_t elements = 1;
    for (int r = 1; r <= rank(); ++r) {
        const Extent rule = extent_rule(r);
        // The max keeps an extent of 0 from counting as -1.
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
    // A negative dimension counts as 0, yet a rule starting at 0 still yields one element.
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
