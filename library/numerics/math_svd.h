// General mathematics: singular value decomposition A = U diag(w) V^T (Golub-Reinsch), the rank
// of a matrix from its singular values, and tests of linear dependence of a vector on the rows
// or columns of a matrix.
//
// Matrices are indexed from 1 and stored by columns (any type with rows(), cols() and a(i, j));
// vectors need size() and v(i). The routines report through the module error state: the
// decompositions and the dependence tests clear it at entry.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "numerics/array.h"
#include "numerics/math_core.h"
#include "numerics/math_linalg.h"

namespace quarnel {

// sqrt(p^2 + q^2) without forming the squares of the arguments.
double Safe_Hypot(double p, double q);
float Safe_Hypot(float p, float q);

// The r x c matrix whose element (i, j) is u(i) v(j).
template <class U, class V>
auto Vector_Outer_Product(const U& u, const V& v) {
    using T = std::remove_cvref_t<decltype(u(1))>;
    Array<T, 2> out(u.size(), v.size());
    for (int j = 1; j <= v.size(); ++j)
        for (int i = 1; i <= u.size(); ++i) out(i, j) = u(i) * v(j);
    return out;
}

namespace detail {

// sign(x, f): |x| with the sign of f, a zero f counting as positive.
template <class T>
T Sign_Of(T x, T f) {
    return f >= T(0) ? std::abs(x) : -std::abs(x);
}

// Replaces column p of a by c p + s q and column q by c q - s p.
template <class M, class T>
void Rotate_Columns(M& a, int p, int q, T c, T s) {
    for (int r = 1; r <= a.rows(); ++r) {
        const T y = a(r, p), z = a(r, q);
        a(r, p) = y * c + z * s;
        a(r, q) = z * c - y * s;
    }
}

// Householder reduction of a to bidiagonal form (diagonal w, superdiagonal e).
template <class T, class MA, class VW>
void SVD_Bidiagonalise(MA& a, VW& w, std::vector<T>& e) {
    constexpr T tiny = std::numeric_limits<T>::min();
    const int m = a.rows(), n = a.cols();
    T g = 0, scale = 0;
    for (int i = 1; i <= n; ++i) {
        const int l = i + 1;
        e[i] = scale * g;
        g = scale = 0;
        if (i <= m) {
            for (int r = i; r <= m; ++r) scale += std::abs(a(r, i));
            if (std::abs(scale) > tiny) {
                T s = 0;
                for (int r = i; r <= m; ++r) {
                    a(r, i) /= scale;
                    s += a(r, i) * a(r, i);
                }
                const T f = a(i, i);
                g = -Sign_Of(std::sqrt(s), f);
                const T h = f * g - s;
                a(i, i) = f - g;
                for (int c = l; c <= n; ++c) {
                    T dot = 0;
                    for (int r = i; r <= m; ++r) dot += a(r, i) * a(r, c);
                    const T t = dot / h;
                    for (int r = i; r <= m; ++r) a(r, c) += a(r, i) * t;
                }
                for (int r = i; r <= m; ++r) a(r, i) *= scale;
            }
        }
        w(i) = scale * g;
        g = scale = 0;
        if (i <= m && i != n) {
            for (int c = l; c <= n; ++c) scale += std::abs(a(i, c));
            if (std::abs(scale) > tiny) {
                T s = 0;
                for (int c = l; c <= n; ++c) {
                    a(i, c) /= scale;
                    s += a(i, c) * a(i, c);
                }
                const T f = a(i, l);
                g = -Sign_Of(std::sqrt(s), f);
                const T h = f * g - s;
                a(i, l) = f - g;
                for (int c = l; c <= n; ++c) e[c] = a(i, c) / h;
                for (int r = l; r <= m; ++r) {
                    T t = 0;
                    for (int c = l; c <= n; ++c) t += a(r, c) * a(i, c);
                    for (int c = l; c <= n; ++c) a(r, c) += t * e[c];
                }
                for (int c = l; c <= n; ++c) a(i, c) *= scale;
            }
        }
    }
}

// Accumulates the right transformations into v and the left ones into a (which becomes U).
template <class T, class MA, class VW, class MV>
void SVD_Accumulate(MA& a, const VW& w, MV& v, const std::vector<T>& e) {
    constexpr T tiny = std::numeric_limits<T>::min();
    const int m = a.rows(), n = a.cols();
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            const int l = i + 1;
            const T g = e[i + 1];
            if (std::abs(g) > tiny) {
                for (int c = l; c <= n; ++c) v(c, i) = (a(i, c) / a(i, l)) / g;
                for (int c = l; c <= n; ++c) {
                    T s = 0;
                    for (int j = l; j <= n; ++j) s += a(i, j) * v(j, c);
                    for (int r = l; r <= n; ++r) v(r, c) += v(r, i) * s;
                }
            }
            for (int c = l; c <= n; ++c) {
                v(i, c) = 0;
                v(c, i) = 0;
            }
        }
        v(i, i) = 1;
    }
    for (int i = std::min(m, n); i >= 1; --i) {
        const int l = i + 1;
        T g = w(i);
        for (int c = l; c <= n; ++c) a(i, c) = 0;
        if (std::abs(g) > tiny) {
            g = T(1) / g;
            for (int c = l; c <= n; ++c) {
                T s = 0;
                for (int r = l; r <= m; ++r) s += a(r, i) * a(r, c);
                const T t = (s / a(i, i)) * g;
                for (int r = i; r <= m; ++r) a(r, c) += a(r, i) * t;
            }
            for (int r = i; r <= m; ++r) a(r, i) *= g;
        } else {
            for (int r = i; r <= m; ++r) a(r, i) = 0;
        }
        a(i, i) += 1;
    }
}

// Cancels e(l) by rotations against the negligible w(l-1).
template <class T, class MA, class VW>
void SVD_Cancel(MA& a, VW& w, std::vector<T>& e, int l, int k, T anorm) {
    T c = 0, s = 1;
    for (int i = l; i <= k; ++i) {
        const T f = s * e[i];
        e[i] = c * e[i];
        if (std::abs(f) + anorm == anorm) return;
        const T g = w(i);
        T h = Safe_Hypot(f, g);
        w(i) = h;
        h = T(1) / h;
        c = g * h;
        s = -(f * h);
        Rotate_Columns(a, l - 1, i, c, s);
    }
}

// One implicit-shift QR sweep over rows l..k of the bidiagonal form.
template <class T, class MA, class VW, class MV>
void SVD_Sweep(MA& a, VW& w, MV& v, std::vector<T>& e, int l, int k) {
    constexpr T tiny = std::numeric_limits<T>::min();
    T x = w(l), y = w(k - 1), z = w(k);
    T g = e[k - 1], h = e[k];
    T f = ((y - z) * (y + z) + (g - h) * (g + h)) / ((h + h) * y);
    g = Safe_Hypot(f, T(1));
    f = ((x - z) * (x + z) + h * (y / (f + Sign_Of(g, f)) - h)) / x;
    T c = 1, s = 1;
    for (int j = l; j <= k - 1; ++j) {
        const int i = j + 1;
        g = e[i];
        y = w(i);
        h = s * g;
        g = c * g;
        z = Safe_Hypot(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        Rotate_Columns(v, j, i, c, s);
        z = Safe_Hypot(f, h);
        w(j) = z;
        if (std::abs(z) > tiny) {
            c = f * (T(1) / z);
            s = h * (T(1) / z);
        }
        f = c * g + s * y;
        x = c * y - s * g;
        Rotate_Columns(a, j, i, c, s);
    }
    e[l] = 0;
    e[k] = f;
    w(k) = x;
}

// Golub-Reinsch decomposition in the precision T; returns false when a singular value did not
// converge within the pass limit.
template <class T, class MA, class VW, class MV>
bool SVD_Golub_Reinsch(MA& a, VW& w, MV& v) {
    constexpr int pass_limit = 500;
    const int n = a.cols();
    std::vector<T> e(static_cast<std::size_t>(n) + 1, T(0));
    SVD_Bidiagonalise<T>(a, w, e);
    T anorm = 0;
    for (int i = 1; i <= n; ++i) anorm = std::max(anorm, std::abs(w(i)) + std::abs(e[i]));
    SVD_Accumulate<T>(a, w, v, e);
    for (int k = n; k >= 1; --k) {
        for (int its = 1;; ++its) {
            int l = k;
            for (; l >= 1; --l) {
                // e(1) is always 0, so the search ends at l = 1 at the latest.
                if (l == 1 || std::abs(e[l]) + anorm == anorm) break;
                if (std::abs(w(l - 1)) + anorm == anorm) {
                    SVD_Cancel(a, w, e, l, k, anorm);
                    break;
                }
            }
            if (l == k) {
                if (w(k) < 0) {
                    w(k) = -w(k);
                    for (int r = 1; r <= n; ++r) v(r, k) = -v(r, k);
                }
                break;
            }
            if (its == pass_limit) return false;
            SVD_Sweep(a, w, v, e, l, k);
        }
    }
    return true;
}

template <class T, class MA, class VW, class MV>
void SVD_Checked(MA& a, VW& w, MV& v, std::string_view shape_text, std::string_view limit_text) {
    static_assert(std::is_same_v<Element_Of<MA>, T> && std::is_same_v<Element_Of<MV>, T>,
                  "matrices of the decomposition's precision expected");
    Clear_Math_Error();
    const int n = a.cols();
    if (w.size() != n || v.rows() != n || v.cols() != n) {
        Set_Math_Error(shape_text);
        return;
    }
    if (!SVD_Golub_Reinsch<T>(a, w, v)) Set_Math_Error(limit_text);
}

}  // namespace detail

// Decomposes the m x n matrix a (double precision) into U diag(w) V^T: U replaces a, w(1..n)
// receives the singular values (not sorted, all >= 0) and v the n x n matrix V itself.
template <class MA, class VW, class MV>
void SVDcmp_dp(MA& a, VW& w, MV& v) {
    detail::SVD_Checked<double>(
        a, w, v, " => Physical dimensions of arguments in SVDcmp_dp are not compatible ",
        " => SVDcmp_dp: convergence not reached ! ");
}

// SVDcmp_dp in single precision.
template <class MA, class VW, class MV>
void SVDcmp_sp(MA& a, VW& w, MV& v) {
    detail::SVD_Checked<float>(
        a, w, v, " => Physical dimensions of arguments in SVDcmp_sp are not compatible ",
        " => SVDcmp_sp: convergence not reached ! ");
}

// The number of singular values of a greater than tol, from the decomposition of the matrix's
// precision (double or single); 0 when a has no columns or the decomposition fails.
template <class M>
void Matrix_Rank(const M& a, detail::Element_Of<const M> tol, int& rank) {
    using T = detail::Element_Of<const M>;
    static_assert(std::is_floating_point_v<T>, "real matrix expected");
    const int m = a.rows(), n = a.cols();
    Array<T, 2> u(m, n), v(n, n);
    Array<T, 1> w(n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= m; ++i) u(i, j) = a(i, j);
    if constexpr (std::is_same_v<T, double>)
        SVDcmp_dp(u, w, v);
    else
        SVDcmp_sp(u, w, v);
    rank = 0;
    if (Math_Error || n < 1) return;
    for (int i = 1; i <= n; ++i)
        if (w(i) > tol) ++rank;
}

namespace detail {

inline constexpr double Dependence_Tolerance = 1.0e-6;

// The common frame of the real and integer tests: the vector joins the rows (na = nr) or the
// columns (na = nc) of the block in a square, zero-padded work matrix, and is independent when
// that raises the rank by one.
template <class A, class B>
void Real_Dependence(const A& a, int na, const B& b, int nc, int nr, bool& dependent,
                     std::string_view dimension_text, std::string_view vector_text) {
    Clear_Math_Error();
    dependent = true;
    if (na < 0 || nc < 0 || nr < 0 || nc > b.rows() || nr > b.cols() || na > a.size()) {
        Set_Math_Error(dimension_text);
        return;
    }
    const bool rows = na == nr;
    if (!rows && na != nc) {
        Set_Math_Error(vector_text);
        return;
    }
    if (rows ? nc >= nr : nr >= nc) return;
    const int order = (rows ? nr : nc) + 1;
    Array<double, 2> work(order, order);
    for (int j = 1; j <= nr; ++j)
        for (int k = 1; k <= nc; ++k) work(k, j) = static_cast<double>(b(k, j));
    for (int j = 1; j <= na; ++j) {
        if (rows)
            work(nc + 1, j) = static_cast<double>(a(j));
        else
            work(j, nr + 1) = static_cast<double>(a(j));
    }
    int r = 0;
    Matrix_Rank(work, Dependence_Tolerance, r);
    if (r == (rows ? nc : nr) + 1) dependent = false;
}

}  // namespace detail

// Whether the real vector a(1..na) depends linearly on the rows (na = nr) or the columns
// (na = nc) of the block b(1..nc, 1..nr). Math_Error tells an error from a computed true.
template <class A, class B>
void Linear_DependentR(const A& a, int na, const B& b, int nc, int nr, bool& dependent) {
    detail::Real_Dependence(
        a, na, b, nc, nr, dependent,
        " Linear_DependentR: Error in dimension of input matrix or vector",
        " Linear_DependentR: input dimension of vector incompatible with matrix");
}

// Linear_DependentR for integer vector and matrix.
template <class A, class B>
void Linear_DependentI(const A& a, int na, const B& b, int nc, int nr, bool& dependent) {
    detail::Real_Dependence(
        a, na, b, nc, nr, dependent,
        " Linear_DependentI: Error in dimension of input matrix or vector",
        " Linear_DependentI: input dimension of vector incompatible with matrix");
}

// Linear_DependentR for complex vector and matrix: each complex vector z = x + iy stands for the
// real vectors (x, y) and (-y, x), which span its complex multiples, so every rank is even.
template <class A, class B>
void Linear_DependentC(const A& a, int na, const B& b, int nc, int nr, bool& dependent) {
    Clear_Math_Error();
    dependent = true;
    if (na < 0 || nc < 0 || nr < 0 || nc > b.rows() || nr > b.cols() || na > a.size()) {
        Set_Math_Error(" Linear_DependentC: Error in dimension of input matrix or vector");
        return;
    }
    const bool rows = na == nr;
    if (!rows && na != nc) {
        Set_Math_Error(" Linear_DependentC: input dimension of vector incompatible with matrix");
        return;
    }
    if (rows ? nc >= nr : nr >= nc) return;
    const int order = 2 * ((rows ? nr : nc) + 1);
    Array<double, 2> work(order, order);
    // In the row test the real vectors are rows of the work matrix, in the column test columns.
    auto put = [&work, rows](int vector, int component, double value) {
        if (rows)
            work(vector, component) = value;
        else
            work(component, vector) = value;
    };
    const int count = rows ? nc : nr, length = rows ? nr : nc;
    for (int k = 1; k <= count; ++k) {
        for (int j = 1; j <= length; ++j) {
            const std::complex<float> z = rows ? b(k, j) : b(j, k);
            put(k, j, z.real());
            put(k, length + j, z.imag());
            put(count + k, j, -z.imag());
            put(count + k, length + j, z.real());
        }
    }
    for (int j = 1; j <= length; ++j) {
        const std::complex<float> z = a(j);
        put(2 * count + 1, j, z.real());
        put(2 * count + 1, length + j, z.imag());
        put(2 * count + 2, j, -z.imag());
        put(2 * count + 2, length + j, z.real());
    }
    int r = 0;
    Matrix_Rank(work, detail::Dependence_Tolerance, r);
    if (r == std::min(2 * length, 2 * count + 2)) dependent = false;
}

// The forms the library and the engine use, compiled once in math_svd.cpp.
extern template void SVDcmp_dp(Array<double, 2>&, Array<double, 1>&, Array<double, 2>&);
extern template void SVDcmp_sp(Array<float, 2>&, Array<float, 1>&, Array<float, 2>&);
extern template void Matrix_Rank(const Array<double, 2>&, double, int&);
extern template void Matrix_Rank(const Array<float, 2>&, float, int&);

}  // namespace quarnel
