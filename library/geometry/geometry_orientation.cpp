/*
 * Converts between rotation matrices, angle triples, axes and directions. Calc_Frame_Angles builds
 * an orthonormal frame from three points and hands it to Get_PhiTheChi for the angles. Refused
 * input raises the geometry error, which nothing here clears, so a caller who tests the flag has
 * to clear it first.
 */
#include "geometry/geometry_orientation.h"

#include <algorithm>
#include <cmath>

#include "crystal/cell_conversions.h"
#include "geometry/geometry_core.h"
#include "numerics/algebra3d.h"
#include "numerics/math_core.h"

namespace quarnel {

namespace {

bool Degrees(std::optional<std::string_view> code) {
    return code && !code->empty() && ((*code)[0] == 'D' || (*code)[0] == 'd');
}

float Unit_Angle(float radians, bool degrees) {
    return degrees ? static_cast<float>(static_cast<double>(radians) * Rad_To_Deg) : radians;
}

// Sums the nine deviations of the column products from the unit matrix, so 5.0e-5 bounds their
// total. A NaN element makes the result false.
bool Orthogonal(const Mat3& m) {
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const float g = m(1, i) * m(1, j) + m(2, i) * m(2, j) + m(3, i) * m(3, j);
            s += std::abs(g - (i == j ? 1.0f : 0.0f));
        }
    return s <= 5.0e-5f;
}

// Gives +0 for a zero, where a plain minus sign could give -0. atan2 tells them apart: with m(2,
// 3) = 0 and m(1, 3) = -1, omega comes out as +pi, not -pi.
float Neg(float x) {
    return 0.0f - x;
}

float Dot(const Vec3& a, const Vec3& b) {
    return a(1) * b(1) + a(2) * b(2) + a(3) * b(3);
}

Vec3 Times(const Mat3& m, const Vec3& x) {
    Vec3 y;
    for (int i = 1; i <= 3; ++i) y(i) = m(i, 1) * x(1) + m(i, 2) * x(2) + m(i, 3) * x(3);
    return y;
}

// A tie goes to the lower index: (1, 2, 2) gives 2.
int Dominant_Index(const Vec3& w) {
    if (std::abs(w(3)) > std::max(std::abs(w(1)), std::abs(w(2)))) return 3;
    return std::abs(w(2)) > std::abs(w(1)) ? 2 : 1;
}

}  // namespace

// The general branch reads the third column as (cos phi sin theta, sin phi sin theta, cos theta)
// and the third row as (-sin theta cos chi, sin theta sin chi, cos theta). On error the three
// outputs are untouched.
void Get_PhiTheChi(const Mat3& m, float& phi, float& theta, float& chi,
                   std::optional<std::string_view> code) {
    if (!Orthogonal(m)) {
        Set_Geometry_Error(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
        return;
    }
    float p = 0.0f, t = 0.0f, x = 0.0f;
    if (std::abs(m(3, 3) - 1.0f) < 1.0e-5f) {
        x = std::acos(std::clamp(m(1, 1), -1.0f, 1.0f));
    } else if (std::abs(m(3, 3) + 1.0f) < 1.0e-5f) {
        t = 3.1415927f;
        x = std::acos(std::clamp(Neg(m(1, 1)), -1.0f, 1.0f));
    } else {
        t = std::acos(m(3, 3));
        p = std::atan2(m(2, 3), m(1, 3));
        x = std::atan2(m(3, 2), Neg(m(3, 1)));
    }
    const bool deg = Degrees(code);
    phi = Unit_Angle(p, deg);
    theta = Unit_Angle(t, deg);
    chi = Unit_Angle(x, deg);
}

void Get_OmegaChiPhi(const Mat3& m, float& omega, float& chi, float& phi,
                     std::optional<std::string_view> code) {
    if (!Orthogonal(m)) {
        Set_Geometry_Error(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ");
        return;
    }
    float o = 0.0f, x = 0.0f, p = 0.0f;
    if (std::abs(m(3, 3) - 1.0f) < 1.0e-5f) {
        p = std::atan2(m(1, 2), m(1, 1));
    } else if (std::abs(m(3, 3) + 1.0f) < 1.0e-5f) {
        x = 3.1415927f;
        p = std::atan2(Neg(m(1, 2)), m(1, 1));
    } else {
        o = std::atan2(Neg(m(2, 3)), m(1, 3));
        p = std::atan2(Neg(m(3, 2)), Neg(m(3, 1)));
        // The square root is not negative, so chi lies between 0 and pi.
        x = std::atan2(std::sqrt(m(3, 1) * m(3, 1) + m(3, 2) * m(3, 2)), m(3, 3));
    }
    const bool deg = Degrees(code);
    omega = Unit_Angle(o, deg);
    chi = Unit_Angle(x, deg);
    phi = Unit_Angle(p, deg);
}

void Calc_Frame_Angles(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Mat3& c, float& phi,
                       float& theta, float& chi, Mat3* frame,
                       std::optional<std::string_view> code) {
    // Once ok is false it stays false and later vectors come back unscaled, so one test after the
    // calls covers them all.
    auto unit = [](Vec3 w, bool& ok) {
        const float l2 = Dot(w, w);
        ok = ok && l2 > 1.0e-20f && std::isfinite(l2);
        if (ok) {
            const float r = 1.0f / std::sqrt(l2);
            for (float& e : w) e *= r;
        }
        return w;
    };
    bool ok = true;
    const Vec3 ez = unit(Times(c, Vec3{{p1(1) - p3(1), p1(2) - p3(2), p1(3) - p3(3)}}), ok);
    const Vec3 v = unit(Times(c, Vec3{{p2(1) - p3(1), p2(2) - p3(2), p2(3) - p3(3)}}), ok);
    const Vec3 normal = Vector_Product_3D(ez, v);
    // The sine of the angle at p3: below this the plane of the points is not defined.
    ok = ok && Dot(normal, normal) > 1.0e-10f;
    if (!ok) {
        Set_Geometry_Error(
            " Error in Calc_Frame_Angles ... the three points coincide or are collinear! ");
        return;
    }
    const Vec3 ey = unit(normal, ok);
    // Two perpendicular unit vectors give a product of length 1, so no scaling follows. With c the
    // unit matrix, p3 at the origin, p1 = (0, 0, 1) and p2 = (1, 0, 0), the frame is the unit
    // matrix.
    const Vec3 ex = Vector_Product_3D(ey, ez);
    Mat3 f;
    for (int i = 1; i <= 3; ++i) {
        f(i, 1) = ex(i);
        f(i, 2) = ey(i);
        f(i, 3) = ez(i);
    }
    if (frame) *frame = f;
    Get_PhiTheChi(f, phi, theta, chi, code);
}

// Parallel vectors and the error leave axis and angle at zero. The axis is a unit vector for
// antiparallel input but the unscaled product u x v in the general case.
void Calc_Matrix_Align_Vectors(const Vec3& u, const Vec3& v, Mat3& r, Vec3* axis, float* angle) {
    if (angle) *angle = 0.0f;
    if (axis) *axis = Vec3{};
    const int iu = Dominant_Index(u), iv = Dominant_Index(v);
    if (!(std::abs(u(iu)) > 1.0e-5f) || !(std::abs(v(iv)) > 1.0e-5f)) {
        r = Mat3::identity();
        Set_Geometry_Error(" Error in Calc_Matrix_Align_Vectors ... zero vector given! ");
        return;
    }
    bool parallel = false;
    if (iu == iv) {
        // For u = (1, 2, 4) and v = (-2, -4, -8) the ratio is -0.5 and the differences are 0; the
        // negative product 4 x -8 then marks them as antiparallel.
        const float ratio = u(iu) / v(iv);
        parallel = true;
        for (int i = 1; i <= 3; ++i)
            parallel = parallel && std::abs(u(i) - ratio * v(i)) <= 1.0e-5f;
    }
    if (parallel && u(iu) * v(iv) >= 0.0f) {
        r = Mat3::identity();
        return;
    }
    if (parallel) {
        // Antiparallel: the half turn about the unit axis normal to u that lies farthest from
        // the Cartesian axis of u's smallest component.
        int small = 1;
        for (int i = 2; i <= 3; ++i)
            if (std::abs(u(i)) < std::abs(u(small))) small = i;
        Vec3 e{};
        e(small) = 1.0f;
        Vec3 n = Vector_Product_3D(u, e);
        const float l = std::sqrt(Dot(n, n));
        for (float& x : n) x /= l;
        // For u = (0, 0, 2), n is (0, 1, 0) and r is diagonal with -1, 1, -1, which takes u to (0,
        // 0, -2).
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) r(i, j) = 2.0f * n(i) * n(j) - (i == j ? 1.0f : 0.0f);
        if (angle) *angle = 180.0f;
        if (axis) *axis = n;
        return;
    }
    const Vec3 n = Vector_Product_3D(u, v);
    const float cosine = Dot(u, v) / std::sqrt(Dot(u, u)) / std::sqrt(Dot(v, v));
    const float a = Arccos_Deg(cosine);
    r = Calc_Axis_Rotation_Matrix(n, a);
    if (angle) *angle = a;
    if (axis) *axis = n;
}

void Get_Rotation_Axis_Angle(const Mat3& m, Vec3& axis, float& angle) {
    // The trace of a rotation is 1 + 2 cos(angle); the clamp absorbs rounding beyond -1 or 1.
    const float c = std::clamp((m(1, 1) + m(2, 2) + m(3, 3) - 1.0f) / 2.0f, -1.0f, 1.0f);
    angle = Arccos_Deg(c);
    if (std::abs(std::abs(angle) - 180.0f) < 0.001f) {
        // Rounding may take a diagonal element just below -1.
        const auto root = [](float x) { return std::sqrt(std::max(x + 1.0f, 0.0f)); };
        axis = {{root(m(1, 1)), (m(1, 2) < 0.0f ? -1.0f : 1.0f) * root(m(2, 2)),
                 (m(1, 3) < 0.0f ? -1.0f : 1.0f) * root(m(3, 3))}};
    } else {
        // This vector has length 2 sin(angle), so it is not a unit axis and is zero for the
        // identity.
        axis = {{m(2, 3) - m(3, 2), m(3, 1) - m(1, 3), m(1, 2) - m(2, 1)}};
    }
}

}  // namespace quarnel
