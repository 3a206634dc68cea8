// General mathematics: predicates and small utilities on vectors and matrices (proportionality,
// equality, limits, the overflow-safe Euclidean norm, extreme positions, bracket search,
// reduction into the unit cell, metric norm and product, triangles, traces, exchanges).
//
// None of these routines can fail or touch the error state; bad input gives the defined
// results stated with each routine. The real tests read Math_Tolerance, and a difference equal
// to it passes. A length or order larger than an argument's extent is cut to that extent.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <type_traits>
#include <utility>

#include "numerics/array.h"
#include "numerics/math_core.h"

namespace quarnel {

namespace detail {
// n cut to the length of every vector given.
template <class... V>
int Leading_Length(int n, const V&... x) {
    return std::min({n, static_cast<int>(x.size())...});
}
// n cut to the rows and columns of every matrix given.
template <class... M>
int Leading_Order(int n, const M&... a) {
    return std::min({n, static_cast<int>(a.rows())..., static_cast<int>(a.cols())...});
}

template <class T>
struct Is_Complex : std::false_type {};
template <class T>
struct Is_Complex<std::complex<T>> : std::true_type {};

// |z| in double precision, for the significance test of complex components.
template <class T>
double Modulus(const std::complex<T>& z) {
    return std::hypot(static_cast<double>(z.real()), static_cast<double>(z.imag()));
}

// Position (from 1) of the first component among the first n that is significant, 0 if none.
template <class V>
int First_Significant(const V& x, int n) {
    using T = Vector_Element<V>;
    for (int i = 1; i <= n; ++i) {
        if constexpr (std::is_integral_v<T>) {
            if (x(i) != 0) return i;
        } else if constexpr (Is_Complex<T>::value) {
            if (Modulus(x(i)) > Math_Tolerance) return i;
        } else {
            if (std::abs(x(i)) > Math_Tolerance) return i;
        }
    }
    return 0;
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Tests. A length or order n <= 0 gives true.

// True when the first n components of a and b are proportional: the first significant
// components sit at the same position, and a(i) - r b(i) is within the tolerance for every i,
// r being the ratio at that position. Integers are compared as single-precision reals. Two
// vectors without any significant component count as proportional.
template <Indexed_Vector V, Indexed_Vector W>
bool Are_Collinear(const V& a, const W& b, int n) {
    n = detail::Leading_Length(n, a, b);
    const int k = detail::First_Significant(a, n);
    if (k != detail::First_Significant(b, n)) return false;
    if (k == 0) return true;
    using T = Vector_Element<V>;
    if constexpr (std::is_integral_v<T>) {
        const float r = static_cast<float>(a(k)) / static_cast<float>(b(k));
        for (int i = 1; i <= n; ++i)
            if (std::abs(static_cast<float>(a(i)) - r * static_cast<float>(b(i))) > Math_Tolerance)
                return false;
    } else {
        const T r = a(k) / b(k);
        for (int i = 1; i <= n; ++i)
            if (std::abs(a(i) - r * b(i)) > Math_Tolerance) return false;
    }
    return true;
}

// a(i) = b(i) for i = 1 to n: exactly for integers, within Math_Tolerance for reals.
template <Indexed_Vector V, Indexed_Vector W>
bool Vectors_Equal(const V& a, const W& b, int n) {
    n = detail::Leading_Length(n, a, b);
    for (int i = 1; i <= n; ++i) {
        if constexpr (std::is_integral_v<Vector_Element<V>>) {
            if (a(i) != b(i)) return false;
        } else {
            if (std::abs(a(i) - b(i)) > Math_Tolerance) return false;
        }
    }
    return true;
}

// A(i, j) = B(i, j) for i, j = 1 to n: exactly for integers, within Math_Tolerance for reals.
template <Indexed_Matrix M, Indexed_Matrix N>
bool Matrices_Equal(const M& a, const N& b, int n) {
    n = detail::Leading_Order(n, a, b);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            if constexpr (std::is_integral_v<Matrix_Element<M>>) {
                if (a(i, j) != b(i, j)) return false;
            } else {
                if (std::abs(a(i, j) - b(i, j)) > Math_Tolerance) return false;
            }
        }
    return true;
}

// L(1, i) <= v(i) <= L(2, i) for i = 1 to n, both bounds inclusive; limits without a second
// row hold no upper bound to pass.
template <Indexed_Matrix M, Indexed_Vector V>
bool Within_Limits(int n, const M& limits, const V& v) {
    n = std::min({n, static_cast<int>(limits.cols()), static_cast<int>(v.size())});
    if (n > 0 && limits.rows() < 2) return false;
    for (int i = 1; i <= n; ++i)
        if (v(i) < limits(1, i) || v(i) > limits(2, i)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Numbers from vectors and matrices.

// Euclidean length of the first n components, free of overflow and harmful underflow: the
// squares of small, middle and large components are summed apart, the outer two scaled by
// their largest member (MINPACK's enorm in single precision). 0 for n <= 0.
template <Indexed_Vector V>
float Calc_Euclidean_Length(int n, const V& x) {
    n = detail::Leading_Length(n, x);
    if (n <= 0) return 0.0f;
    constexpr float dwarf = 3.834e-20f;
    const float giant = 1.304e19f / static_cast<float>(n);
    float large = 0.0f, middle = 0.0f, small = 0.0f;
    float large_max = 0.0f, small_max = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const float xa = std::abs(static_cast<float>(x(i)));
        if (xa > dwarf && xa < giant) {
            middle += xa * xa;
        } else if (xa > dwarf) {
            if (xa > large_max) {
                const float ratio = large_max / xa;
                large = 1.0f + large * ratio * ratio;
                large_max = xa;
            } else {
                const float ratio = xa / large_max;
                large += ratio * ratio;
            }
        } else if (xa > small_max) {
            const float ratio = small_max / xa;
            small = 1.0f + small * ratio * ratio;
            small_max = xa;
        } else if (xa != 0.0f) {
            const float ratio = xa / small_max;
            small += ratio * ratio;
        }
    }
    if (large != 0.0f) return large_max * std::sqrt(large + (middle / large_max) / large_max);
    if (middle != 0.0f) {
        if (middle >= small_max)
            return std::sqrt(middle * (1.0f + (small_max / middle) * (small_max * small)));
        return std::sqrt(small_max * (middle / small_max + small_max * small));
    }
    return small_max * std::sqrt(small);
}

// Position of the first largest element; 1 for an empty vector.
template <Indexed_Vector V>
int Index_Of_Maximum(const V& x) {
    int best = 1;
    for (int i = 2; i <= x.size(); ++i)
        if (x(i) > x(best)) best = i;
    return best;
}

// Position of the first smallest element; 1 for an empty vector.
template <Indexed_Vector V>
int Index_Of_Minimum(const V& x) {
    int best = 1;
    for (int i = 2; i <= x.size(); ++i)
        if (x(i) < x(best)) best = i;
    return best;
}

// Result of Metric_Norm and Metric_Dot when the metric does not match the vectors.
inline constexpr float Metric_Mismatch = std::numeric_limits<float>::min();

namespace detail {
// u . (G v) for a metric G of order n = size of v, accumulated column by column.
template <Indexed_Vector U, Indexed_Vector V, Indexed_Matrix M>
float Metric_Product(const U& u, const V& v, const M& g) {
    const int n = v.size();
    float sum = 0.0f;
    for (int i = 1; i <= n; ++i) {
        float w = 0.0f;
        for (int j = 1; j <= n; ++j) w += static_cast<float>(g(i, j)) * static_cast<float>(v(j));
        sum += static_cast<float>(u(i)) * w;
    }
    return sum;
}
}  // namespace detail

// sqrt(v . (G v)); G must be square of the order of v, otherwise the result is
// Metric_Mismatch (1.1754944e-38).
template <Indexed_Vector V, Indexed_Matrix M>
float Metric_Norm(const V& v, const M& g) {
    if (g.rows() != v.size() || g.cols() != v.size()) return Metric_Mismatch;
    return std::sqrt(detail::Metric_Product(v, v, g));
}

// u . (G v); u and v of one length n and G of order n, otherwise Metric_Mismatch.
template <Indexed_Vector U, Indexed_Vector V, Indexed_Matrix M>
float Metric_Dot(const U& u, const V& v, const M& g) {
    if (u.size() != v.size() || g.rows() != v.size() || g.cols() != v.size())
        return Metric_Mismatch;
    return detail::Metric_Product(u, v, g);
}

// Sum of the diagonal A(1, 1) ... A(m, m), m = min(rows, columns); 0 for an empty matrix.
template <Indexed_Matrix M>
Matrix_Element<M> Matrix_Trace(const M& a) {
    Matrix_Element<M> sum{};
    const int m = std::min(a.rows(), a.cols());
    for (int i = 1; i <= m; ++i) sum += a(i, i);
    return sum;
}

// Index j of the interval of an ascending table that holds x, t(j) < x <= t(j + 1); 1 at or
// below t(1) and n at or above t(n). Only the first n entries are used (at most the table's
// length); a table without entries gives 0.
template <Indexed_Vector V>
int Find_Bracket_Index(const V& t, int n, Vector_Element<V> x) {
    n = detail::Leading_Length(n, t);
    if (n < 1) return 0;
    if (x <= t(1)) return 1;
    if (x >= t(n)) return n;
    int lo = 0, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t(mid) < x)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

template <Indexed_Vector V>
int Find_Bracket_Index(const V& t, Vector_Element<V> x) {
    return Find_Bracket_Index(t, t.size(), x);
}

// ---------------------------------------------------------------------------------------------
// New vectors and matrices.

// Each component reduced to (x + 10) - trunc(x + 10) in single precision: [0, 1) for x >= -10,
// with components just below an integer rounding to exactly 0.
template <Indexed_Vector V>
V Reduce_To_Unit_Cell(const V& x) {
    V r = x;
    for (int i = 1; i <= x.size(); ++i) {
        const float shifted = static_cast<float>(x(i)) + 10.0f;
        r(i) = shifted - std::trunc(shifted);
    }
    return r;
}

namespace detail {
template <bool Upper, Indexed_Matrix M>
Array<Matrix_Element<M>, 2> Triangle(const M& a, int n) {
    n = std::max(n, 0);
    Array<Matrix_Element<M>, 2> t(n, n);
    const int m = detail::Leading_Order(n, a);
    for (int j = 1; j <= m; ++j)
        for (int i = 1; i <= m; ++i)
            if (Upper ? i <= j : i >= j) t(i, j) = a(i, j);
    return t;
}
}  // namespace detail

// n x n matrix holding A(i, j) for i <= j within the leading block A shares with it, else 0.
template <Indexed_Matrix M>
Array<Matrix_Element<M>, 2> Get_Upper_Triangle(const M& a, int n) {
    return detail::Triangle<true>(a, n);
}

// n x n matrix holding A(i, j) for i >= j within the leading block A shares with it, else 0.
template <Indexed_Matrix M>
Array<Matrix_Element<M>, 2> Get_Lower_Triangle(const M& a, int n) {
    return detail::Triangle<false>(a, n);
}

// ---------------------------------------------------------------------------------------------
// Exchanges.

// Scalars, vectors and matrices alike: a takes the old b and b the old a.
template <class T>
void Exchange_Values(T& a, T& b) {
    T old_a = std::move(a);
    a = std::move(b);
    b = std::move(old_a);
}

// Scalar exchange only when the mask is true.
template <class T>
requires std::is_arithmetic_v<T>
void Exchange_Values(T& a, T& b, bool mask) {
    if (mask) Exchange_Values(a, b);
}

// Element-wise exchange where the logical vector mask is true, over the leading part that a, b
// and the mask share.
template <Indexed_Vector V, Indexed_Vector Mask>
void Exchange_Values(V& a, V& b, const Mask& mask) {
    const int n = detail::Leading_Length(a.size(), b, mask);
    for (int i = 1; i <= n; ++i)
        if (mask(i)) std::swap(a(i), b(i));
}

// Element-wise exchange where the logical matrix mask is true, over the leading block that a,
// b and the mask share.
template <Indexed_Matrix M, Indexed_Matrix Mask>
void Exchange_Values(M& a, M& b, const Mask& mask) {
    const int rows = std::min({a.rows(), b.rows(), mask.rows()});
    const int cols = std::min({a.cols(), b.cols(), mask.cols()});
    for (int j = 1; j <= cols; ++j)
        for (int i = 1; i <= rows; ++i)
            if (mask(i, j)) std::swap(a(i, j), b(i, j));
}

}  // namespace quarnel
