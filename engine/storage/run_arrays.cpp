#include "engine/storage/run_arrays.h"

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
    Array_Memory_Total -= a.counted_bytes();
    a.release();
}

}  // namespace

void Allocate_Refinement_Arrays() {
    for (Run_Array_Base* a : Run_Arrays()) {
        if (!In_Table(*a)) continue;
        if (!a->allocate(Allocation_Extents(*a))) {
            Report_Allocation_Error(a->name(), Array_Memory_Total);
            return;
        }
        Array_Memory_Total += a->counted_bytes();
    }
    Run_Array<float, 2>& weight = Reflection_Arrays.Intensity_Weight;
    if (!weight.is_allocated() && !weight.allocate(Allocation_Extents(weight)))
        Report_Allocation_Error(weight.name(), Array_Memory_Total);
    Forget_Reflection_Windows();
}

void Allocate_SimAnneal_Array() {
    Run_Array<float, 2>& y = Point_Arrays.Y;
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
    Reflection_Arrays.Intensity_Weight.release();
    Forget_Reflection_Windows();
}

void Forget_Reflection_Windows(int pattern) {
    for (int p = 0; p <= NPATT; ++p)
        if (pattern == 0 || p == pattern) Reflection_Windows[static_cast<std::size_t>(p)].clear();
}

void Report_Allocation_Error(std::string_view name, std::int64_t total) {
    namespace rt = quarnel::runtime;
    Write_Message(" => Error allocating " + std::string(quarnel::Trimmed(name)));
    Write_Message(rt::Format_Text("(a,i10,a)", "    Already allocated memory: ", total, " bytes"));
    Deallocate_Refinement_Arrays();
    Show_Stop_Warning("    Deallocation of memory and stop proceeds", 1);
}

}  // namespace engine
