// General mathematics: eigenvalues and eigenvectors of real symmetric and complex Hermitian
// matrices, by Householder reduction to tridiagonal form, the QL algorithm with implicit shifts,
// and a sort into descending order.
//
// Matrices are indexed from 1 and stored by columns (any type with rows(), cols() and a(i, j));
// vectors need size() and v(i). Only rows and columns 1..n are used, and a symmetric matrix is
// given by its lower triangle. Reals are single precision, complex values std::complex<float>.
// TQLI1, TQLI2 and the two diagonalisations clear the module error state at entry.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numerics/array.h"
#include "numerics/math_core.h"
#include "numerics/math_linalg.h"

namespace quarnel {

namespace detail {

inline constexpr float Eigen_Tiny = 1.0e-12f;

template <class M, class D, class E>
bool Tridiag_Fits(const M& a, int n, const D& d, const E& e) {
    return n >= 0 && n <= a.rows() && n <= a.cols() && n <= d.size() && n <= e.size();
}

// e(j) = (row i of the reduced block) x (the symmetric leading l x l block held in its lower
// triangle) / h.
template <class M, class E>
float Householder_Product(const M& a, int i, int j, int l, float h, E& e) {
    float g = 0.0f;
    for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
    for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
    e(j) = g / h;
    return e(j) * a(i, j);
}

// Householder tridiagonalisation from the last row upwards with row scaling; with_q keeps the
// Householder vectors for the transformation, which is built by Householder_Accumulate.
template <bool with_q, class M, class D, class E>
void Householder_Reduce(M& a, int n, D& d, E& e) {
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        float h = 0.0f;
        float scale = 0.0f;
        if (l > 1)
            for (int k = 1; k <= l; ++k) scale += std::abs(a(i, k));
        if (l == 1 || scale <= Eigen_Tiny) {
            e(i) = a(i, l);
        } else {
            for (int k = 1; k <= l; ++k) {
                a(i, k) /= scale;
                h += a(i, k) * a(i, k);
            }
            const float f = a(i, l);
            const float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
            e(i) = scale * g;
            h -= f * g;
            a(i, l) = f - g;
            float ff = 0.0f;
            for (int j = 1; j <= l; ++j) {
                if constexpr (with_q) a(j, i) = a(i, j) / h;
                ff += Householder_Product(a, i, j, l, h, e);
            }
            const float hh = ff / (h + h);
            for (int j = 1; j <= l; ++j) {
                const float fj = a(i, j);
                const float gj = e(j) - hh * fj;
                e(j) = gj;
                for (int k = 1; k <= j; ++k) a(j, k) = a(j, k) - fj * e(k) - gj * a(i, k);
            }
        }
        d(i) = h;
    }
}

// Householder_Reduce on contiguous work storage, d and e from their first element: the same
// transformations to rounding, by panels of rows (see the source). With with_q, a is left as
// Householder_Reduce leaves it for Householder_Accumulate: u in row i, u / h in column i.
void Householder_Reduce_Block(const Work_Block<float>& a, int n, float* d, float* e, bool with_q);

template <bool with_q, class D, class E>
void Householder_Reduce(Work_Block<float>& a, int n, D& d, E& e) {
    std::vector<float> dv(static_cast<std::size_t>(n)), ev(static_cast<std::size_t>(n));
    Householder_Reduce_Block(a, n, dv.data(), ev.data(), with_q);
    for (int i = 2; i <= n; ++i) d(i) = dv[static_cast<std::size_t>(i - 1)];
    for (int i = 1; i <= n; ++i) e(i) = ev[static_cast<std::size_t>(i - 1)];
}

// a(k, j) = a(k, j) - g a(k, i) for k = 1..l.
template <class M>
void Subtract_Column(M& a, int j, int i, float g, int l) {
    for (int k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
}
inline void Subtract_Column(Work_Block<float>& a, int j, int i, float g, int l) {
    if (l > 0) Subtract_Multiple(&a(1, j), &a(1, i), g, l);
}

// Builds the orthogonal Q in place of the Householder vectors; d receives the diagonal.
template <class M, class D, class E>
void Householder_Accumulate(M& a, int n, D& d, E& e) {
    d(1) = 0.0f;
    e(1) = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const int l = i - 1;
        if (std::abs(d(i)) > Eigen_Tiny) {
            // g(j) = sum over k of a(i, k) a(k, j), then column j loses g(j) times column i.
            // Column i does not change, so four columns are taken at a time: four independent
            // sums, each still formed in the order of k.
            for (int j = 1; j <= l; j += 4) {
                const int width = std::min(4, l - j + 1);
                float g[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (int k = 1; k <= l; ++k) {
                    const float u = a(i, k);
                    for (int b = 0; b < width; ++b) g[b] += u * a(k, j + b);
                }
                for (int b = 0; b < width; ++b) Subtract_Column(a, j + b, i, g[b], l);
            }
        }
        d(i) = a(i, i);
        a(i, i) = 1.0f;
        for (int k = 1; k <= l; ++k) {
            a(i, k) = 0.0f;
            a(k, i) = 0.0f;
        }
    }
}

// Householder_Accumulate on contiguous work storage, d from its first element.
void Householder_Accumulate_Block(const Work_Block<float>& a, int n, float* d);

template <class D, class E>
void Householder_Accumulate(Work_Block<float>& a, int n, D& d, E& e) {
    std::vector<float> dv(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) dv[static_cast<std::size_t>(i - 1)] = d(i);
    Householder_Accumulate_Block(a, n, dv.data());
    for (int i = 1; i <= n; ++i) d(i) = dv[static_cast<std::size_t>(i - 1)];
    e(1) = 0.0f;
}

// Rotates columns i and i+1 of z: z(k, i+1) = s z(k, i) + c z(k, i+1),
// z(k, i) = c z(k, i) - s z(k, i+1) for k = 1..n.
void Rotate_Pair(float* zi, float* zi1, float s, float c, int n);

template <class Z>
void Rotate_Eigenvectors(Z& z, int i, int n, float s, float c) {
    for (int k = 1; k <= n; ++k) {
        const float t = z(k, i + 1);
        z(k, i + 1) = s * z(k, i) + c * t;
        z(k, i) = c * z(k, i) - s * t;
    }
}
inline void Rotate_Eigenvectors(Work_Block<float>& z, int i, int n, float s, float c) {
    if (n > 0) Rotate_Pair(&z(1, i), &z(1, i + 1), s, c, n);
}

// The QL iteration with implicit (Wilkinson) shifts; z is rotated alike when given.
template <class D, class E, class Z>
void QL_Implicit(D& d, E& e, int n, Z* z, std::string_view limit_text) {
    constexpr int iteration_limit = 40;
    if (n == 0) return;
    for (int i = 1; i <= n - 1; ++i) e(i) = e(i + 1);
    e(n) = 0.0f;
    for (int l = 1; l <= n; ++l) {
        for (int iter = 0;; ++iter) {
            int m = l;
            for (; m <= n - 1; ++m) {
                const float dd = std::abs(d(m)) + std::abs(d(m + 1));
                if (std::abs((std::abs(e(m)) + dd) - dd) <= Eigen_Tiny) break;
            }
            if (m == l) break;
            if (iter == iteration_limit) {
                Set_Math_Error(limit_text);
                break;
            }
            float g = (d(l + 1) - d(l)) / (2.0f * e(l));
            float r = std::sqrt(g * g + 1.0f);
            g = d(m) - d(l) + e(l) / (g >= 0.0f ? g + r : g - r);
            float s = 1.0f, c = 1.0f, p = 0.0f;
            bool deflated = false;
            for (int i = m - 1; i >= l; --i) {
                const float f = s * e(i);
                const float b = c * e(i);
                r = std::sqrt(g * g + f * f);
                e(i + 1) = r;
                if (std::abs(r) <= Eigen_Tiny) {
                    d(i + 1) -= p;
                    e(m) = 0.0f;
                    deflated = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d(i + 1) - p;
                r = (d(i) - g) * s + 2.0f * c * b;
                p = s * r;
                d(i + 1) = g + p;
                g = c * r - b;
                if (z != nullptr) Rotate_Eigenvectors(*z, i, n, s, c);
            }
            if (deflated) continue;
            d(l) -= p;
            e(l) = g;
            e(m) = 0.0f;
        }
    }
}

// Picks n complex eigenvectors of a Hermitian matrix from the 2n real eigenvectors of its real
// form (columns of vectors, values descending in values); see the source for the choice.
void Select_Hermitian_Vectors(const Array<float, 2>& vectors, const Array<float, 1>& values, int n,
                              Array<float, 1>& e, Array<std::complex<float>, 2>& r);

}  // namespace detail

// Reduces the symmetric matrix a(1..n, 1..n) (lower triangle) to tridiagonal form: diagonal
// d(1..n), sub-diagonal e(2..n) with e(1) = 0. a is overwritten.
template <class M, class D, class E>
void Householder_Tridiag(M& a, int n, D& d, E& e) {
    if (!detail::Tridiag_Fits(a, n, d, e)) {
        Set_Math_Error(" Householder_Tridiag: order larger than the matrix or vectors");
        return;
    }
    if (n == 0) return;
    detail::Householder_Reduce<false>(a, n, d, e);
    e(1) = 0.0f;
    for (int i = 1; i <= n; ++i) d(i) = a(i, i);
}

// As Householder_Tridiag, and a is replaced by the orthogonal Q with Q^T a Q tridiagonal.
template <class M, class D, class E>
void Householder_Tridiag_Vectors(M& a, int n, D& d, E& e) {
    if (!detail::Tridiag_Fits(a, n, d, e)) {
        Set_Math_Error(" Householder_Tridiag_Vectors: order larger than the matrix or vectors");
        return;
    }
    if (n == 0) return;
    detail::Householder_Reduce<true>(a, n, d, e);
    detail::Householder_Accumulate(a, n, d, e);
}

// Eigenvalues, in no particular order, of the tridiagonal matrix (d, e(2..n)); e is destroyed.
template <class D, class E>
void TQLI1(D& d, E& e, int n) {
    Clear_Math_Error();
    if (n < 0 || n > d.size() || n > e.size()) {
        Set_Math_Error(" TQLI1: order larger than the vectors");
        return;
    }
    detail::QL_Implicit(d, e, n, static_cast<Array<float, 2>*>(nullptr),
                        " Too many iterations in TQLI1");
}

// As TQLI1; z enters as the Q of the reduction (or the identity) and leaves with the
// eigenvectors in its columns.
template <class D, class E, class Z>
void TQLI2(D& d, E& e, int n, Z& z) {
    Clear_Math_Error();
    if (n < 0 || n > d.size() || n > e.size() || n > z.rows() || n > z.cols()) {
        Set_Math_Error(" TQLI2: order larger than the vectors or the matrix");
        return;
    }
    detail::QL_Implicit(d, e, n, &z, " Too many iterations in TQLI2");
}

// Selection sort of d(1..n) into descending order; with option 1 the columns of v (rows 1..n)
// follow their values. The last of equal maxima is taken, so equal values change places too.
template <class D, class V>
void Sort_Eigen_Pairs(D& d, V& v, int n, int option) {
    if (n > d.size() || (option == 1 && (n > v.rows() || n > v.cols()))) {
        Set_Math_Error(" Sort_Eigen_Pairs: order larger than the vector or the matrix");
        return;
    }
    for (int i = 1; i <= n - 1; ++i) {
        int k = i;
        float p = d(i);
        for (int j = i + 1; j <= n; ++j) {
            if (d(j) >= p) {
                k = j;
                p = d(j);
            }
        }
        if (k == i) continue;
        d(k) = d(i);
        d(i) = p;
        if (option == 1)
            for (int r = 1; r <= n; ++r) std::swap(v(r, i), v(r, k));
    }
}

namespace detail {

template <class M, class V, class R>
bool Diagonalize_Fits(const M& a, int n, const V& e, const R* r, std::string_view name) {
    if (n >= 0 && n <= a.rows() && n <= a.cols()) {
        if (n <= e.size() && (r == nullptr || (n <= r->rows() && n <= r->cols()))) return true;
        Set_Math_Error(std::string(name) + ": Error in dimension of output vector or matrix");
        return false;
    }
    Set_Math_Error(std::string(name) + ": Error in dimension of input matrix: A(m,m) with m < n ");
    return false;
}

}  // namespace detail

// Eigenvalues E(1..n), descending, of the real symmetric matrix A (lower triangle of its leading
// n x n block), and the eigenvectors in the columns of R when given. E is zeroed beyond n.
template <class M, class V, class R = Array<float, 2>>
void Diagonalize_SYMM(const M& a, int n, V& eigenvalues, R* vectors = nullptr) {
    for (int i = 1; i <= eigenvalues.size(); ++i) eigenvalues(i) = 0.0f;
    Clear_Math_Error();
    if (!detail::Diagonalize_Fits(a, n, eigenvalues, vectors, " Diagonalize_SYMM")) return;
    Array<float, 2> w(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) w(i, j) = a(i, j);
    Array<float, 1> sub(n);
    auto block = detail::Block_Of(w);
    if (vectors != nullptr) {
        Householder_Tridiag_Vectors(block, n, eigenvalues, sub);
        TQLI2(eigenvalues, sub, n, block);
    } else {
        Householder_Tridiag(block, n, eigenvalues, sub);
        TQLI1(eigenvalues, sub, n);
    }
    if (n >= 2) Sort_Eigen_Pairs(eigenvalues, w, n, vectors != nullptr ? 1 : 0);
    if (vectors != nullptr)
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) (*vectors)(i, j) = w(i, j);
}

// Eigenvalues E(1..n), descending, of the Hermitian matrix A, solved through its real form of
// order 2n (real parts read on and below the diagonal, imaginary parts everywhere), and the
// eigenvectors in the columns of R when given.
template <class M, class V, class R = Array<std::complex<float>, 2>>
void Diagonalize_HERM(const M& a, int n, V& eigenvalues, R* vectors = nullptr) {
    for (int i = 1; i <= eigenvalues.size(); ++i) eigenvalues(i) = 0.0f;
    Clear_Math_Error();
    if (!detail::Diagonalize_Fits(a, n, eigenvalues, vectors, " Diagonalize_HERM")) return;
    const int n2 = 2 * n;
    Array<float, 2> w(n2, n2);
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            const std::complex<float> z = a(i, j);
            w(i, j) = z.real();
            w(i, j + n) = -z.imag();
            w(i + n, j) = z.imag();
            w(i + n, j + n) = z.real();
        }
    }
    Array<float, 1> values(n2), sub(n2);
    auto block = detail::Block_Of(w);
    if (vectors != nullptr) {
        Householder_Tridiag_Vectors(block, n2, values, sub);
        TQLI2(values, sub, n2, block);
    } else {
        Householder_Tridiag(block, n2, values, sub);
        TQLI1(values, sub, n2);
    }
    if (n2 >= 2) Sort_Eigen_Pairs(values, w, n2, vectors != nullptr ? 1 : 0);
    if (vectors == nullptr) {
        for (int j = 1; j <= n; ++j) eigenvalues(j) = values(2 * j - 1);
        return;
    }
    Array<float, 1> e(n);
    Array<std::complex<float>, 2> r(n, n);
    detail::Select_Hermitian_Vectors(w, values, n, e, r);
    for (int j = 1; j <= n; ++j) {
        eigenvalues(j) = e(j);
        for (int k = 1; k <= n; ++k) (*vectors)(k, j) = r(k, j);
    }
}

// The forms the library and the engine use, compiled once in math_eigen.cpp.
extern template void Diagonalize_SYMM(const Array<float, 2>&, int, Array<float, 1>&,
                                      Array<float, 2>*);
extern template void Diagonalize_HERM(const Array<std::complex<float>, 2>&, int, Array<float, 1>&,
                                      Array<std::complex<float>, 2>*);

}  // namespace quarnel
