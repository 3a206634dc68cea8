#include "engine/storage/pattern_table.h"

#include <cstdint>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace {

constexpr std::string_view Resize_Failure = " => Error Allocating the incremented Pattern Arrays";

std::vector<Run_Array_Base*> Per_Pattern_Arrays() {
    std::vector<Run_Array_Base*> list;
    for (Run_Array_Base* a : Run_Arrays()) {
        if (a->row() > 0 && a->per_pattern()) list.push_back(a);
    }
    if (Reflection_Arrays.Intensity_Weight.is_allocated())
        list.push_back(&Reflection_Arrays.Intensity_Weight);
    return list;
}

int New_Columns(const Run_Array_Base& a, int patterns) {
    return a.column_rule() == Column_Rule::At_Least_Two ? std::max(patterns, 2) : patterns;
}

// Builds the re-allocated arrays beside the present ones; on any failure drops them all and
// reports, so that the job's arrays change together or not at all.
bool Prepare_Resize(const std::vector<Run_Array_Base*>& arrays, int patterns,
                    const std::vector<int>& column_map) {
    for (Run_Array_Base* a : arrays) {
        if (!a->prepare_columns(New_Columns(*a, patterns), column_map)) {
            for (Run_Array_Base* b : arrays) b->discard_columns();
            Write_Message(Resize_Failure);
            return false;
        }
    }
    return true;
}

void Commit_Resize(const std::vector<Run_Array_Base*>& arrays) {
    for (Run_Array_Base* a : arrays) a->commit_columns();
}

// The figures by which the pattern operations change Array_Memory_Total; the reflection arrays
// are counted at 121 bytes a reflection. Y adds its own column only beyond two patterns.
std::int64_t Pattern_Column_Bytes(bool y_column) {
    return 121LL * Dimensions.MaxREFLX + 24LL * Dimensions.MaxPOINT +
           (y_column ? 4LL * Dimensions.MaxPOINT : 0);
}

// Column k of the shrunk arrays takes the old column k before p and k + 1 from p on; columns
// beyond n - 1 (Y and VAR keep two) keep their own content.
std::vector<int> Shrink_Map(int p, int n) {
    std::vector<int> map(std::max(n - 1, 2));
    for (int k = 1; k <= static_cast<int>(map.size()); ++k) {
        map[k - 1] = k < p ? k : k <= n - 1 ? k + 1 : k;
    }
    return map;
}

void Copy_Run_File_Entries(int from, int to) {
    Run_File_Names(to) = Run_File_Names(from);
    Data_File_Extensions(to) = Data_File_Extensions(from);
    Resolution_File_Names(to) = Resolution_File_Names(from);
    Reflection_File_Is_Data_File(to) = Reflection_File_Is_Data_File(from);
}

}  // namespace

bool Grow_Pattern_Arrays() {
    const int n = Dimensions.Number_of_Patterns;
    if (n > NPATT - 1) {
        Write_Message(
            " => Error increasing the number of Patterns. You have the maximum possible!");
        return false;
    }
    const std::vector<Run_Array_Base*> arrays = Per_Pattern_Arrays();
    std::vector<int> map(std::max(n, 0));
    for (int k = 1; k <= n; ++k) map[k - 1] = k;
    if (!Prepare_Resize(arrays, n + 1, map)) return false;
    Commit_Resize(arrays);
    Array_Memory_Total += Pattern_Column_Bytes(n > 1);
    return true;
}

bool Shrink_Pattern_Arrays(int p) {
    const int n = Dimensions.Number_of_Patterns;
    if (n <= 1) {
        Write_Message(
            " => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
        return false;
    }
    if (p < 1 || p > n) {
        Write_Message(" => Error decreasing the number of Patterns. The pattern does not exist!");
        return false;
    }
    const std::vector<Run_Array_Base*> arrays = Per_Pattern_Arrays();
    if (!Prepare_Resize(arrays, n - 1, Shrink_Map(p, n))) return false;
    Commit_Resize(arrays);
    Array_Memory_Total -= Pattern_Column_Bytes(n > 2);
    return true;
}

void Copy_Pattern(int source) {
    const int n = Dimensions.Number_of_Patterns;
    if (n > NPATT - 1) {
        Write_Message(
            " => Error copying the Pattern. You already have the maximum number of patterns "
            "allowed!");
        return;
    }
    if (source < 1 || source > n) {
        Write_Message(" => Error copying the Pattern. The pattern to copy does not exist!");
        return;
    }
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* m : block->members()) {
            if (const int dim = m->dim_of(Dim_Role::Pattern)) m->copy_index(dim, source, n + 1);
        }
    }
    Copy_Run_File_Entries(source, n + 1);
    Forget_Reflection_Records(n + 1);
    if (!Grow_Pattern_Arrays()) return;
    for (Run_Array_Base* a : Per_Pattern_Arrays()) a->copy_column(source, n + 1);
    // The copy's reflections are the source's: so are their windows and positions.
    Copy_Reflection_Records(source, n + 1);
    if (Reflection_Arrays.Code_ph.is_allocated()) {
        Reflection_Arrays.Code_ph.copy_column(source, n + 1);
    }
}

void Delete_Pattern(int p) {
    const int n = Dimensions.Number_of_Patterns;
    if (n <= 1) {
        Shrink_Pattern_Arrays(p);
        return;
    }
    if (p < 1 || p > n) {
        Write_Message(" => Error deleting the Pattern. The pattern to delete does not exist!");
        return;
    }
    // The run-time arrays are built first, so that a failure leaves the whole job unchanged.
    const std::vector<Run_Array_Base*> arrays = Per_Pattern_Arrays();
    if (!Prepare_Resize(arrays, n - 1, Shrink_Map(p, n))) return;
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* m : block->members()) {
            if (const int dim = m->dim_of(Dim_Role::Pattern)) m->move_indices(dim, p + 1, p, n - p);
        }
    }
    for (int k = p; k < n; ++k) Copy_Run_File_Entries(k + 1, k);
    if (Reflection_Arrays.Code_ph.is_allocated()) {
        Reflection_Arrays.Code_ph.move_columns(p + 1, p, n - p);
    }
    Commit_Resize(arrays);
    Forget_Reflection_Records();
    Array_Memory_Total -= Pattern_Column_Bytes(n > 2);
}

}  // namespace engine
