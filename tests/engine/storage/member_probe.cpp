/*
 * Gives the tests one way to fill, copy, compare and hash storage whose element types differ.
 * View_Of finds a member's concrete type by trial casts and ties its elements to the operation
 * table for that type, through which the checks then work. The usual path is to fill by position,
 * save a snapshot, run a storage operation, take new views and compare them with the saved copies
 * through a map from new index to old. A view points into live storage, so it has to be taken
 * again once arrays are re-allocated, while a saved copy owns its elements.
 */
#include "member_probe.h"

#include <algorithm>
#include <charconv>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "crystal/cell_core.h"
#include "symmetry/symmetry_record.h"

namespace storage_test {

namespace {

template <class T>
T Coded(long k) {
    if constexpr (std::is_same_v<T, bool>) {
        // A bool cannot differ for every k, so one bit of a multiplied k gives an irregular run: k
        // = 1 to 5 yield true, k = 6 yields false. Plain alternation would hide a move by two
        // places.
        return ((static_cast<unsigned long>(k) * 2654435761UL) >> 13) & 1UL;
    } else if constexpr (std::is_arithmetic_v<T>) {
        // For the k of 1 and up used here the value stays in 1 to 101, which fits a signed byte
        // and differs from the start value 0. k = 100 gives 101, and k = 101 starts again at 1.
        if constexpr (sizeof(T) == 1) return static_cast<T>(k % 101 + 1);
        return static_cast<T>(k);
    } else if constexpr (std::is_same_v<T, std::string>) {
        char text[24] = "t";
        const auto end = std::to_chars(text + 1, text + sizeof text, k).ptr;
        return std::string(text, end);
    } else if constexpr (std::is_same_v<T, std::complex<float>>) {
        // The opposite signs make a swap of the real and imaginary parts visible: k = 5 gives (5,
        // -5).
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
    } else if constexpr (std::is_same_v<T, engine::Mag_Domain_Set_Record>) {
        engine::Mag_Domain_Set_Record d;
        d.Domain_Count = static_cast<std::int32_t>(k);
        d.Population_Codes(1, 1) = static_cast<float>(k);
        return d;
    } else {
        // A type without a branch of its own stops the build here instead of being coded as a
        // cell.
        static_assert(std::is_same_v<T, quarnel::Cell_Type>);
        quarnel::Cell_Type c;
        c.Volume = static_cast<float>(k);
        c.Cartesian_Letter = std::to_string(k);
        return c;
    }
}

template <class T>
bool Same_Value(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, engine::WGHT_Record>) {
        return a.Refine == b.Refine && a.Coefficients == b.Coefficients;
    } else if constexpr (std::is_same_v<T, quarnel::SpaceGroup_Record>) {
        if (a.Number != b.Number || a.HM_Symbol != b.HM_Symbol) return false;
        // Has to come before the loop, which runs over the size of a and reads b at the same
        // index.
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

void Mix(std::uint64_t& h, const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    // Multiplying after each XOR makes the hash depend on the order of the bytes, not just on
    // which bytes occur. With n = 0, h stays as it was.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ULL;
}

template <class T>
void Hash_Value(std::uint64_t& h, const T& v) {
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::complex<float>>) {
        Mix(h, &v, sizeof v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        Mix(h, v.data(), v.size());
        // An end mark keeps neighbouring texts apart: "ab", "c" and "a", "bc" feed different
        // bytes.
        Mix(h, "|", 1);
    } else if constexpr (std::is_same_v<T, engine::WGHT_Record>) {
        Hash_Value(h, v.Refine);
        for (float c : v.Coefficients) Hash_Value(h, c);
    } else if constexpr (std::is_same_v<T, quarnel::SpaceGroup_Record>) {
        Hash_Value(h, v.Number);
        Hash_Value(h, v.HM_Symbol);
    } else if constexpr (std::is_same_v<T, engine::Mag_Domain_Set_Record>) {
        Hash_Value(h, v.Domain_Count);
        for (float c : v.Population_Codes.m) Hash_Value(h, c);
    } else {
        Hash_Value(h, v.Volume);
        Hash_Value(h, v.Cartesian_Letter);
    }
}

template <class T>
const Element_Ops& Ops_Of() {
    // One table per element type, filled by position in the field order of Element_Ops. It is
    // static, so the pointers that views and saved copies keep to it outlive both.
    static const Element_Ops ops{
        sizeof(T),
        [](const void* a, const void* b) {
            return Same_Value(*static_cast<const T*>(a), *static_cast<const T*>(b));
        },
        [](const void* a, const void* b, long n) {
            const T* x = static_cast<const T*>(a);
            return std::equal(x, x + n, static_cast<const T*>(b), Same_Value<T>);
        },
        [](std::uint64_t& h, const void* v) { Hash_Value(h, *static_cast<const T*>(v)); },
        [](void* v, long n, long first) {
            T* p = static_cast<T*>(v);
            // bool and one-byte types are left out because Coded does not map k to itself for
            // them; counting up would then disagree with is_coded.
            if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && sizeof(T) > 1) {
                // The same values as Coded, counted up (exact in a float below 2^24).
                T x = static_cast<T>(first);
                for (long i = 0; i < n; ++i) p[i] = x++;
            } else {
                for (long i = 0; i < n; ++i) p[i] = Coded<T>(first + i);
            }
        },
        [](const void* v, long k) { return Same_Value(*static_cast<const T*>(v), Coded<T>(k)); },
        [](const void* v) { return Same_Value(*static_cast<const T*>(v), T{}); },
        [](const void* v, double x) {
            // x is converted to the element's type before comparing, so a float set from 0.1
            // equals the double 0.1 here, which a comparison in double would deny.
            if constexpr (std::is_arithmetic_v<T>)
                return *static_cast<const T*>(v) == static_cast<T>(x);
            return false;
        },
        std::is_arithmetic_v<T>,
        [](const void* v, long count) {
            const T* p = static_cast<const T*>(v);
            // std::any needs content that can be copied, which a shared_ptr is; copies of the any
            // share these elements. A plain array also keeps bools addressable one by one, unlike
            // std::vector<bool>. At least one element is allocated, even for count 0.
            std::shared_ptr<T[]> copy(new T[std::max(count, 1L)]);
            std::copy(p, p + count, copy.get());
            return std::any(copy);
        },
        [](const std::any& a) {
            // The cast throws if the copy was made by the table of another element type, so a copy
            // must stay paired with its own ops.
            return static_cast<const void*>(std::any_cast<const std::shared_ptr<T[]>&>(a).get());
        },
    };
    return ops;
}

// Carries a list of types as an argument, so that View_As can deduce the pack from it.
template <class... T>
struct Types {};

using Member_Types = Types<std::int32_t, float, bool, std::string, quarnel::SpaceGroup_Record,
                           quarnel::Cell_Type, engine::Mag_Domain_Set_Record>;
using Run_Array_Types = Types<std::int32_t, float, bool, std::string, std::int8_t,
                              std::complex<float>, engine::WGHT_Record>;

template <template <class, int> class Holder, class U, int Rank, class Base>
bool Try_As(Base& m, View& v) {
    // The cast succeeds just for the exact pair of element type and rank. On failure v is left
    // untouched, so the next attempt still starts with empty bounds.
    auto* a = dynamic_cast<Holder<U, Rank>*>(&m);
    if (!a) return false;
    v.data = a->data();
    v.count = a->size();
    for (int r = 1; r <= Rank; ++r) {
        v.lo.push_back(a->lbound(r));
        v.ext.push_back(a->extent(r));
    }
    v.ops = &Ops_Of<U>();
    return true;
}

template <template <class, int> class Holder, class Base, class... T>
View View_As(Base& m, Types<T...>) {
    View v;
    v.name = m.name();
    // Tries ranks 1 to 4 of one type before going on to the next, and stops at the first match. A
    // rank 2 float array is found at the sixth attempt: four for int32_t, then float at ranks 1
    // and 2.
    const bool found = ((Try_As<Holder, T, 1>(m, v) || Try_As<Holder, T, 2>(m, v) ||
                         Try_As<Holder, T, 3>(m, v) || Try_As<Holder, T, 4>(m, v)) ||
                        ...);
    if (!found) throw std::logic_error("a member of a type the probe does not know");
    return v;
}

}  // namespace

long View::stride(int dim) const {
    long s = 1;
    // The first index runs fastest in storage. With extents 4, 3, 5 the strides of dimensions 1, 2
    // and 3 are 1, 4 and 12.
    for (int r = 1; r < dim; ++r) s *= ext[r - 1];
    return s;
}

View View_Of(engine::Fixed_Member& m) {
    return View_As<engine::Member>(m, Member_Types{});
}
View View_Of(engine::Run_Array_Base& a) {
    return View_As<engine::Run_Array>(a, Run_Array_Types{});
}

Saved Save(const View& v) {
    Saved s{v.ops->copy(v.data, v.count), nullptr, v.count, v.ext, v.ops};
    // Can be set only once the copy is stored in s, because the address is read out of that copy.
    s.base = v.ops->copy_data(s.elements);
    return s;
}

Snapshot Take_Snapshot() {
    Snapshot s;
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* m : block->members()) s.members.push_back(Save(View_Of(*m)));
    for (engine::Run_Array_Base* a : engine::Run_Arrays()) s.arrays.push_back(Save(View_Of(*a)));
    return s;
}

void Fill_Coded(View v, long offset) {
    v.ops->fill_coded(v.data, v.count, 1 + offset);
}

long Elements_Not_Coded(const View& v, long offset) {
    long wrong = 0;
    for (long i = 0; i < v.count; ++i) wrong += !v.ops->is_coded(v.at(i), i + 1 + offset);
    return wrong;
}

void Fill_Everything() {
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* m : block->members()) Fill_Coded(View_Of(*m));
    for (engine::Run_Array_Base* a : engine::Run_Arrays()) Fill_Coded(View_Of(*a), 17);
}

long Elements_Not_Moved(const View& now, const Saved& before, int dim, const Index_Map& source) {
    // The added 1 keeps the result above zero even when both sides are empty.
    if (now.count != before.count || now.ext != before.ext) return now.count + before.count + 1;
    const Element_Ops& ops = *now.ops;
    if (dim == 0) {
        return ops.same_range(now.data, before.at(0), now.count) ? 0 : 1;
    }
    const long inner = now.stride(dim);
    const long extent = now.ext[dim - 1];
    // Number of repeats of the whole dimension. Extents 2, 3, 4 with dim 2 give inner 2, extent 3
    // and outer 24 / 6 = 4. The test avoids dividing by zero for an empty dimension.
    const long outer = extent * inner > 0 ? now.count / (extent * inner) : 0;
    const int lo = now.lo[dim - 1];
    // The storage distance from each index of `dim` to its source.
    std::vector<long> shift(extent);
    // source works in the array's own indices, hence the lower bound added on both sides. It must
    // return an index inside the dimension, as the result is used unchecked to address the saved
    // copy.
    for (long k = 0; k < extent; ++k) shift[k] = (source(k + lo) - (k + lo)) * inner;
    long wrong = 0;
    for (long o = 0; o < outer; ++o) {
        for (long k = 0; k < extent; ++k) {
            // In the example above, o = 1 and k = 1 start at element 8; if index 2 came from index
            // 3, the shift is 2 and elements 8 and 9 are compared with the old 10 and 11.
            const long at = (o * extent + k) * inner;
            wrong += !ops.same_range(now.at(at), before.at(at + shift[k]), inner);
        }
    }
    return wrong;
}

long Columns_Not_Moved(const View& now, const Saved& before, int columns, const Index_Map& source) {
    if (now.ext.back() != columns) return -1;
    // The pattern is the last dimension, so a column is one unbroken run. The old array may have
    // another number of columns but must have the same column length, since this length addresses
    // both.
    const long column = columns > 0 ? now.count / columns : 0;
    long wrong = 0;
    for (int k = 1; k <= columns; ++k) {
        const int from = source(k);
        for (long e = 0; e < column; ++e) {
            const void* v = now.at((k - 1) * column + e);
            wrong += from == 0 ? !now.ops->is_start_value(v)
                               : !now.ops->same(v, before.at((from - 1) * column + e));
        }
    }
    return wrong;
}

std::uint64_t Fingerprint() {
    std::uint64_t h = 1469598103934665603ULL;
    const auto add = [&](const View& v) {
        // Extents go in first, so the same bytes shaped 2 by 3 and 3 by 2 give different hashes.
        for (int e : v.ext) Mix(h, &e, sizeof e);
        if (v.ops->is_number) {
            // Numbers in bulk, eight bytes at a time.
            const auto* bytes = static_cast<const unsigned char*>(v.data);
            const std::size_t n = static_cast<std::size_t>(v.count) * v.ops->size;
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                std::uint64_t w;
                std::memcpy(&w, bytes + i, 8);
                h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
                // A multiplication carries changes only towards higher bits; this brings them back
                // down before the next word.
                h ^= h >> 29;
            }
            // Takes the 0 to 7 bytes left over: five floats are 20 bytes, two words and a tail of
            // 4.
            Mix(h, bytes + i, n - i);
        } else {
            for (long i = 0; i < v.count; ++i) v.ops->hash(h, v.at(i));
        }
    };
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* m : block->members()) add(View_Of(*m));
    for (engine::Run_Array_Base* a : engine::Run_Arrays()) add(View_Of(*a));
    return h;
}

}  // namespace storage_test
