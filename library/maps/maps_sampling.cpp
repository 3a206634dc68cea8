// Resampling of a periodic grid over a box, planar sections and the interpolation formulas.
#include <cmath>

#include "maps/maps.h"
#include "maps/maps_checks.h"

namespace quarnel {

namespace {

// The grid cell 1..n holding t in [0, 1] with the fraction of t across it: the first cell whose
// lower plane lies within tol of t, or whose span (lower, upper] holds t; its upper index wraps
// from n + 1 to 1.
struct Cell_Hit {
    // Both are 1-based plane indices that can be used directly on the grid.
    int lower, upper;
    float fraction;
};

Cell_Hit Locate(float t, int n, float tol) {
    const float fn = static_cast<float>(n);
    // A point exactly on an inner plane belongs to the cell below it: with n = 10, t = 0.5 gives
    // cell 5 with a fraction of 1, which has the same value as plane 6. The clamp puts t = 0 into
    // cell 1 with a fraction of 0.
    int l = static_cast<int>(std::ceil(t * fn));
    l = l < 1 ? 1 : (l > n ? n : l);
    const int near = maps_detail::Nint(t * fn) + 1;
    if (near >= 1 && near < l && std::abs(static_cast<float>(near - 1) / fn - t) <= tol) l = near;
    const float f = (t - static_cast<float>(l - 1) / fn) * fn;
    // In the last cell the upper plane is plane 1 of the next period, so t = 1 reads the same
    // value as t = 0.
    return {l, l == n ? 1 : l + 1, f};
}

}  // namespace

// The first digit of each g belongs to t and the second to u, so t = 1, u = 0 returns g10.
// Fractions are not clamped; values outside 0 to 1 extrapolate.
float Interpolate_Bilinear(float t, float u, float g00, float g01, float g10, float g11) {
    return g00 + t * (g10 - g00) + u * (g01 - g00) + t * u * (g00 - g01 - g10 + g11);
}

// Each corner is weighted by the product of its three one-dimensional weights. These add up to 1,
// so a constant grid is reproduced up to rounding.
float Interpolate_Trilinear(float t, float u, float w, float g000, float g001, float g010,
                            float g011, float g100, float g101, float g110, float g111) {
    const float s = 1.0f - t, r = 1.0f - u, q = 1.0f - w;
    return g000 * s * r * q + g001 * s * r * w + g010 * s * u * q + g011 * s * u * w +
           g100 * t * r * q + g101 * t * r * w + g110 * t * u * q + g111 * t * u * w;
}

void Resample_Map_Box(const Array<float, 3>& Rho, const IVec3& Ngrid, const Vec<float, 6>& Limits,
                      Array<float, 3>& Out) {
    Clear_Maps_Error();
    constexpr std::string_view routine = "Resample_Map_Box";
    if (!maps_detail::Grid_Is_Valid(Rho, Ngrid, routine)) return;
    for (int m = 1; m <= 6; ++m)
        if (!(Limits(m) >= -1.0f && Limits(m) <= 2.0f)) {
            maps_detail::Fail(routine, "box limits must lie within -1 and 2");
            return;
        }
    const int nx = Ngrid(1), ny = Ngrid(2), nz = Ngrid(3);
    // Every axis gets one point more than the grid has, so that both ends of the box are sampled.
    if (Out.extent(1) < nx + 1 || Out.extent(2) < ny + 1 || Out.extent(3) < nz + 1) {
        maps_detail::Fail(routine, "the output grid is smaller than the extents plus one");
        return;
    }
    bool whole = true;
    for (int m = 1; m <= 6; ++m)
        whole = whole && std::abs(Limits(m) - static_cast<float>((m + 1) % 2)) <= 1.0e-5f;
    if (whole) {
        for (int k = 1; k <= nz + 1; ++k)
            for (int j = 1; j <= ny + 1; ++j)
                for (int i = 1; i <= nx + 1; ++i)
                    Out(i, j, k) =
                        Rho(i == nx + 1 ? 1 : i, j == ny + 1 ? 1 : j, k == nz + 1 ? 1 : k);
        return;
    }
    // Brings t from the range -1 to 2 into [0, 1], as Locate expects: -0.3 becomes 0.7 and 1.25
    // becomes 0.25. Values close to 0 or 1 are snapped first, so a rounding error of -1e-6 gives 0
    // and not a point at the far end.
    auto reduce = [](float t) {
        if (std::abs(t) <= 1.0e-5f) return 0.0f;
        if (std::abs(t - 1.0f) <= 1.0e-5f) return 1.0f;
        if (t < 0.0f) t += 1.0f;
        if (t > 1.0f) t -= 1.0f;
        return t;
    };
    auto sample = [&](int axis, int index) {
        const float lo = Limits(2 * axis - 1), span = std::abs(Limits(2 * axis) - lo);
        const int n = Ngrid(axis);
        // With limits 0.25 and 0.75 on 20 points, the spacing is 0.025 and index 11 falls on 0.5.
        return Locate(reduce(lo + static_cast<float>(index - 1) * span / static_cast<float>(n)), n,
                      1.0e-5f);
    };
    for (int i = 1; i <= nx + 1; ++i) {
        const Cell_Hit cx = sample(1, i);
        for (int j = 1; j <= ny + 1; ++j) {
            const Cell_Hit cy = sample(2, j);
            for (int k = 1; k <= nz + 1; ++k) {
                const Cell_Hit cz = sample(3, k);
                // A fraction that is zero apart from rounding is made exactly zero, so a sample on
                // a lower plane takes nothing from the upper one.
                auto fr = [](float f) { return std::abs(f) <= 1.0e-5f ? 0.0f : f; };
                const int x0 = cx.lower, x1 = cx.upper, y0 = cy.lower, y1 = cy.upper;
                const int z0 = cz.lower, z1 = cz.upper;
                Out(i, j, k) = Interpolate_Trilinear(
                    fr(cx.fraction), fr(cy.fraction), fr(cz.fraction), Rho(x0, y0, z0),
                    Rho(x0, y0, z1), Rho(x0, y1, z0), Rho(x0, y1, z1), Rho(x1, y0, z0),
                    Rho(x1, y0, z1), Rho(x1, y1, z0), Rho(x1, y1, z1));
            }
        }
    }
}

void Get_Map_Section(const Array<float, 3>& Rho, const IVec3& Ngrid, int Axis, int Plane,
                     const Vec<float, 4>& Window, const Vec<int, 2>& NPt, Array<float, 2>& Out) {
    Clear_Maps_Error();
    constexpr std::string_view routine = "Get_Map_Section";
    if (!maps_detail::Grid_Is_Valid(Rho, Ngrid, routine)) return;
    if (Axis < 1 || Axis > 3) {
        maps_detail::Fail(routine, "the axis code must be 1, 2 or 3");
        return;
    }
    const int nu = NPt(1), nv = NPt(2);
    // Two points per direction are the minimum because the spacing divides by the point count less
    // one.
    if (nu < 2 || nv < 2 || Out.extent(1) < nu || Out.extent(2) < nv) {
        maps_detail::Fail(routine,
                          "the raster needs at least 2 x 2 points and an output that holds it");
        return;
    }
    if (Plane < 0) {
        maps_detail::Fail(routine, "the plane index must not be negative");
        return;
    }
    for (int m = 1; m <= 4; ++m)
        if (!std::isfinite(Window(m))) {
            maps_detail::Fail(routine, "the window limits must be finite");
            return;
        }
    // Clears the whole output, so entries beyond the nu by nv raster are 0 on return.
    std::fill(Out.data(), Out.data() + Out.size(), 0.0f);
    // Constant axis, then the axes along u and v.
    static constexpr int axes[4][3] = {{0, 0, 0}, {3, 1, 2}, {1, 2, 3}, {2, 3, 1}};
    // Axis 1 holds z constant with u along x and v along y; axis 2 holds x with u along y and v
    // along z; axis 3 holds y with u along z and v along x.
    const int ac = axes[Axis][0], au = axes[Axis][1], av = axes[Axis][2];
    const int nc = Ngrid(ac), pu = Ngrid(au), pv = Ngrid(av);
    // Planes 1 to nc are kept, while 0 and nc + 1 both lead to plane 1, the latter being its
    // periodic repeat.
    int plane = Plane % (nc + 1);
    if (plane == 0) plane = 1;
    auto value = [&](int p, int q) {
        int idx[4] = {0, 0, 0, 0};
        idx[ac] = plane, idx[au] = p, idx[av] = q;
        return Rho(idx[1], idx[2], idx[3]);
    };
    auto frac = [](float t) { return t - std::floor(t); };
    for (int i = 1; i <= nu; ++i) {
        const float u =
            frac(Window(1) +
                 (Window(3) - Window(1)) * static_cast<float>(i - 1) / static_cast<float>(nu - 1) +
                 10.0f);
        const Cell_Hit cu = Locate(u, pu, 1.0e-4f);
        for (int j = 1; j <= nv; ++j) {
            const float v = frac(Window(2) +
                                 (Window(4) - Window(2)) * static_cast<float>(j - 1) /
                                     static_cast<float>(nv - 1) +
                                 10.0f);
            const Cell_Hit cv = Locate(v, pv, 1.0e-4f);
            // The second argument of value follows v, which makes the lower-upper pair g01 and the
            // upper-lower pair g10; swapping them would mirror the interpolation within each cell.
            Out(i, j) = Interpolate_Bilinear(cu.fraction, cv.fraction, value(cu.lower, cv.lower),
                                             value(cu.lower, cv.upper), value(cu.upper, cv.lower),
                                             value(cu.upper, cv.upper));
        }
    }
}

}  // namespace quarnel
