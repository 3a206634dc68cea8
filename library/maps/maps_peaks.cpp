// Map statistics and the peak search.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/geometry_core.h"
#include "maps/maps.h"
#include "maps/maps_checks.h"
#include "symmetry/symmetry_algebra.h"

namespace quarnel {

namespace {

inline float Frac(float t) {
    return t - std::floor(t);
}

// A negative extent is raised to zero, so callers can detect an unusable grid by testing whether
// the product of the three extents is zero.
IVec3 Extents(const Array<float, 3>& Rho) {
    return IVec3{std::max(Rho.extent(1), 0), std::max(Rho.extent(2), 0),
                 std::max(Rho.extent(3), 0)};
}

// Callers run this before taking minima or sums: a NaN compares false with everything, and one
// infinity would swamp the scale.
bool Values_Finite(const Array<float, 3>& Rho) {
    const float* v = Rho.data();
    for (int n = 0; n < Rho.size(); ++n)
        if (!std::isfinite(v[n])) return false;
    return true;
}

Vec3 Reduced_Image(const Sym_Operator_Record& op, const Vec3& x) {
    Vec3 y = Apply_Operator(op, x);
    // Wraps each coordinate into [0, 1), for example -0.25 to 9.75 to 0.75. Adding 10 first also
    // rounds off tiny negatives: -1e-9 becomes exactly 10 and gives 0, whereas Frac of it alone
    // would round up to 1.
    for (int d = 1; d <= 3; ++d) y(d) = Frac(y(d) + 10.0f);
    return y;
}

// The lower bound is compared exactly and the upper one with a slack of 1e-5, so that rounding in
// an operator does not push a site off the upper face. The negated test makes a NaN coordinate
// count as outside.
bool In_Asym_Unit(const SpaceGroup_Record& SpG, const Vec3& x) {
    for (int d = 1; d <= 3; ++d)
        if (!(SpG.Asym_Unit(d, 1) <= x(d) && x(d) <= SpG.Asym_Unit(d, 2) + 1.0e-5f)) return false;
    return true;
}

// Store_Unique relies on both checks: with at least one operator its image is always assigned, and
// non-empty bounds give the search box a meaning. The failure is reported under the name of the
// calling routine.
bool Group_Is_Usable(const SpaceGroup_Record& SpG, std::string_view routine) {
    if (SpG.Multiplicity < 1 || SpG.Operators.size() < SpG.Multiplicity) {
        maps_detail::Fail(routine, "the space group has no operators");
        return false;
    }
    for (int d = 1; d <= 3; ++d)
        if (!(SpG.Asym_Unit(d, 1) <= SpG.Asym_Unit(d, 2))) {
            maps_detail::Fail(routine, "the asymmetric unit of the space group is empty");
            return false;
        }
    return true;
}

// The image of Pt in the asymmetric unit stored as the next peak unless a stored peak has a
// symmetry image within 0.25 of it. Images are compared through the shortest lattice
// translate of their difference, so one site seen at x = 0.01 and at x = 0.99 is one peak.
void Store_Unique(const Vec<float, 4>& Pt, const SpaceGroup_Record& SpG, const Cell_Type& Cell,
                  int& N, Array<float, 2>& Peaks) {
    const Vec3 p{Pt(1), Pt(2), Pt(3)};
    Vec3 image;
    // The first operator that brings the point into the asymmetric unit decides the image. If none
    // does, the image from the last operator is the one kept.
    for (int s = 1; s <= SpG.Multiplicity; ++s) {
        image = Reduced_Image(SpG.Operators(s), p);
        if (In_Asym_Unit(SpG, image)) break;
    }
    for (int q = 1; q <= N; ++q) {
        const Vec3 stored{Peaks(1, q), Peaks(2, q), Peaks(3, q)};
        for (int s = 1; s <= SpG.Multiplicity; ++s) {
            const Vec3 other = Reduced_Image(SpG.Operators(s), stored);
            Vec3 nearest;
            for (int d = 1; d <= 3; ++d) {
                // With image 0.01 and other 0.99, diff is 0.98, rounds to 1 and leaves -0.02, so
                // nearest is -0.01, which is 0.02 away instead of 0.98.
                const float diff = other(d) - image(d);
                nearest(d) = image(d) + (diff - std::round(diff));
            }
            // The peak stored first wins: a later one this close is dropped without touching the
            // stored position or value, so the order in which callers offer points matters.
            if (Calc_Frac_Distance(image, nearest, Cell) <= 0.25f) return;
        }
    }
    // There is no capacity test here; callers must make sure that column N + 1 exists.
    ++N;
    for (int d = 1; d <= 3; ++d) Peaks(d, N) = image(d);
    Peaks(4, N) = Pt(4);
}

}  // namespace

// If the grid is empty or holds a value that is not finite, the error is set and the four outputs
// keep whatever the caller had in them.
void Get_Map_Statistics(const Array<float, 3>& Rho, float& Max, float& Min, float& Mean,
                        float& Sigma) {
    Clear_Maps_Error();
    const IVec3 n = Extents(Rho);
    if (n(1) * n(2) * n(3) == 0) {
        Maps_Error_State.Set("Some dimension on Rho is zero");
        return;
    }
    if (!Values_Finite(Rho)) {
        maps_detail::Fail("Get_Map_Statistics", "the grid holds a value that is not finite");
        return;
    }
    float big = Rho(1, 1, 1), small = Rho(1, 1, 1), s1 = 0.0f, s2 = 0.0f;
    // Summed x outermost, z innermost, in single precision: the order fixes the rounding.
    for (int i = 1; i <= n(1); ++i)
        for (int j = 1; j <= n(2); ++j)
            for (int k = 1; k <= n(3); ++k) {
                const float v = Rho(i, j, k);
                big = std::max(big, v);
                small = std::min(small, v);
                s1 += v;
                s2 += v * v;
            }
    const float count = static_cast<float>(n(1) * n(2) * n(3));
    Max = big;
    Min = small;
    Mean = s1 / count;
    // Mean of the squares minus the square of the mean: values 1 and 3 give 10/2 - 4 = 1. Rounding
    // can make this slightly negative for a nearly flat map, so a variance up to 1e-4 is reported
    // as a Sigma of 0 and the root never sees a negative number.
    const float variance = s2 / count - Mean * Mean;
    Sigma = variance > 1.0e-4f ? std::sqrt(variance) : 0.0f;
}

// Fits a quadratic by least squares to the logarithms at the grid point, its 6 face neighbours and
// its 12 edge neighbours, then moves to the point where the gradient of the fit vanishes. Taking
// logarithms turns a Gaussian peak into an exact parabola.
void Refine_Peak_Position(Vec3& Pos, const Array<int, 3>& IMap, int i, int j, int k) {
    const int nx = IMap.extent(1), ny = IMap.extent(2), nz = IMap.extent(3);
    auto L = [&](int dx, int dy, int dz) {
        const int v = IMap(maps_detail::Wrap(i + dx, nx), maps_detail::Wrap(j + dy, ny),
                           maps_detail::Wrap(k + dz, nz));
        // Values below 1 are raised to 1, so zero and negative neighbours enter as log 1 = 0
        // instead of giving a NaN or an infinity.
        return std::log(static_cast<float>(std::max(v, 1)));
    };
    // L at offset o along the axes a (value da) and b (value db), the third axis at 0.
    auto at = [&](int a, int da, int b, int db) {
        int o[3] = {0, 0, 0};
        o[a] = da;
        o[b] += db;
        return L(o[0], o[1], o[2]);
    };
    const float l0 = L(0, 0, 0);
    float g[3], h[3][3];
    for (int a = 0; a < 3; ++a) {
        // Going round the axes cyclically visits the pairs 0-1, 1-2 and 2-0, so each mixed term is
        // computed once and mirrored.
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        float plus = at(a, 1, b, 0), minus = at(a, -1, b, 0);
        for (int s : {-1, 1}) {
            plus += at(a, 1, b, s) + at(a, 1, c, s);
            minus += at(a, -1, b, s) + at(a, -1, c, s);
        }
        // Each side sums the five points one step along a, and 10 is the sum of the squared
        // offsets over both sides.
        g[a] = (plus - minus) / 10.0f;
        float edges_with_a = 0.0f, edges_without_a = 0.0f;
        for (int s : {-1, 1})
            for (int t : {-1, 1}) {
                edges_with_a += at(a, s, b, t) + at(a, s, c, t);
                edges_without_a += at(b, s, c, t);
            }
        const float faces_a = at(a, 1, b, 0) + at(a, -1, b, 0);
        const float faces_other =
            at(b, 1, a, 0) + at(b, -1, a, 0) + at(c, 1, a, 0) + at(c, -1, a, 0);
        // The weights add up to zero (-10 + 2 - 24 + 40 - 8), so a constant contributes nothing,
        // while half the squared offset along a gives (1 + 20) / 21 = 1, its exact second
        // derivative.
        h[a][a] = (-10.0f * l0 + faces_a - 6.0f * faces_other + 5.0f * edges_with_a -
                   2.0f * edges_without_a) /
                  21.0f;
        h[a][b] = h[b][a] =
            (at(a, 1, b, 1) - at(a, 1, b, -1) - at(a, -1, b, 1) + at(a, -1, b, -1)) / 4.0f;
    }
    auto det3 = [](const float m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
               m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
    };
    const float det = det3(h);
    float d[3];
    bool keep = true;
    for (int col = 0; col < 3; ++col) {
        float m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = c == col ? -g[r] : h[r][c];
        // Cramer's rule for h d = -g, with column col replaced by -g. The shift d is in grid
        // steps.
        d[col] = det3(m) / det;
        // A singular h shows up as a quotient that is not finite. That, or a shift of more than
        // one step on one axis, discards the shift on all three axes and leaves the grid point
        // itself.
        if (!std::isfinite(d[col]) || std::abs(d[col]) > 1.0f) keep = false;
    }
    if (!keep) d[0] = d[1] = d[2] = 0.0f;
    const int n[3] = {nx, ny, nz}, idx[3] = {i, j, k};
    for (int a = 0; a < 3; ++a) {
        const float fn = static_cast<float>(n[a]);
        // Index 1 lies at coordinate 0. With 50 points, index 1 and a shift of -0.2 the sum is
        // -0.004, which wraps to 0.996.
        float x = Frac(static_cast<float>(idx[a] - 1) / fn + d[a] / fn + 10.0f);
        // Positions within 0.001 of either end of the cell are put on 0, so a peak at the origin
        // plane gets one coordinate whichever side it was refined to.
        if (std::abs(x) <= 0.001f || std::abs(x - 1.0f) <= 0.001f) x = 0.0f;
        Pos(a + 1) = x;
    }
}

void Add_Unique_Peak(const Vec<float, 4>& Pt, const SpaceGroup_Record& SpG, const Cell_Type& Cell,
                     int& N, Array<float, 2>& Peaks) {
    Clear_Maps_Error();
    if (!Group_Is_Usable(SpG, "Add_Unique_Peak")) return;
    // N must describe the list as it stands, since the first N columns are read for the duplicate
    // test.
    if (Peaks.extent(1) < 4 || N < 0 || N > Peaks.extent(2)) {
        maps_detail::Fail("Add_Unique_Peak", "the peak list does not hold 4 rows and N peaks");
        return;
    }
    if (N == Peaks.extent(2)) {
        maps_detail::Fail("Add_Unique_Peak", "the peak list is full");
        return;
    }
    Store_Unique(Pt, SpG, Cell, N, Peaks);
}

void Find_Density_Peaks(const Array<float, 3>& Rho, const SpaceGroup_Record& SpG,
                        const Cell_Type& Cell, int& NPks, Array<float, 2>& Peaks,
                        std::optional<bool> Abs) {
    Clear_Maps_Error();
    // NPks carries the number wanted on entry and the number found on return, so it is read before
    // being zeroed; each failure below then returns with 0 peaks.
    const int wanted = NPks;
    NPks = 0;
    const IVec3 n = Extents(Rho);
    const int nx = n(1), ny = n(2), nz = n(3);
    if (nx * ny * nz == 0) {
        maps_detail::Fail("Find_Density_Peaks", "some dimension on Rho is zero");
        return;
    }
    if (wanted < 1 || Peaks.extent(1) < 4 || Peaks.extent(2) < wanted) {
        maps_detail::Fail(
            "Find_Density_Peaks",
            "the peak list needs 4 rows and a column for each of at least 1 peak wanted");
        return;
    }
    if (!Values_Finite(Rho)) {
        maps_detail::Fail("Find_Density_Peaks", "the grid holds a value that is not finite");
        return;
    }
    if (!Group_Is_Usable(SpG, "Find_Density_Peaks")) return;
    std::fill(Peaks.data(), Peaks.data() + Peaks.size(), 0.0f);

    const auto [lo, hi] = std::minmax_element(Rho.data(), Rho.data() + Rho.size());
    // The largest magnitude in the map, taken from either sign. An all-zero map has no peaks and
    // must leave before the division by R.
    const float R = std::max(*hi, std::abs(*lo));
    if (R == 0.0f) return;
    Array<int, 3> W(nx, ny, nz);
    const bool absolute = Abs.value_or(false);
    for (int m = 0; m < Rho.size(); ++m) {
        // Integers on a scale where the largest magnitude is 1000: with R = 2.5 a density of 1.0
        // becomes 400. In absolute mode troughs turn into maxima as well.
        const int w = maps_detail::Nint(Rho.data()[m] * 1000.0f / R);
        W.data()[m] = absolute ? std::abs(w) : w;
    }
    int start[3], stop[3];
    for (int d = 0; d < 3; ++d) {
        const float fn = static_cast<float>(n(d + 1));
        const float a = SpG.Asym_Unit(d + 1, 1), b = SpG.Asym_Unit(d + 1, 2);
        start[d] = a >= 0.0f ? maps_detail::Nint(a * fn) + 1 : maps_detail::Nint(a * fn);
        // An upper bound of 1 would give plane n + 1, which repeats plane 1, hence the cap. With
        // 40 points and bounds 0 and 0.5 the scan covers planes 1 to 21.
        stop[d] = std::min(maps_detail::Nint(b * fn) + 1, n(d + 1));
    }
    auto w_at = [&](int i, int j, int k) {
        return W(maps_detail::Wrap(i, nx), maps_detail::Wrap(j, ny), maps_detail::Wrap(k, nz));
    };
    auto once = [](int m, int period) {
        // A single shift is enough for indices from 1 - period to 2 * period.
        return m < 1 ? m + period : (m > period ? m - period : m);
    };

    // Whether a point is a maximum does not depend on the threshold, so the maxima are found
    // in one scan; a maximum of value v is first met in the pass of the largest threshold
    // T = 1000, 990, ..., 0 below v. Running the passes over the maxima, each in scan order,
    // visits the candidates as a rescan of the box per pass would: the repeats it skips are
    // dropped there by the duplicate test and change nothing.
    struct Candidate {
        int pass, i, j, k;
    };
    std::vector<Candidate> candidates;
    for (int kk = start[2]; kk <= stop[2]; ++kk)
        for (int jj = start[1]; jj <= stop[1]; ++jj)
            for (int ii = start[0]; ii <= stop[0]; ++ii) {
                const int i = once(ii, nx), j = once(jj, ny), k = once(kk, nz);
                const int v = w_at(i, j, k);
                if (v <= 0) continue;
                // The 18 face and edge neighbours are split into opposite pairs, strict here and
                // with equality allowed in the second half. Of two equal adjacent points along x,
                // the one with the larger index fails the strict test, so a tie yields one maximum
                // rather than two or none.
                const bool before = v > w_at(i - 1, j, k) && v > w_at(i - 1, j - 1, k) &&
                                    v > w_at(i, j - 1, k) && v > w_at(i + 1, j - 1, k) &&
                                    v > w_at(i, j, k - 1) && v > w_at(i - 1, j, k - 1) &&
                                    v > w_at(i + 1, j, k - 1) && v > w_at(i, j - 1, k - 1) &&
                                    v > w_at(i, j + 1, k - 1);
                if (!before) continue;
                const bool after = v >= w_at(i + 1, j, k) && v >= w_at(i - 1, j + 1, k) &&
                                   v >= w_at(i, j + 1, k) && v >= w_at(i + 1, j + 1, k) &&
                                   v >= w_at(i, j, k + 1) && v >= w_at(i - 1, j, k + 1) &&
                                   v >= w_at(i + 1, j, k + 1) && v >= w_at(i, j - 1, k + 1) &&
                                   v >= w_at(i, j + 1, k + 1);
                if (!after) continue;
                // Pass p has the threshold 1000 - 10 p; v > T first holds for p = 100 - (v-1)/10.
                const int pass = 100 - (v - 1) / 10;
                candidates.push_back({pass, i, j, k});
            }
    // Stability keeps the scan order within a pass, which decides which of two close maxima is
    // stored. Peaks therefore come out in falling bands of 10 units, not strictly by height.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.pass < b.pass; });
    for (const auto& c : candidates) {
        Vec3 pos;
        Refine_Peak_Position(pos, W, c.i, c.j, c.k);
        // The position is refined, but the value is the density at the grid point with its own
        // sign, even in absolute mode.
        const Vec<float, 4> pt{pos(1), pos(2), pos(3), Rho(c.i, c.j, c.k)};
        Store_Unique(pt, SpG, Cell, NPks, Peaks);
        // This stop also protects the list: it has at least wanted columns, and Store_Unique does
        // not check for room.
        if (NPks == wanted) return;
    }
}

}  // namespace quarnel
