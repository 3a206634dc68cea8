/*
 * Evaluates small closed-form expressions on single-precision vectors, with no shared state;
 * angles go through degree-based sines and cosines, and the functions do not call one another.
 */
#include "engine/output/range_geometry.h"

#include "numerics/math_core.h"

namespace engine {

bool Value_In_Range(float x, float low, float high) {
    return low <= x && x <= high;
}

// The division by sin(gamma) needs gamma away from 0 and 180. With m 1, phi 120, theta 90 and
// gamma 120 the result is (0, 1, 0), the second axis itself.
void Spherical_to_Cryst_Gamma(float m, float phi, float theta, float gamma, quarnel::Vec3& out) {
    const float s = m * quarnel::Sin_Deg(theta);
    const float sg = quarnel::Sin_Deg(gamma), cg = quarnel::Cos_Deg(gamma);
    const float sp = quarnel::Sin_Deg(phi), cp = quarnel::Cos_Deg(phi);
    out(1) = s * cp - s * sp * cg / sg;
    out(2) = s * sp / sg;
    out(3) = m * quarnel::Cos_Deg(theta);
}

void Spherical_to_Cryst(float m, float phi, float theta, const quarnel::Mat3& M,
                        const quarnel::Vec3& f, quarnel::Vec3& out) {
    const float st = quarnel::Sin_Deg(theta);
    const quarnel::Vec3 v{{m * st * quarnel::Cos_Deg(phi), m * st * quarnel::Sin_Deg(phi),
                           m * quarnel::Cos_Deg(theta)}};
    // Collected in r first, so `out` may be the same vector as `f`.
    quarnel::Vec3 r{};
    for (int i = 1; i <= 3; ++i) r(i) = f(i) * (M(i, 1) * v(1) + M(i, 2) * v(2) + M(i, 3) * v(3));
    out = r;
}

void Apply_Symmetry_Op(const quarnel::Mat3& R, const quarnel::Vec3& x, quarnel::Vec3& out,
                       const quarnel::Vec3& t, int k) {
    quarnel::Vec3 r{};
    const float kf = static_cast<float>(k);
    for (int i = 1; i <= 3; ++i) r(i) = R(i, 1) * x(1) + R(i, 2) * x(2) + R(i, 3) * x(3) + kf * t(i);
    out = r;
}

void Transform_Difference(const quarnel::Mat3& M, const quarnel::Vec3& a, quarnel::Vec3& b) {
    // The difference is taken before b is overwritten; each b(i) then uses column i of M.
    const quarnel::Vec3 d{{b(1) - a(1), b(2) - a(2), b(3) - a(3)}};
    for (int i = 1; i <= 3; ++i) b(i) = M(1, i) * d(1) + M(2, i) * d(2) + M(3, i) * d(3);
}

}  // namespace engine
