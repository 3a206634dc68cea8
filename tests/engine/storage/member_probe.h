#pragma once
// Generic access to every member of the data model for the tests: each registered member is
// visited as the Array it is, and its elements are given values that are a function of their
// position, so that a move can be checked element by element.

#include <complex>
#include <cstdint>
#include <string>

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

}  // namespace storage_test
