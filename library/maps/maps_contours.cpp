// Contour segments of a two-dimensional grid: each cell is cut into four triangles meeting at
// its centre, and each triangle gives at most one straight segment per level.
#include <algorithm>
#include <cmath>

#include "maps/maps.h"
#include "maps/maps_checks.h"

namespace quarnel {

namespace {

// Case of a triangle by the signs of its vertices 1 (a corner), 2 (the centre) and 3 (the next
// corner), indexed [S3 + 1][S2 + 1][S1 + 1].
constexpr int Triangle_Case[3][3][3] = {{{0, 0, 9}, {0, 1, 5}, {7, 4, 8}},
                                        {{0, 3, 6}, {2, 3, 2}, {6, 3, 0}},
                                        {{8, 4, 7}, {5, 1, 0}, {9, 0, 0}}};

// The comparison with zero is exact: a vertex lying on the level is a class of its own, which lets
// a contour run through it without interpolating.
int Sign(float h) {
    return h > 0.0f ? 1 : (h < 0.0f ? -1 : 0);
}

bool Covers(const Array<float, 1>& a, int lo, int hi) {
    return a.lbound() <= lo && hi <= a.ubound();
}

}  // namespace

float Interpolate_Zero_Crossing(int p, int q, const Vec<float, 5>& H, const Vec<float, 5>& XH) {
    // Linear interpolation, needing H to differ at the two points; the cases that call it have
    // opposite signs there. Values -1 and 3 at coordinates 0 and 4 give (0 * 3 - 4 * (-1)) / 4 =
    // 1.
    return (XH(p + 1) * H(q + 1) - XH(q + 1) * H(p + 1)) / (H(q + 1) - H(p + 1));
}

// All arguments are checked before the first segment is written, so a rejected call leaves NP and
// Seg as they were. NP is both input and output, which lets successive calls collect their
// segments in one array. A single row or column of points passes the checks but has no cells and
// adds nothing.
void Build_Contour_Segments(const Array<float, 2>& D, int ilb, int iub, int jlb, int jub,
                            const Array<float, 1>& X, const Array<float, 1>& Y,
                            const Array<float, 1>& Z, int NC, int& NP, Array<float, 2>& Seg) {
    Clear_Maps_Error();
    constexpr std::string_view routine = "Build_Contour_Segments";
    if (ilb > iub || jlb > jub || D.lbound(1) > ilb || D.ubound(1) < iub || D.lbound(2) > jlb ||
        D.ubound(2) < jub || !Covers(X, ilb, iub) || !Covers(Y, jlb, jub)) {
        maps_detail::Fail(routine, "the index bounds lie outside the grid or its coordinates");
        return;
    }
    if (NC < 1 || !Covers(Z, 1, NC)) {
        maps_detail::Fail(routine, "the level list does not hold NC levels");
        return;
    }
    // Ascending order matters because the cell test below looks only at Z(1) and Z(NC) as the
    // range of all levels. Equal neighbours are accepted.
    for (int k = 1; k <= NC; ++k)
        if (!std::isfinite(Z(k)) || (k > 1 && Z(k) < Z(k - 1))) {
            maps_detail::Fail(routine, "the levels must be finite and in ascending order");
            return;
        }
    for (int j = jlb; j <= jub; ++j)
        for (int i = ilb; i <= iub; ++i)
            if (!std::isfinite(D(i, j))) {
                maps_detail::Fail(routine, "the grid holds a value that is not finite");
                return;
            }
    const int capacity = Seg.extent(1) < 3 ? 0 : std::min(Max_Contour_Columns, Seg.extent(2));
    if (NP < 0 || NP > capacity) {
        maps_detail::Fail(routine, "the segment array needs 3 rows and more columns than NP");
        return;
    }
    bool dropped = false;
    Vec<float, 5> H, XH, YH;
    int S[5];
    for (int j = jub - 1; j >= jlb; --j) {
        for (int i = ilb; i <= iub - 1; ++i) {
            const float c1 = D(i, j), c2 = D(i + 1, j), c3 = D(i + 1, j + 1), c4 = D(i, j + 1);
            const float dmin = std::min(std::min(c1, c2), std::min(c3, c4));
            const float dmax = std::max(std::max(c1, c2), std::max(c3, c4));
            // Skips the cell when its value range misses the whole span of levels; the span may
            // still overlap without a level falling inside, so each level is tested again below.
            if (!(Z(1) <= dmax && Z(NC) >= dmin)) continue;
            XH(2) = X(i), XH(3) = X(i + 1), XH(4) = X(i + 1), XH(5) = X(i);
            YH(2) = Y(j), YH(3) = Y(j), YH(4) = Y(j + 1), YH(5) = Y(j + 1);
            XH(1) = (X(i) + X(i + 1)) / 2.0f;
            YH(1) = (Y(j) + Y(j + 1)) / 2.0f;
            for (int k = 1; k <= NC; ++k) {
                const float z = Z(k);
                if (!(dmin <= z && z <= dmax)) continue;
                H(2) = c1 - z, H(3) = c2 - z, H(4) = c3 - z, H(5) = c4 - z;
                // The centre takes the mean of the corners, which settles saddle cells. For corner
                // values 3, -1, 3, -1 the centre is 1, so the positive corners stay connected and
                // each negative corner is cut off on its own.
                H(1) = (H(2) + H(3) + H(4) + H(5)) / 4.0f;
                for (int m = 0; m <= 4; ++m) S[m] = Sign(H(m + 1));
                for (int m = 1; m <= 4; ++m) {
                    // Triangle vertices: corner m, the centre 0, corner m + 1.
                    const int v[4] = {0, m, 0, m == 4 ? 1 : m + 1};
                    // For corners 0, 0, 1, 1 of a unit cell at level 0.5 the centre is exactly on
                    // the level. Triangles 1 and 3 give case 0, while 2 and 4 give case 5: centre
                    // to (1, 0.5) and centre to (0, 0.5), together the line y = 0.5. If all
                    // vertices are on the level the case is 3, so a flat cell yields its four
                    // sides.
                    const int kase = Triangle_Case[S[v[3]] + 1][S[v[2]] + 1][S[v[1]] + 1];
                    if (kase == 0) continue;
                    auto vertex = [&](int t, float& x, float& y) {
                        x = XH(v[t] + 1);
                        y = YH(v[t] + 1);
                    };
                    // p and q are places in the triangle, translated through v to cell points. The
                    // same pair is used for x and y, so both coordinates belong to one crossing.
                    auto cross = [&](int p, int q, float& x, float& y) {
                        x = Interpolate_Zero_Crossing(v[p], v[q], H, XH);
                        y = Interpolate_Zero_Crossing(v[p], v[q], H, YH);
                    };
                    float x1, y1, x2, y2;
                    switch (kase) {
                        case 1:
                            vertex(1, x1, y1), vertex(2, x2, y2);
                            break;
                        case 2:
                            vertex(2, x1, y1), vertex(3, x2, y2);
                            break;
                        case 3:
                            vertex(3, x1, y1), vertex(1, x2, y2);
                            break;
                        case 4:
                            vertex(1, x1, y1), cross(2, 3, x2, y2);
                            break;
                        case 5:
                            vertex(2, x1, y1), cross(3, 1, x2, y2);
                            break;
                        case 6:
                            vertex(3, x1, y1), cross(1, 2, x2, y2);
                            break;
                        case 7:
                            cross(1, 2, x1, y1), cross(2, 3, x2, y2);
                            break;
                        case 8:
                            cross(2, 3, x1, y1), cross(3, 1, x2, y2);
                            break;
                        default:
                            cross(3, 1, x1, y1), cross(1, 2, x2, y2);
                            break;
                    }
                    // Both end points must fit, so a segment is never stored by half. NP stays put
                    // after a drop, hence every later segment is dropped too, and the error is
                    // raised once after the loops.
                    if (NP + 2 > capacity) {
                        dropped = true;
                        continue;
                    }
                    // Row 3 holds the level's number k, not its value, on both columns, so a
                    // reader can look the level up in Z.
                    Seg(1, NP + 1) = x1, Seg(2, NP + 1) = y1,
                                Seg(3, NP + 1) = static_cast<float>(k);
                    Seg(1, NP + 2) = x2, Seg(2, NP + 2) = y2,
                                Seg(3, NP + 2) = static_cast<float>(k);
                    NP += 2;
                }
            }
        }
    }
    if (dropped)
        maps_detail::Fail(routine, "the segment array is full; further segments were dropped");
}

}  // namespace quarnel
