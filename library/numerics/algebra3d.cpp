#include "numerics/algebra3d.h"

#include <cmath>
#include <numbers>

namespace quarnel {

namespace {

bool In_Degrees(std::optional<std::string_view> mode) {
    return mode && !mode->empty() && (mode->front() == 'D' || mode->front() == 'd');
}

// Angle scaling: the factor is applied in double precision and the product rounded to the
// member's precision.
template <class Real>
Real Scaled(Real angle, double factor) {
    return static_cast<Real>(static_cast<double>(angle) * factor);
}

template <class Real>
void Cylindric_To_Cart(Real r, Real phi, Real z, Vec<Real, 3>& x,
                       std::optional<std::string_view> mode) {
    if (In_Degrees(mode)) phi = Scaled(phi, Deg_To_Rad);
    x = {{r * std::cos(phi), r * std::sin(phi), z}};
}

template <class Real>
void Cart_To_Cylindric(const Vec<Real, 3>& x, Real& r, Real& phi, Real& z,
                       std::optional<std::string_view> mode) {
    z = x(3);
    r = std::sqrt(x(1) * x(1) + x(2) * x(2));
    const bool off_axis =
        std::abs(x(2)) > Algebra3D_Tolerance || std::abs(x(1)) > Algebra3D_Tolerance;
    phi = off_axis ? std::atan2(x(2), x(1)) : Real(0);
    if (In_Degrees(mode)) phi = Scaled(phi, Rad_To_Deg);
}

template <class Real>
void Spheric_To_Cart(Real r, Real theta, Real phi, Vec<Real, 3>& x,
                     std::optional<std::string_view> mode) {
    if (In_Degrees(mode)) {
        theta = Scaled(theta, Deg_To_Rad);
        phi = Scaled(phi, Deg_To_Rad);
    }
    const Real st = std::sin(theta);
    x = {{r * st * std::cos(phi), r * st * std::sin(phi), r * std::cos(theta)}};
}

template <class Real>
void Cart_To_Spheric(const Vec<Real, 3>& x, Real& r, Real& theta, Real& phi,
                     std::optional<std::string_view> mode) {
    constexpr double pi = 3.141592653589793;
    r = std::sqrt(x(1) * x(1) + x(2) * x(2) + x(3) * x(3));
    theta = 0;
    phi = 0;
    if (r > 0) {
        const Real q = std::clamp(x(3) / r, Real(-1), Real(1));
        theta = std::acos(q);
        const bool on_axis =
            std::abs(theta) < Algebra3D_Tolerance || std::abs(theta - pi) < Algebra3D_Tolerance;
        if (!on_axis) phi = std::atan2(x(2), x(1));
    }
    if (In_Degrees(mode)) {
        theta = Scaled(theta, Rad_To_Deg);
        phi = Scaled(phi, Rad_To_Deg);
    }
}

// One Jacobi step on the pair (p, q): W := upper triangle of R^t W R with W(p, q) := 0 and
// V := V R, R being the identity but for R(p,p) = c, R(q,p) = R(p,q) = s, R(q,q) = -c.
void Jacobi_Rotate(DMat3& w, DMat3& v, int p, int q, double c, double s) {
    DMat3 r = DMat3::identity();
    r(p, p) = c;
    r(q, p) = s;
    r(p, q) = s;
    r(q, q) = -c;
    DMat3 full;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) full(i, j) = i <= j ? w(i, j) : w(j, i);
    DMat3 wr;  // W R
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            wr(i, j) = full(i, 1) * r(1, j) + full(i, 2) * r(2, j) + full(i, 3) * r(3, j);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            w(i, j) = i <= j ? r(1, i) * wr(1, j) + r(2, i) * wr(2, j) + r(3, i) * wr(3, j) : 0.0;
    w(p, q) = 0.0;
    for (int i = 1; i <= 3; ++i) {
        const double vp = v(i, p), vq = v(i, q);
        v(i, p) = c * vp + s * vq;
        v(i, q) = s * vp - c * vq;
    }
}

}  // namespace

void Cylindric_To_Cart_Coord(double r, double phi, double z, DVec3& x,
                             std::optional<std::string_view> mode) {
    Cylindric_To_Cart(r, phi, z, x, mode);
}
void Cylindric_To_Cart_Coord(float r, float phi, float z, Vec3& x,
                             std::optional<std::string_view> mode) {
    Cylindric_To_Cart(r, phi, z, x, mode);
}

void Cart_To_Cylindric_Coord(const DVec3& x, double& r, double& phi, double& z,
                             std::optional<std::string_view> mode) {
    Cart_To_Cylindric(x, r, phi, z, mode);
}
void Cart_To_Cylindric_Coord(const Vec3& x, float& r, float& phi, float& z,
                             std::optional<std::string_view> mode) {
    Cart_To_Cylindric(x, r, phi, z, mode);
}

void Spheric_To_Cart_Coord(double r, double theta, double phi, DVec3& x,
                           std::optional<std::string_view> mode) {
    Spheric_To_Cart(r, theta, phi, x, mode);
}
void Spheric_To_Cart_Coord(float r, float theta, float phi, Vec3& x,
                           std::optional<std::string_view> mode) {
    Spheric_To_Cart(r, theta, phi, x, mode);
}

void Cart_To_Spheric_Coord(const DVec3& x, double& r, double& theta, double& phi,
                           std::optional<std::string_view> mode) {
    Cart_To_Spheric(x, r, theta, phi, mode);
}
void Cart_To_Spheric_Coord(const Vec3& x, float& r, float& theta, float& phi,
                           std::optional<std::string_view> mode) {
    Cart_To_Spheric(x, r, theta, phi, mode);
}

void Jacobi_Diagonalize_3x3(const Mat3& a, Vec3& e, Mat3& v) {
    // The sweeps run in double and stop once every off-diagonal element is negligible against
    // the size of the matrix. A test on how little the diagonal still changes stops too early
    // for a nearly degenerate pair: its diagonal barely moves while the off-diagonal element
    // that decides the pair's eigenvectors is still far from zero.
    constexpr double negligible = 1.0e-12;
    constexpr int max_sweeps = 50;
    constexpr int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
    Clear_Algebra3D_Error();
    DMat3 w;
    double norm = 0.0;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= j; ++i) {
            w(i, j) = a(i, j);
            norm += (i == j ? 1.0 : 2.0) * w(i, j) * w(i, j);
        }
    // A NaN in A makes every comparison against small fail: the sweeps run out and say so.
    const double small = negligible * std::sqrt(norm);
    DMat3 vd = DMat3::identity();
    const auto finish = [&] {
        e = {{static_cast<float>(w(1, 1)), static_cast<float>(w(2, 2)),
              static_cast<float>(w(3, 3))}};
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) v(i, j) = static_cast<float>(vd(i, j));
    };
    for (int sweep = 1; sweep <= max_sweeps; ++sweep) {
        for (const auto& [p, q] : pairs) {
            const double d = w(p, p) - w(q, q);
            double c, s;
            if (std::abs(d) <= small) {
                c = s = std::sqrt(0.5);
            } else if (std::abs(w(p, q)) <= small) {
                w(p, q) = 0.0;
                continue;
            } else {
                const double t = 2.0 * w(p, q) * std::abs(d) / d;
                const double h = std::sqrt(d * d + t * t);
                c = std::sqrt((1.0 + std::abs(d) / h) / 2.0);
                s = t / (2.0 * h * c);
            }
            Jacobi_Rotate(w, vd, p, q, c, s);
        }
        // The zero matrix has small = 0 and stays zero: it is diagonal already.
        if (std::abs(w(1, 2)) <= small && std::abs(w(1, 3)) <= small &&
            std::abs(w(2, 3)) <= small) {
            finish();
            return;
        }
    }
    finish();
    detail::Set_Algebra3D_Error(" Convergence not reached in diagonalization ");
}

}  // namespace quarnel
