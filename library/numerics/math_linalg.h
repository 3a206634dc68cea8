// General mathematics: LU decomposition with scaled partial pivoting, determinants, inversion by
// LU decomposition and by Gauss-Jordan elimination, and LU back-substitution.
//
// Matrices are indexed from 1 and stored by columns; any type with rows(), cols() and a(i, j)
// will do (Array<float, 2>, Mat<float, R, C>), vectors need size() and v(i). All reals are single
// precision. The LU routines report a singular matrix through their singular flag only; bad
// shapes (a matrix or an output smaller than the order) set Math_Error as well. The error state
// is never cleared here, so callers that test it clear it before the call.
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
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/vector_path.h"

namespace quarnel {

namespace detail {

// Column-major view of contiguous work storage, indexed from 1; the hot loops of the module run
// on it so that the compiler sees unit strides down the columns.
template <class T>
struct Work_Block {
    T* p;
    int ld;
    int nc;
    T& operator()(int i, int j) const {
        return p[static_cast<std::ptrdiff_t>(j - 1) * ld + (i - 1)];
    }
    int rows() const { return ld; }
    int cols() const { return nc; }
};

template <class T>
Work_Block<T> Block_Of(Array<T, 2>& w) {
    return Work_Block<T>{w.data(), w.rows(), w.cols()};
}

// Sets the module error state; shared by the general-mathematics headers.
template <class M>
using Element_Of = std::remove_cvref_t<decltype(std::declval<M&>()(1, 1))>;

// x(0..count-1) = x - y m and x = x + m y on distinct (non-overlapping) columns of work storage.
void Subtract_Multiple(float* x, const float* y, float m, int count);
void Add_Multiple(float* x, const float* y, float m, int count);

// a(i, k) = a(i, k) - a(i, j) f for i = j+1..n: the elimination step down one column.
template <class M>
void Eliminate_Column(M& a, int j, int k, int n, float f) {
    for (int i = j + 1; i <= n; ++i) a(i, k) -= a(i, j) * f;
}
inline void Eliminate_Column(const Work_Block<float>& a, int j, int k, int n, float f) {
    if (n > j) Subtract_Multiple(&a(j + 1, k), &a(j + 1, j), f, n - j);
}

// Records nothing: stands for an absent pivot list.
struct No_Pivot_List {
    void operator()(int, int) const {}
};

inline constexpr float LU_Tiny = 1.0e-20f;

// Factors the leading n x n block of a in place (the published LU factorisation with implicit
// row scaling); record(j, p) receives the row p exchanged with row j at step j.
template <class M, class Record>
void LU_Factor(M& a, int n, float& sign, bool& singular, Record record) {
    singular = false;
    sign = 1.0f;
    std::vector<float> scale(static_cast<std::size_t>(n), 0.0f);
    for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= n; ++i) scale[i - 1] = std::max(scale[i - 1], std::abs(a(i, k)));
    for (int i = 1; i <= n; ++i) {
        if (scale[i - 1] <= LU_Tiny) {
            singular = true;
            return;
        }
    }
    for (float& s : scale) s = 1.0f / s;

    for (int j = 1; j <= n; ++j) {
        int p = j;
        float big = -std::numeric_limits<float>::infinity();
        for (int i = j; i <= n; ++i) {
            const float v = scale[i - 1] * std::abs(a(i, j));
            if (v > big) {
                big = v;
                p = i;
            }
        }
        if (p != j) {
            for (int k = 1; k <= n; ++k) std::swap(a(p, k), a(j, k));
            sign = -sign;
            scale[p - 1] = scale[j - 1];
        }
        record(j, p);
        if (std::abs(a(j, j)) <= LU_Tiny) {
            a(j, j) = LU_Tiny;
            singular = true;
            return;
        }
        const float pivot = a(j, j);
        for (int i = j + 1; i <= n; ++i) a(i, j) /= pivot;
        for (int k = j + 1; k <= n; ++k) Eliminate_Column(a, j, k, n, a(j, k));
    }
}

// LU_Factor on contiguous work storage, by panels of columns whose updates of the later
// columns are taken as one block product (with fused products where the processor has them):
// the same scaled pivot search on columns equal to rounding, so the factors of the
// column-by-column elimination to rounding and its pivots but where two candidates are equal
// to rounding. pivot receives the rows exchanged at steps 1 to steps.
void LU_Factor_Blocked(const Work_Block<float>& w, int n, float& sign, bool& singular, int* pivot,
                       int& steps);

template <class Record>
void LU_Factor(const Work_Block<float>& a, int n, float& sign, bool& singular, Record record) {
    std::vector<int> pivot(static_cast<std::size_t>(std::max(n, 0)));
    int steps = 0;
    LU_Factor_Blocked(a, n, sign, singular, pivot.data(), steps);
    for (int j = 1; j <= steps; ++j) record(j, pivot[static_cast<std::size_t>(j - 1)]);
}

// C(m x n) -= A(m x k) B(k x n), all stored by columns with the given leading dimensions; the
// block product of the factorisations, on tiles held in registers. The _Transposed form takes B
// by its transpose bt (n x k).
void Gemm_Subtract(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c,
                   int ldc);
void Gemm_Subtract_Transposed(int m, int n, int k, const float* a, int lda, const float* bt,
                              int ldbt, float* c, int ldc);

// sign x (signs of the diagonal) x exp(sum of ln |u(i,i)|) of a complete factorisation.
float Factored_Determinant(const Work_Block<float>& w, int n, float sign);

// Factors the n x n work matrix w and returns its determinant (0 when singular).
float Work_Determinant(const Work_Block<float>& w, int n);

// U^-1 L^-1 of the factored matrix w (pivot list pivot) into the column-major n x n buffer inv;
// column c of inv is column column[c - 1] of the inverse.
void LU_Invert_Factored(const Work_Block<float>& w, int n, const int* pivot, float* inv,
                        int* column);

// Work storage of n x n reals (leading dimension max(n, 1)) kept by the thread between calls;
// two slots, for two matrices at once.
Work_Block<float> Scratch_Block(int slot, int n);

}  // namespace detail

// Factors the square matrix a in place: L below the diagonal (unit diagonal not stored), U on and
// above it, of the row-interchanged matrix. sign is the parity of the interchanges; pivot(j) is
// the row exchanged with row j at step j.
template <class M, class P = Array<int, 1>>
void LU_Decompose_Pivot(M& a, float& sign, bool& singular, P* pivot = nullptr) {
    const int n = a.rows();
    if (a.cols() != n || (pivot != nullptr && pivot->size() < n)) {
        sign = 1.0f;
        singular = true;
        Set_Math_Error(
            " LU_Decompose_Pivot: matrix not square or pivot list shorter than its order");
        return;
    }
    auto factor = [&](auto& m) {
        if (pivot != nullptr) {
            detail::LU_Factor(m, n, sign, singular, [pivot](int j, int p) { (*pivot)(j) = p; });
        } else {
            detail::LU_Factor(m, n, sign, singular, detail::No_Pivot_List{});
        }
    };
    if constexpr (std::is_same_v<M, Array<float, 2>>) {
        // Contiguous storage counted from 1 goes through the blocked elimination.
        if (a.lbound(1) == 1 && a.lbound(2) == 1) {
            const detail::Work_Block<float> block = detail::Block_Of(a);
            factor(block);
            return;
        }
    }
    factor(a);
}

// Determinant of the leading n x n block of a real matrix, or for a complex matrix the
// determinant of its real 2n x 2n form, which is the squared modulus of the complex determinant.
template <class M>
void Matrix_Determinant(const M& a, int n, float& determinant) {
    if (n < 0 || n > a.rows() || n > a.cols()) {
        determinant = 0.0f;
        Set_Math_Error(" Matrix_Determinant: order outside the matrix");
        return;
    }
    using T = detail::Element_Of<const M>;
    if constexpr (std::is_same_v<T, std::complex<float>>) {
        Array<float, 2> r(2 * n, 2 * n);
        for (int j = 1; j <= n; ++j) {
            for (int i = 1; i <= n; ++i) {
                const std::complex<float> z = a(i, j);
                r(i, j) = z.real();
                r(i, j + n) = -z.imag();
                r(i + n, j) = z.imag();
                r(i + n, j + n) = z.real();
            }
        }
        determinant = detail::Work_Determinant(detail::Block_Of(r), 2 * n);
    } else {
        Array<float, 2> w(n, n);
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) w(i, j) = a(i, j);
        determinant = detail::Work_Determinant(detail::Block_Of(w), n);
    }
}

// Inverse of the square matrix a by LU decomposition. a is copied first, so the inverse may be
// returned in a itself. When singular is set, inverse holds the (partly) factored matrix instead.
template <class M, class N, class P = Array<int, 1>>
void Invert_Matrix_LU(const M& a, N& inverse, bool& singular, P* permutation = nullptr) {
    const int n = a.rows();
    if (a.cols() != n || inverse.rows() < n || inverse.cols() < n ||
        (permutation != nullptr && permutation->size() < n)) {
        singular = true;
        Set_Math_Error(
            " Invert_Matrix_LU: matrix not square, or inverse or permutation smaller than its "
            "order");
        return;
    }
    const detail::Work_Block<float> block = detail::Scratch_Block(0, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) block(i, j) = a(i, j);
    std::vector<int> pivot(static_cast<std::size_t>(n) + 1), column(pivot.size());
    float sign = 1.0f;
    detail::LU_Factor(block, n, sign, singular, [&pivot](int j, int p) { pivot[j - 1] = p; });
    if (permutation != nullptr)
        for (int j = 1; j <= n; ++j) (*permutation)(j) = pivot[j - 1];

    if (!singular && std::abs(detail::Factored_Determinant(block, n, sign)) <= 1.0e-36f)
        singular = true;
    if (singular) {
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) inverse(i, j) = block(i, j);
        return;
    }
    const detail::Work_Block<float> inv = detail::Scratch_Block(1, n);
    detail::LU_Invert_Factored(block, n, pivot.data(), inv.p, column.data());
    for (int c = 1; c <= n; ++c) {
        const int j = column[c - 1];
        for (int i = 1; i <= n; ++i) inverse(i, j) = inv(i, c);
    }
}

// Solves A x = b in place of b from the factors and pivot list left by LU_Decompose_Pivot.
// A zero diagonal element of U leaves b unchanged and sets Math_Error.
template <class M, class P, class V>
void LU_Back_Substitution(const M& a, const P& indx, V& b) {
    const int n = a.rows();
    if (a.cols() < n || indx.size() < n || b.size() < n) {
        Set_Math_Error(
            " LU_Back_Substitution: matrix not square, or pivot list or vector shorter than its "
            "order");
        return;
    }
    for (int i = 1; i <= n; ++i) {
        if (indx(i) < 1 || indx(i) > n) {
            Set_Math_Error(" LU_Back_Substitution: pivot list entry out of range");
            return;
        }
        if (a(i, i) == 0.0f) {
            Set_Math_Error(" LU_Back_Substitution: zero diagonal element of U");
            return;
        }
    }
    int ii = 0;
    for (int i = 1; i <= n; ++i) {
        const int p = indx(i);
        float s = b(p);
        b(p) = b(i);
        if (ii != 0) {
            float sum = 0.0f;
            for (int j = ii; j <= i - 1; ++j) sum += a(i, j) * b(j);
            s -= sum;
        } else if (s != 0.0f) {
            ii = i;
        }
        b(i) = s;
    }
    for (int i = n; i >= 1; --i) {
        float sum = 0.0f;
        for (int j = i + 1; j <= n; ++j) sum += a(i, j) * b(j);
        b(i) = (b(i) - sum) / a(i, i);
    }
}

namespace detail {

// Exchanges two rows (by_rows) or columns of the leading n x n block: the first takes the values
// of the second, the second minus the old values of the first.
template <class M>
void Exchange_Negated(M& a, int n, bool by_rows, int first, int second) {
    for (int t = 1; t <= n; ++t) {
        float& x = by_rows ? a(first, t) : a(t, first);
        float& y = by_rows ? a(second, t) : a(t, second);
        const float old = x;
        x = y;
        y = -old;
    }
}

}  // namespace detail

// Replaces the leading n x n block of a by its inverse: Gauss-Jordan elimination with full
// pivoting, exchanging rows and columns with a change of sign so that no second matrix is needed.
// A zero pivot (singular matrix) stops the elimination and sets Math_Error.
template <class M>
void Invert_Matrix_Gauss_Jordan(M& a, int n) {
    if (n < 0 || n > a.rows() || n > a.cols()) {
        Set_Math_Error(" Invert_Matrix_Gauss_Jordan: order outside the matrix");
        return;
    }
    std::vector<int> prow(static_cast<std::size_t>(n) + 1), pcol(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) {
        float piv = 0.0f;
        int r = k, c = k;
        for (int i = k; i <= n; ++i) {
            for (int j = k; j <= n; ++j) {
                if (!(std::abs(piv) - std::abs(a(i, j)) > 0.0f)) {
                    piv = a(i, j);
                    r = i;
                    c = j;
                }
            }
        }
        if (piv == 0.0f) {
            Set_Math_Error(" Invert_Matrix_Gauss_Jordan: singular matrix (zero pivot)");
            return;
        }
        prow[k] = r;
        pcol[k] = c;
        if (r > k) detail::Exchange_Negated(a, n, true, k, r);
        if (c > k) detail::Exchange_Negated(a, n, false, k, c);
        for (int i = 1; i <= n; ++i)
            if (i != k) a(i, k) /= -piv;
        for (int j = 1; j <= n; ++j) {
            if (j == k) continue;
            const float akj = a(k, j);
            for (int i = 1; i <= n; ++i)
                if (i != k) a(i, j) = a(i, k) * akj + a(i, j);
        }
        for (int j = 1; j <= n; ++j)
            if (j != k) a(k, j) /= piv;
        a(k, k) = 1.0f / piv;
    }
    // Undo the exchanges in reverse order; here the roles of rows and columns are swapped.
    for (int k = n; k >= 1; --k) {
        if (prow[k] > k) detail::Exchange_Negated(a, n, false, prow[k], k);
        if (pcol[k] > k) detail::Exchange_Negated(a, n, true, pcol[k], k);
    }
}

// The forms the library and the engine use, compiled once in math_linalg.cpp.
extern template void LU_Decompose_Pivot(Array<float, 2>&, float&, bool&, Array<int, 1>*);
extern template void Matrix_Determinant(const Array<float, 2>&, int, float&);
extern template void Invert_Matrix_LU(const Array<float, 2>&, Array<float, 2>&, bool&,
                                      Array<int, 1>*);
extern template void LU_Back_Substitution(const Array<float, 2>&, const Array<int, 1>&,
                                          Array<float, 1>&);
extern template void Invert_Matrix_Gauss_Jordan(Array<float, 2>&, int);

}  // namespace quarnel
