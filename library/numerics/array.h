// Arrays of the library and the engine.
//
// `Array<T, Rank>` is the array of domain-numbered data (patterns, phases, atoms, reflections,
// parameters, matrix rows and columns counted from 1): heap storage, column-major, with a lower
// bound per dimension (1 unless given), bounds-checked when QUARNEL_BOUNDS_CHECK is defined
// (debug and sanitizer builds). `Vec<T, N>` and `Mat<T, R, C>` are their fixed-size, stack-held
// counterparts for the small vectors and matrices of crystallography (3-vectors, 3x3 rotations),
// also indexed from 1 and column-major.
//
// Generic routines over vectors and matrices accept any of these through the shared interface:
// `size()` and `v(i)` for vectors, `rows()`, `cols()` and `a(i, j)` for matrices.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

namespace quarnel {

namespace detail {
[[noreturn]] inline void array_bounds_failure(int dim, int index, int lo, int hi) {
    std::fprintf(stderr, "Array index %d out of bounds %d:%d in dimension %d\n", index, lo, hi,
                 dim);
    std::abort();
}

// The check of an index i of a fixed-size vector or matrix dimension 1..n, compiled in only
// with the bounds checks of the arrays.
constexpr void check_fixed_index([[maybe_unused]] int dim, [[maybe_unused]] int i,
                                 [[maybe_unused]] int n) {
#ifdef QUARNEL_BOUNDS_CHECK
    if (i < 1 || i > n) array_bounds_failure(dim, i, 1, n);
#endif
}
}  // namespace detail

// Bounds of one dimension, both inclusive: `{0, n}` is the Fortran-like `(0:n)`.
struct Bounds {
    int lo = 1;
    int hi = 0;
    constexpr int extent() const { return hi >= lo ? hi - lo + 1 : 0; }
};

template <class T, int Rank>
class Array {
    static_assert(Rank >= 1 && Rank <= 7, "Array rank must be 1 to 7");

  public:
    using value_type = T;
    static constexpr int rank = Rank;

    Array() { lo_.fill(1), ext_.fill(0), stride_.fill(0); }

    // Extents with lower bound 1: Array<double, 2> a(3, 4) has a(1..3, 1..4).
    template <class... I,
              std::enable_if_t<sizeof...(I) == Rank && (std::is_integral_v<I> && ...), int> = 0>
    explicit Array(I... extents) {
        std::array<Bounds, Rank> b;
        int k = 0;
        ((b[k++] = Bounds{1, static_cast<int>(extents)}), ...);
        allocate(b);
    }

    explicit Array(const std::array<Bounds, Rank>& b) { allocate(b); }

    Array(const Array& o) : lo_(o.lo_), ext_(o.ext_), stride_(o.stride_), size_(o.size_) {
        if (size_ > 0) {
            data_ = std::make_unique<T[]>(size_);
            std::copy(o.data_.get(), o.data_.get() + size_, data_.get());
        }
    }
    Array(Array&&) noexcept = default;
    Array& operator=(const Array& o) {
        if (this != &o) {
            Array tmp(o);
            *this = std::move(tmp);
        }
        return *this;
    }
    Array& operator=(Array&&) noexcept = default;

    // Rank-1 array filled from a list: Array<int, 1>{1, 2, 3}.
    template <int R = Rank, std::enable_if_t<R == 1, int> = 0>
    Array(std::initializer_list<T> values) {
        allocate({Bounds{1, static_cast<int>(values.size())}});
        std::copy(values.begin(), values.end(), data_.get());
    }

    // Reallocates with new bounds; the contents are value-initialised (zero for numbers).
    template <class... I,
              std::enable_if_t<sizeof...(I) == Rank && (std::is_integral_v<I> && ...), int> = 0>
    void resize(I... extents) {
        *this = Array(extents...);
    }
    void resize(const std::array<Bounds, Rank>& b) { *this = Array(b); }

    // Releases the storage: the array is then unallocated, as before its first allocation.
    void release() { *this = Array(); }
    bool allocated() const { return data_ != nullptr; }

    template <class... I>
    T& operator()(I... idx) {
        return data_[offset(idx...)];
    }
    template <class... I>
    const T& operator()(I... idx) const {
        return data_[offset(idx...)];
    }

    // Dimension numbers count from 1, as in lbound(a, 1).
    int lbound(int dim = 1) const { return lo_[dim - 1]; }
    int ubound(int dim = 1) const { return lo_[dim - 1] + ext_[dim - 1] - 1; }
    int extent(int dim = 1) const { return ext_[dim - 1]; }
    int size() const { return static_cast<int>(size_); }
    int rows() const { return ext_[0]; }
    int cols() const { return Rank >= 2 ? ext_[1] : 1; }
    bool empty() const { return size_ == 0; }

    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T* begin() { return data_.get(); }
    T* end() { return data_.get() + size_; }
    const T* begin() const { return data_.get(); }
    const T* end() const { return data_.get() + size_; }

    void fill(const T& v) { std::fill(begin(), end(), v); }

    // Copies the whole slab at index `from` of dimension `dim` onto the slab at index `to`:
    // for a matrix, dim 2 copies a column (contiguous), dim 1 a row (strided).
    void copy_slab(int dim, int from, int to) {
        if (from == to) return;
        check(dim - 1, from);
        check(dim - 1, to);
        const std::ptrdiff_t d = dim - 1;
        const std::ptrdiff_t inner = stride_[d];
        const std::ptrdiff_t outer_step = inner * ext_[d];
        const std::ptrdiff_t outer =
            outer_step == 0 ? 0 : static_cast<std::ptrdiff_t>(size_) / outer_step;
        const std::ptrdiff_t src = (from - lo_[d]) * inner;
        const std::ptrdiff_t dst = (to - lo_[d]) * inner;
        for (std::ptrdiff_t o = 0; o < outer; ++o) {
            T* base = data_.get() + o * outer_step;
            std::copy(base + src, base + src + inner, base + dst);
        }
    }

    // Sets every element of the slab at index `at` of dimension `dim` to v.
    void fill_slab(int dim, int at, const T& v) {
        check(dim - 1, at);
        const std::ptrdiff_t d = dim - 1;
        const std::ptrdiff_t inner = stride_[d];
        const std::ptrdiff_t outer_step = inner * ext_[d];
        const std::ptrdiff_t outer =
            outer_step == 0 ? 0 : static_cast<std::ptrdiff_t>(size_) / outer_step;
        const std::ptrdiff_t pos = (at - lo_[d]) * inner;
        for (std::ptrdiff_t o = 0; o < outer; ++o) {
            T* base = data_.get() + o * outer_step + pos;
            std::fill(base, base + inner, v);
        }
    }

  private:
    void allocate(const std::array<Bounds, Rank>& b) {
        std::size_t n = 1;
        for (int r = 0; r < Rank; ++r) {
            lo_[r] = b[r].lo;
            ext_[r] = b[r].extent();
            stride_[r] = static_cast<std::ptrdiff_t>(n);
            n *= static_cast<std::size_t>(ext_[r]);
        }
        size_ = n;
        data_ = n > 0 ? std::make_unique<T[]>(n) : nullptr;
    }

    void check([[maybe_unused]] int r, [[maybe_unused]] int i) const {
#ifdef QUARNEL_BOUNDS_CHECK
        if (i < lo_[r] || i >= lo_[r] + ext_[r])
            detail::array_bounds_failure(r + 1, i, lo_[r], lo_[r] + ext_[r] - 1);
#endif
    }

    template <class... I>
    std::ptrdiff_t offset(I... idx) const {
        static_assert(sizeof...(I) == Rank, "wrong number of indices");
        std::ptrdiff_t off = 0;
        int r = 0;
        ((check(r, static_cast<int>(idx)),
          off += (static_cast<std::ptrdiff_t>(idx) - lo_[r]) * stride_[r], ++r),
         ...);
        return off;
    }

    std::array<int, Rank> lo_{};
    std::array<int, Rank> ext_{};
    std::array<std::ptrdiff_t, Rank> stride_{};
    std::size_t size_ = 0;
    std::unique_ptr<T[]> data_;
};

// Fixed-size vector indexed from 1.
template <class T, int N>
struct Vec {
    std::array<T, N> v{};

    constexpr T& operator()(int i) {
        detail::check_fixed_index(1, i, N);
        return v[i - 1];
    }
    constexpr const T& operator()(int i) const {
        detail::check_fixed_index(1, i, N);
        return v[i - 1];
    }
    static constexpr int size() { return N; }
    constexpr T* data() { return v.data(); }
    constexpr const T* data() const { return v.data(); }
    constexpr T* begin() { return v.data(); }
    constexpr T* end() { return v.data() + N; }
    constexpr const T* begin() const { return v.data(); }
    constexpr const T* end() const { return v.data() + N; }
    friend constexpr bool operator==(const Vec&, const Vec&) = default;
};

// Fixed-size matrix indexed from 1, stored by columns.
template <class T, int R, int C = R>
struct Mat {
    std::array<T, R * C> m{};

    constexpr T& operator()(int i, int j) {
        detail::check_fixed_index(1, i, R);
        detail::check_fixed_index(2, j, C);
        return m[(j - 1) * R + (i - 1)];
    }
    constexpr const T& operator()(int i, int j) const {
        detail::check_fixed_index(1, i, R);
        detail::check_fixed_index(2, j, C);
        return m[(j - 1) * R + (i - 1)];
    }
    static constexpr int rows() { return R; }
    static constexpr int cols() { return C; }
    static constexpr int size() { return R * C; }
    constexpr T* data() { return m.data(); }
    constexpr const T* data() const { return m.data(); }

    // Builds a matrix from its rows as written on paper: Mat3::from_rows({{1,0,0},{0,1,0},...}).
    static constexpr Mat from_rows(std::initializer_list<std::initializer_list<T>> rows_) {
        Mat a;
        int i = 1;
        for (const auto& row : rows_) {
            int j = 1;
            for (const T& x : row) a(i, j++) = x;
            ++i;
        }
        return a;
    }
    static constexpr Mat identity() {
        Mat a;
        for (int i = 1; i <= std::min(R, C); ++i) a(i, i) = T(1);
        return a;
    }
    friend constexpr bool operator==(const Mat&, const Mat&) = default;
};

using Vec3 = Vec<float, 3>;
using DVec3 = Vec<double, 3>;
using IVec3 = Vec<int, 3>;
using Mat3 = Mat<float, 3>;
using DMat3 = Mat<double, 3>;
using IMat3 = Mat<int, 3>;

}  // namespace quarnel
