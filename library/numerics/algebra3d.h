// 3-D algebra: products, determinants, inverses and the skew matrix of 3-vectors and 3 x 3
// matrices, rotations about the Cartesian axes, cylindrical and spherical coordinates, and the
// Jacobi eigen-decomposition of a symmetric 3 x 3 matrix. The module state is shared with the
// polyhedra, planes and small solvers of algebra3d_polyhedra.h.
//
// The fixed-size routines are header templates over the element kind (integer, float, double
// and their complex forms where the operation has them), allocation-free and inline-able.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "numerics/array.h"
#include "numerics/error_state.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"

namespace quarnel {

// Error state of the 3-D algebra, set by the routines that can fail.
inline Error_State Algebra3D_Error_State;
inline bool& Algebra3D_Error = Algebra3D_Error_State.Flag;
inline std::string& Algebra3D_Error_Text = Algebra3D_Error_State.Text;  // up to 150 characters
// Tolerance of the coordinate conversions and the small solvers; independent of
// Math_Tolerance.
inline float Algebra3D_Tolerance = 1.0e-5f;

inline void Clear_Algebra3D_Error() {
    Algebra3D_Error_State.Clear();
}
inline void Set_Algebra3D_Tolerance(float value) {
    Algebra3D_Tolerance = value;
}
inline void Reset_Algebra3D_Tolerance() {
    Algebra3D_Tolerance = 1.0e-5f;
}

namespace detail {
inline void Set_Algebra3D_Error(std::string_view text) {
    Algebra3D_Error_State.Set(text);
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Products and determinants.

// a x b; complex members use plain products, without conjugation.
template <class T>
constexpr Vec<T, 3> Vector_Product_3D(const Vec<T, 3>& a, const Vec<T, 3>& b) {
    return {{a(2) * b(3) - a(3) * b(2), a(3) * b(1) - a(1) * b(3), a(1) * b(2) - a(2) * b(1)}};
}

// u . (v x w): the determinant of the matrix with columns u, v, w.
template <class T>
constexpr T Triple_Product(const Vec<T, 3>& u, const Vec<T, 3>& v, const Vec<T, 3>& w) {
    const Vec<T, 3> c = Vector_Product_3D(v, w);
    return u(1) * c(1) + u(2) * c(2) + u(3) * c(3);
}

// det A by cofactors: along the first row for integers, the first column for reals.
template <class T>
constexpr T Determinant_3x3(const Mat<T, 3>& a) {
    if constexpr (std::is_integral_v<T>) {
        return a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) -
               a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
               a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
    } else {
        return a(1, 1) * (a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3)) -
               a(2, 1) * (a(1, 2) * a(3, 3) - a(3, 2) * a(1, 3)) +
               a(3, 1) * (a(1, 2) * a(2, 3) - a(2, 2) * a(1, 3));
    }
}

// T(i, j) = u(i) v(j), without conjugation.
template <class T>
constexpr Mat<T, 3> Tensor_Product_3D(const Vec<T, 3>& u, const Vec<T, 3>& v) {
    Mat<T, 3> t;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) t(i, j) = u(i) * v(j);
    return t;
}

// The antisymmetric M with M(1,2) = z, M(1,3) = -y, M(2,3) = x, so that M w = w x v.
template <class T>
constexpr Mat<T, 3> Skew_Matrix_3D(const Vec<T, 3>& v) {
    const T zero{};
    return Mat<T, 3>::from_rows({{zero, v(3), -v(2)}, {-v(3), zero, v(1)}, {v(2), -v(1), zero}});
}

// Euclidean length of M v.
inline float Calc_Transformed_Length(const Mat3& m, const Vec3& v) {
    float sum = 0.0f;
    for (int i = 1; i <= 3; ++i) {
        const float w = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
        sum += w * w;
    }
    return std::sqrt(sum);
}

// ---------------------------------------------------------------------------------------------
// Inverses.

namespace detail {
// The adjugate (transposed cofactor matrix) of A, and det A from the first row's cofactors.
template <class T>
constexpr Mat<T, 3> Adjugate_3x3(const Mat<T, 3>& a, T& det) {
    Mat<T, 3> adj;
    adj(1, 1) = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
    adj(2, 1) = a(2, 3) * a(3, 1) - a(2, 1) * a(3, 3);
    adj(3, 1) = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
    adj(1, 2) = a(1, 3) * a(3, 2) - a(1, 2) * a(3, 3);
    adj(2, 2) = a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1);
    adj(3, 2) = a(1, 2) * a(3, 1) - a(1, 1) * a(3, 2);
    adj(1, 3) = a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2);
    adj(2, 3) = a(1, 3) * a(2, 1) - a(1, 1) * a(2, 3);
    adj(3, 3) = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    det = a(1, 1) * adj(1, 1) + a(1, 2) * adj(2, 1) + a(1, 3) * adj(3, 1);
    return adj;
}
}  // namespace detail

// adj(A) / det(A); the zero matrix when |det| does not exceed the smallest normal number of
// the precision. No error is reported.
template <std::floating_point T>
Mat<T, 3> Cofactor_Inverse_3x3(const Mat<T, 3>& a) {
    T det{};
    Mat<T, 3> inv = detail::Adjugate_3x3(a, det);
    if (!(std::abs(det) > std::numeric_limits<T>::min())) return Mat<T, 3>{};
    for (T& x : inv.m) x /= det;
    return inv;
}

// B := A^-1 with failure flag 0; for |det A| < 1.0e-20, B := adj(A) unscaled, flag 1 and the
// module error set. The error is cleared at entry.
inline void Invert_3x3_With_Flag(const Mat3& a, Mat3& b, int& ifail) {
    ifail = 0;
    Clear_Algebra3D_Error();
    float det = 0.0f;
    b = detail::Adjugate_3x3(a, det);
    if (std::abs(det) < 1.0e-20f) {
        ifail = 1;
        detail::Set_Algebra3D_Error("Singular Matrix: inversion impossible");
        return;
    }
    for (float& x : b.m) x /= det;
}

// ---------------------------------------------------------------------------------------------
// Rotations about the Cartesian axes: active and right-handed, the angle in degrees.

inline Vec3 Rotate_About_X(const Vec3& v, float angle) {
    const float c = Cos_Deg(angle), s = Sin_Deg(angle);
    return {{v(1), c * v(2) - s * v(3), s * v(2) + c * v(3)}};
}

inline Vec3 Rotate_About_Y(const Vec3& v, float angle) {
    const float c = Cos_Deg(angle), s = Sin_Deg(angle);
    return {{c * v(1) + s * v(3), v(2), -s * v(1) + c * v(3)}};
}

inline Vec3 Rotate_About_Z(const Vec3& v, float angle) {
    const float c = Cos_Deg(angle), s = Sin_Deg(angle);
    return {{c * v(1) - s * v(2), s * v(1) + c * v(2), v(3)}};
}

// ---------------------------------------------------------------------------------------------
// Coordinate conversions. The mode selects degrees when its first character is "D" or "d";
// absent or anything else means radians.

void Cylindric_To_Cart_Coord(double r, double phi, double z, DVec3& x,
                             std::optional<std::string_view> mode = std::nullopt);
void Cylindric_To_Cart_Coord(float r, float phi, float z, Vec3& x,
                             std::optional<std::string_view> mode = std::nullopt);

// phi is 0 when both x1 and x2 lie within Algebra3D_Tolerance of 0.
void Cart_To_Cylindric_Coord(const DVec3& x, double& r, double& phi, double& z,
                             std::optional<std::string_view> mode = std::nullopt);
void Cart_To_Cylindric_Coord(const Vec3& x, float& r, float& phi, float& z,
                             std::optional<std::string_view> mode = std::nullopt);

void Spheric_To_Cart_Coord(double r, double theta, double phi, DVec3& x,
                           std::optional<std::string_view> mode = std::nullopt);
void Spheric_To_Cart_Coord(float r, float theta, float phi, Vec3& x,
                           std::optional<std::string_view> mode = std::nullopt);

// theta from +z and phi from +x; phi is 0 when theta lies within Algebra3D_Tolerance of 0 or
// pi, and both are 0 at the origin.
void Cart_To_Spheric_Coord(const DVec3& x, double& r, double& theta, double& phi,
                           std::optional<std::string_view> mode = std::nullopt);
void Cart_To_Spheric_Coord(const Vec3& x, float& r, float& theta, float& phi,
                           std::optional<std::string_view> mode = std::nullopt);

// ---------------------------------------------------------------------------------------------
// Eigen-decomposition.

// Cyclic Jacobi on the upper triangle of the symmetric A (the lower one is never read):
// eigenvalues E(i), unsorted, with orthonormal eigenvectors as the columns V(:, i). The sweeps
// run in double until every off-diagonal element is negligible against the size of A, so a
// nearly degenerate pair keeps eigenvectors as good as the single-precision A allows. Without
// convergence after 50 sweeps the current state is returned and the module error set; the
// error is cleared at entry.
void Jacobi_Diagonalize_3x3(const Mat3& a, Vec3& e, Mat3& v);

}  // namespace quarnel
