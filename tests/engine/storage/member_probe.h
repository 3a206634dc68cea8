#pragma once
// Generic access to every member of the data model for the tests: each registered member is
// visited as the Array it is, and its elements are given values that are a function of their
// position, so that a move can be checked element by element.

#include <algorithm>
#include <any>
#include <complex>
#include <cstring>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/storage/data_model.h"
#include "symmetry/symmetry_record.h"

namespace storage_test {

template <class... T>
struct Types {};

using Member_Types =
    Types<std::int32_t, float, bool, std::string, quarnel::SpaceGroup_Record, quarnel::Cell_Type>;
using Run_Array_Types = Types<std::int32_t, float, bool, std::string, std::int8_t,
                              std::complex<float>, engine::WGHT_Record>;

template <template <class, int> class Holder, class U, int Rank, class Base, class F>
bool Try_As(Base& m, F& f) {
    auto* a = dynamic_cast<Holder<U, Rank>*>(&m);
    if (a) f(static_cast<quarnel::Array<U, Rank>&>(*a));
    return a != nullptr;
}

template <template <class, int> class Holder, class Base, class F, class... T>
bool Visit_As(Base& m, F& f, Types<T...>) {
    return ((Try_As<Holder, T, 1>(m, f) || Try_As<Holder, T, 2>(m, f) ||
             Try_As<Holder, T, 3>(m, f) || Try_As<Holder, T, 4>(m, f)) ||
            ...);
}

// Calls f(array) with the member as its Array type; false when its type is not known here.
template <class F>
bool Visit(engine::Fixed_Member& m, F&& f) {
    return Visit_As<engine::Member>(m, f, Member_Types{});
}
template <class F>
bool Visit(engine::Run_Array_Base& a, F&& f) {
    return Visit_As<engine::Run_Array>(a, f, Run_Array_Types{});
}

// A value of the element type that stands for the number k (distinct for distinct k where the
// type can hold it; for logicals a bit that varies irregularly with k).
template <class T>
T Coded(long k) {
    if constexpr (std::is_same_v<T, bool>) {
        return ((static_cast<unsigned long>(k) * 2654435761UL) >> 13) & 1UL;
    } else if constexpr (std::is_arithmetic_v<T>) {
        if constexpr (sizeof(T) == 1) return static_cast<T>(k % 101 + 1);
        return static_cast<T>(k);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "t" + std::to_string(k);
    } else if constexpr (std::is_same_v<T, std::complex<float>>) {
        return {static_cast<float>(k), -static_cast<float>(k)};
    } else if constexpr (std::is_same_v<T, engine::WGHT_Record>) {
        engine::WGHT_Record w;
        w.Refine = k % 2;
        w.Coefficients(3) = static_cast<float>(k);
        return w;
    } else if constexpr (std::is_same_v<T, quarnel::SpaceGroup_Record>) {
        quarnel::SpaceGroup_Record g;
        g.Number = static_cast<std::int32_t>(k);
        g.HM_Symbol = "G" + std::to_string(k);
        g.Operator_Texts = quarnel::Array<std::string, 1>{"x,y,z", std::to_string(k)};
        return g;
    } else {
        static_assert(std::is_same_v<T, quarnel::Cell_Type>);
        quarnel::Cell_Type c;
        c.Volume = static_cast<float>(k);
        c.Cartesian_Letter = std::to_string(k);
        return c;
    }
}

template <class T>
bool Same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, engine::WGHT_Record>) {
        return a.Refine == b.Refine && a.Coefficients == b.Coefficients;
    } else if constexpr (std::is_same_v<T, quarnel::SpaceGroup_Record>) {
        if (a.Number != b.Number || a.HM_Symbol != b.HM_Symbol) return false;
        if (a.Operator_Texts.size() != b.Operator_Texts.size()) return false;
        for (int i = 1; i <= a.Operator_Texts.size(); ++i)
            if (a.Operator_Texts(i) != b.Operator_Texts(i)) return false;
        return true;
    } else if constexpr (std::is_same_v<T, quarnel::Cell_Type>) {
        return a.Volume == b.Volume && a.Cartesian_Letter == b.Cartesian_Letter;
    } else {
        return a == b;
    }
}

// Gives element L (storage order from 0) of every member the value Coded(L + 1 + offset).
template <class A>
void Fill_Coded(A& a, long offset = 0) {
    using T = typename A::value_type;
    for (long i = 0; i < a.size(); ++i) a.data()[i] = Coded<T>(i + 1 + offset);
}

// Fills every member of every fixed block with values coded by position.
inline void Fill_All_Members() {
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* m : block->members()) Visit(*m, [](auto& a) { Fill_Coded(a); });
}

// The storage stride of dimension `dim` (from 1) of an array.
template <class A>
long Stride(const A& a, int dim) {
    long s = 1;
    for (int r = 1; r < dim; ++r) s *= a.extent(r);
    return s;
}

// Copies of every fixed member and every run-time array, taken before an operation.
struct Snapshot {
    std::vector<std::any> members;
    std::vector<std::any> arrays;
};

inline Snapshot Take_Snapshot() {
    Snapshot s;
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* m : block->members())
            Visit(*m, [&](auto& a) { s.members.emplace_back(std::decay_t<decltype(a)>(a)); });
    for (engine::Run_Array_Base* a : engine::Run_Arrays())
        Visit(*a, [&](auto& x) { s.arrays.emplace_back(std::decay_t<decltype(x)>(x)); });
    return s;
}

// Maps an index of a dimension after the operation to the index its content came from.
using Index_Map = std::function<int(int)>;
inline int Same_Index(int k) {
    return k;
}

// The blocks of `now` that do not hold the block of `before` at the source position along
// dimension `dim` (0: nothing moves); `now` and `before` have the same extents. A block is the
// run of elements of one index of `dim` below it in storage order.
template <class A>
long Elements_Not_Moved(const A& now, const A& before, int dim, const Index_Map& source) {
    using T = typename A::value_type;
    if (now.size() != before.size()) return now.size() + before.size() + 1;
    const auto same = [](const T& x, const T& y) { return Same(x, y); };
    if (dim == 0) {
        return std::equal(now.begin(), now.end(), before.begin(), same) ? 0 : 1;
    }
    const long inner = Stride(now, dim);
    const long extent = now.extent(dim);
    const long outer = extent * inner > 0 ? now.size() / (extent * inner) : 0;
    const int lo = now.lbound(dim);
    long wrong = 0;
    for (int k = lo; k < lo + extent; ++k) {
        const long from = source(k) - lo, to = k - lo;
        for (long o = 0; o < outer; ++o) {
            const T* a = now.data() + (o * extent + to) * inner;
            const T* b = before.data() + (o * extent + from) * inner;
            wrong += !std::equal(a, a + inner, b, same);
        }
    }
    return wrong;
}

// The elements of a re-allocated per-pattern array that do not hold the old column its new
// column came from (source 0: the column's start value).
template <class A>
long Columns_Not_Moved(const A& now, const A& before, int columns, const Index_Map& source) {
    using T = typename A::value_type;
    constexpr int R = A::rank;
    if (now.extent(R) != columns) return -1;
    const long column = columns > 0 ? now.size() / columns : 0;
    long wrong = 0;
    for (int k = 1; k <= columns; ++k) {
        const int from = source(k);
        for (long e = 0; e < column; ++e) {
            const T& v = now.data()[(k - 1) * column + e];
            wrong += from == 0 ? !Same(v, T{}) : !Same(v, before.data()[(from - 1) * column + e]);
        }
    }
    return wrong;
}

// A hash of the element values of every fixed member and every run-time array (with their
// extents), to see that an operation changed nothing.
template <class T>
void Hash_Value(std::uint64_t& h, const T& v) {
    const auto mix = [&](const void* p, std::size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ULL;
    };
    if constexpr (std::is_arithmetic_v<T>) {
        mix(&v, sizeof v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        mix(v.data(), v.size());
        mix("|", 1);
    } else if constexpr (std::is_same_v<T, std::complex<float>>) {
        mix(&v, sizeof v);
    } else if constexpr (std::is_same_v<T, engine::WGHT_Record>) {
        Hash_Value(h, v.Refine);
        for (float c : v.Coefficients) Hash_Value(h, c);
    } else if constexpr (std::is_same_v<T, quarnel::SpaceGroup_Record>) {
        Hash_Value(h, v.Number);
        Hash_Value(h, v.HM_Symbol);
    } else {
        Hash_Value(h, v.Volume);
        Hash_Value(h, v.Cartesian_Letter);
    }
}

inline std::uint64_t Fingerprint() {
    std::uint64_t h = 1469598103934665603ULL;
    const auto add = [&](auto& a) {
        using T = typename std::decay_t<decltype(a)>::value_type;
        for (int r = 1; r <= a.rank; ++r) Hash_Value(h, a.extent(r));
        if constexpr (std::is_arithmetic_v<T>) {
            // Numbers in bulk, eight bytes at a time.
            const auto* bytes = reinterpret_cast<const unsigned char*>(a.data());
            const std::size_t n = static_cast<std::size_t>(a.size()) * sizeof(T);
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                std::uint64_t w;
                std::memcpy(&w, bytes + i, 8);
                h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
                h ^= h >> 29;
            }
            for (; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ULL;
        } else {
            for (const auto& v : a) Hash_Value(h, v);
        }
    };
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* m : block->members()) Visit(*m, add);
    for (engine::Run_Array_Base* a : engine::Run_Arrays()) Visit(*a, add);
    return h;
}

// Gives every fixed member and every allocated run-time array values coded by position.
inline void Fill_Everything() {
    Fill_All_Members();
    for (engine::Run_Array_Base* a : engine::Run_Arrays())
        Visit(*a, [](auto& x) { Fill_Coded(x, 17); });
}

}  // namespace storage_test
