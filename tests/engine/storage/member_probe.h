#pragma once
// Generic access to every member of the data model for the tests. Each registered member and
// run-time array is seen through a type-erased view (its elements, extents and the operations
// on its element type), so the checks below are written once for all of them. Elements are
// given values that are a function of their position, so that a move can be checked element
// by element.

#include <any>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/storage/data_model.h"

namespace storage_test {

// What the checks need to know of an element type.
struct Element_Ops {
    std::size_t size;
    bool (*same)(const void*, const void*);
    bool (*same_range)(const void*, const void*, long count);
    void (*hash)(std::uint64_t&, const void*);
    // The value standing for the number k: distinct for distinct k where the type can hold it.
    void (*fill_coded)(void*, long count, long first_k);  // k = first_k, first_k + 1, ...
    bool (*is_coded)(const void*, long k);
    // Zero, blank, or the start value of a record.
    bool (*is_start_value)(const void*);
    // For numbers: whether the element equals the number (as its type holds it).
    bool (*equals_number)(const void*, double);
    bool is_number;
    // A deep copy of `count` elements, and the elements of such a copy.
    std::any (*copy)(const void*, long count);
    const void* (*copy_data)(const std::any&);
};

struct View {
    std::string_view name;
    void* data = nullptr;
    long count = 0;
    std::vector<int> lo, ext;
    const Element_Ops* ops = nullptr;

    const void* at(long i) const { return static_cast<const char*>(data) + i * ops->size; }
    void* at(long i) { return static_cast<char*>(data) + i * ops->size; }
    long stride(int dim) const;  // of dimension `dim`, counted from 1
};

View View_Of(engine::Fixed_Member& m);
View View_Of(engine::Run_Array_Base& a);

// A copy of one member or array with its extents.
struct Saved {
    std::any elements;
    const void* base = nullptr;  // the copied elements (they stay put when a Saved moves)
    long count = 0;
    std::vector<int> ext;
    const Element_Ops* ops = nullptr;
    const void* at(long i) const { return static_cast<const char*>(base) + i * ops->size; }
};
Saved Save(const View& v);

// Copies of every fixed member and every run-time array, in registration order.
struct Snapshot {
    std::vector<Saved> members;
    std::vector<Saved> arrays;
};
Snapshot Take_Snapshot();

// Element L (storage order from 0) of the view takes the value coded by L + 1 + offset.
void Fill_Coded(View v, long offset = 0);
long Elements_Not_Coded(const View& v, long offset = 0);
// Every fixed member and every allocated run-time array coded by position.
void Fill_Everything();

// Maps an index of a dimension after an operation to the index its content came from.
using Index_Map = std::function<int(int)>;
inline int Same_Index(int k) {
    return k;
}

// The blocks of `now` (one index of dimension `dim` and everything below it in storage order)
// that do not hold the block of `before` at the source index; dim 0: nothing moves.
long Elements_Not_Moved(const View& now, const Saved& before, int dim, const Index_Map& source);
// The elements of a re-allocated per-pattern array whose column does not hold the old column
// it came from (source 0: the column's start value); -1 when it has not `columns` columns.
long Columns_Not_Moved(const View& now, const Saved& before, int columns, const Index_Map& source);

// A hash of the values and extents of every fixed member and run-time array.
std::uint64_t Fingerprint();

}  // namespace storage_test
