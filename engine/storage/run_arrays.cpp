/*
 * Defines the array groups, allocates and releases them while keeping the memory total in step,
 * and looks after the per-reflection records kept beside them. Allocation adds an array's counted
 * bytes and release subtracts them, so the two must stay paired. A failed allocation reports,
 * releases everything and asks for the stop. Both allocating and releasing the whole table forget
 * the reflection records, which would otherwise describe an earlier list.
 */
#include "engine/storage/run_arrays.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

Engine_Parameter_Arrays Parameter_Arrays;
Engine_Overlap_Arrays Overlap_Arrays;
Engine_Reflection_Arrays Reflection_Arrays;
Engine_Point_Arrays Point_Arrays;
Engine_Mode_Arrays Mode_Arrays;

namespace {

bool In_Table(const Run_Array_Base& a) {
    return a.row() > 0;
}

void Release(Run_Array_Base& a) {
    if (!a.is_allocated()) return;
    // The count is taken from the present extents, so it has to come before the release.
    Array_Memory_Total -= a.counted_bytes();
    a.release();
}

}  // namespace

void Allocate_Refinement_Arrays() {
    for (Run_Array_Base* a : Run_Arrays()) {
        if (!In_Table(*a)) continue;
        // An array that is still allocated also fails here, so a repeated call needs
        // Deallocate_Refinement_Arrays first.
        if (!a->allocate(Allocation_Extents(*a))) {
            Report_Allocation_Error(a->name(), Array_Memory_Total);
            return;
        }
        Array_Memory_Total += a->counted_bytes();
    }
    Run_Array<float, 2>& weight = Reflection_Arrays.Intensity_Weight;
    if (!weight.is_allocated() && !weight.allocate(Allocation_Extents(weight)))
        Report_Allocation_Error(weight.name(), Array_Memory_Total);
    Forget_Reflection_Records();
}

void Allocate_SimAnneal_Array() {
    Run_Array<float, 2>& y = Point_Arrays.Y;
    // Released first because allocate refuses an array that is already held; this also takes the
    // old size off the total.
    Release(y);
    if (!y.allocate({Extent_Value(Run_Array_Group::P), 2})) {
        Report_Allocation_Error("Y_SimAnneal", Array_Memory_Total);
        return;
    }
    Array_Memory_Total += y.counted_bytes();
}

void Deallocate_Refinement_Arrays() {
    for (Run_Array_Base* a : Run_Arrays()) {
        if (In_Table(*a) && a != &Point_Arrays.WGHT) Release(*a);
    }
    Release(Point_Arrays.WGHT);
    // Released directly, since its bytes were never added to the total.
    Reflection_Arrays.Intensity_Weight.release();
    Forget_Reflection_Records();
}

void Forget_Reflection_Records(int pattern) {
    for (int p = 0; p <= NPATT; ++p)
        if (pattern == 0 || p == pattern) {
            Reflection_Windows[static_cast<std::size_t>(p)].clear();
            Kept_Peak_Positions[static_cast<std::size_t>(p)].clear();
            Generated_Phase_Lists[static_cast<std::size_t>(p)].clear();
        }
}

void Copy_Reflection_Records(int source, int target) {
    if (source < 1 || source > NPATT || target < 1 || target > NPATT) return;
    const auto s = static_cast<std::size_t>(source), t = static_cast<std::size_t>(target);
    Reflection_Windows[t] = Reflection_Windows[s];
    Kept_Peak_Positions[t] = Kept_Peak_Positions[s];
    Generated_Phase_Lists[t] = Generated_Phase_Lists[s];
}

Kept_Peak_Position Keep_Peak_Position(int refl, int pat, double T) {
    Kept_Peak_Position split;
    split.T = static_cast<float>(T);
    // The subtraction is done in double. For T 30.1 the nearest single is about 30.1000004, so
    // T_Low is about -0.0000004.
    split.T_Low = static_cast<float>(T - split.T);
    if (pat < 1 || pat > NPATT || refl < 1) return split;
    auto& kept = Kept_Peak_Positions[static_cast<std::size_t>(pat)];
    const auto j = static_cast<std::size_t>(refl);
    // Reflections skipped over get {0, 0}, which the lookup does not match to a nonzero position.
    if (kept.size() < j) kept.resize(j);
    kept[j - 1] = split;
    return split;
}

Kept_Peak_Position Kept_Peak_Position_At(int refl, int pat, float T) {
    if (pat >= 1 && pat <= NPATT && refl >= 1) {
        const auto& kept = Kept_Peak_Positions[static_cast<std::size_t>(pat)];
        const auto j = static_cast<std::size_t>(refl);
        if (j <= kept.size()) {
            const Kept_Peak_Position& k = kept[j - 1];
            // A position the parameters have left since is not the one now.
            const float near = 4.0f * std::numeric_limits<float>::epsilon() * std::fabs(T);
            // At T 30.1 the tolerance is about 0.000014. The kept pair is returned whole, because
            // T_Low belongs to k.T and not to the caller's T.
            if (std::fabs(k.T - T) <= near) return k;
        }
    }
    return {T, 0.0f};
}

void Report_Allocation_Error(std::string_view name, std::int64_t total) {
    namespace rt = quarnel::runtime;
    Write_Message(" => Error allocating " + std::string(quarnel::Trimmed(name)));
    Write_Message(rt::Format_Text("(a,i10,a)", "    Already allocated memory: ", total, " bytes"));
    Deallocate_Refinement_Arrays();
    Show_Stop_Warning("    Deallocation of memory and stop proceeds", 1);
}

}  // namespace engine
