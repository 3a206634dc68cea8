// The neighbour search shared by the fills and listings of the geometry module: candidate
// images of an atom around a central position, in the order of the lattice translations along
// a, b and c (c fastest), centring translations innermost, with the plane test of the
// reciprocal spacings applied before any distance is formed. The translations are those the
// plane test can let through, so that an image outside the cell (an operator image is not
// reduced) still finds the translations that bring it near the centre.
#pragma once

#include <cmath>
#include <vector>

#include "crystal/cell_core.h"
#include "numerics/array.h"

namespace quarnel::detail {

// The plane spacings 1/a*, 1/b*, 1/c*: the separation along an axis times its spacing is a
// lower bound of a distance.
inline Vec3 Plane_Spacings(const Cell_Type& cell) {
    return {{1.0f / cell.Rec_Lengths(1), 1.0f / cell.Rec_Lengths(2), 1.0f / cell.Rec_Lengths(3)}};
}

// The lattice translations t along one axis that can pass the plane test |y + t - x| h <= dmax,
// the reach widened by a few units of rounding (the test itself is made again on every
// candidate): every translation that can lead to a neighbour, wherever the image y lies. Empty
// for a dmax that is not positive; never more than a cell can need.
inline void Translation_Range(float x, float y, float h, float dmax, int& lo, int& hi) {
    lo = 1;
    hi = 0;
    const double reach = static_cast<double>(dmax) / h * (1.0 + 1.0e-6) + 1.0e-6;
    const double centre = static_cast<double>(x) - y;
    if (!(reach >= 0.0) || !(std::abs(centre) + reach < 1.0e6)) return;
    lo = static_cast<int>(std::ceil(centre - reach));
    hi = static_cast<int>(std::floor(centre + reach));
}

// Whether q lies within 0.001 (sum of the absolute differences) of a kept image.
inline bool Near_Kept(const Vec3& q, const std::vector<Vec3>& kept) {
    for (const Vec3& e : kept)
        if (std::abs(q(1) - e(1)) + std::abs(q(2) - e(2)) + std::abs(q(3) - e(3)) <= 0.001f)
            return true;
    return false;
}

inline float Separation_Length(const Mat3& orth, const Vec3& q, const Vec3& x) {
    float sum = 0.0f;
    const float d1 = q(1) - x(1), d2 = q(2) - x(2), d3 = q(3) - x(3);
    for (int i = 1; i <= 3; ++i) {
        const float w = orth(i, 1) * d1 + orth(i, 2) * d2 + orth(i, 3) * d3;
        sum += w * w;
    }
    return std::sqrt(sum);
}

// Calls visit(q, t), in ascending order of the translations along a, b and c (c fastest), for
// every q = y + t, t integral, that passes the plane test around x. The test along an axis
// depends on that axis's translation alone, so it is made once per translation of the axis.
// Stops, returning false, when visit returns false.
template <class Visit>
bool Scan_Images(const Vec3& x, const Vec3& y, const Vec3& h, float dmax, Visit&& visit) {
    int lo[3], hi[3];
    Translation_Range(x(1), y(1), h(1), dmax, lo[0], hi[0]);
    if (lo[0] > hi[0]) return true;
    Translation_Range(x(2), y(2), h(2), dmax, lo[1], hi[1]);
    if (lo[1] > hi[1]) return true;
    Translation_Range(x(3), y(3), h(3), dmax, lo[2], hi[2]);
    for (int ta = lo[0]; ta <= hi[0]; ++ta) {
        const float q1 = y(1) + static_cast<float>(ta);
        if (std::abs(q1 - x(1)) * h(1) > dmax) continue;
        for (int tb = lo[1]; tb <= hi[1]; ++tb) {
            const float q2 = y(2) + static_cast<float>(tb);
            if (std::abs(q2 - x(2)) * h(2) > dmax) continue;
            for (int tc = lo[2]; tc <= hi[2]; ++tc) {
                const float q3 = y(3) + static_cast<float>(tc);
                if (std::abs(q3 - x(3)) * h(3) > dmax) continue;
                const Vec3 t{
                    {static_cast<float>(ta), static_cast<float>(tb), static_cast<float>(tc)}};
                if (!visit(Vec3{{q1, q2, q3}}, t)) return false;
            }
        }
    }
    return true;
}

// The same with every centring translation of the list (the origin among them) tried
// innermost, after each lattice translation: t = centring + (ta, tb, tc).
template <class Visit>
bool Scan_Images_Centred(const Vec3& x, const Vec3& y, const Vec3& h, float dmax,
                         const std::vector<Vec3>& centring, Visit&& visit) {
    int lo[3] = {0, 0, 0}, hi[3] = {-1, -1, -1};
    bool first = true;
    for (const Vec3& c : centring) {
        for (int k = 0; k < 3; ++k) {
            int l = 0, u = 0;
            Translation_Range(x(k + 1), y(k + 1) + c(k + 1), h(k + 1), dmax, l, u);
            lo[k] = first ? l : std::min(lo[k], l);
            hi[k] = first ? u : std::max(hi[k], u);
        }
        first = false;
    }
    for (int ta = lo[0]; ta <= hi[0]; ++ta)
        for (int tb = lo[1]; tb <= hi[1]; ++tb)
            for (int tc = lo[2]; tc <= hi[2]; ++tc)
                for (const Vec3& c : centring) {
                    const Vec3 t{{c(1) + static_cast<float>(ta), c(2) + static_cast<float>(tb),
                                  c(3) + static_cast<float>(tc)}};
                    const Vec3 q{{y(1) + t(1), y(2) + t(2), y(3) + t(3)}};
                    if (std::abs(q(1) - x(1)) * h(1) > dmax ||
                        std::abs(q(2) - x(2)) * h(2) > dmax || std::abs(q(3) - x(3)) * h(3) > dmax)
                        continue;
                    if (!visit(q, t)) return false;
                }
    return true;
}

}  // namespace quarnel::detail
