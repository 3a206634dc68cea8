#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <set>

#include "maps/maps.h"
#include "maps_test_support.h"

using namespace quarnel;

namespace {

struct Contour_Input {
    Array<float, 2> d;
    Array<float, 1> x, y, z;
};

Contour_Input Cell_Input(float v1, float v2, float v3, float v4, std::vector<float> levels) {
    Contour_Input in{Array<float, 2>(2, 2), Array<float, 1>{0.0f, 2.0f},
                     Array<float, 1>{0.0f, 1.0f}, Array<float, 1>(static_cast<int>(levels.size()))};
    in.d(1, 1) = v1, in.d(2, 1) = v2, in.d(2, 2) = v3, in.d(1, 2) = v4;
    for (std::size_t k = 0; k < levels.size(); ++k) in.z(static_cast<int>(k) + 1) = levels[k];
    return in;
}

using Segment = std::array<float, 6>;  // x1 y1 k1 x2 y2 k2

std::vector<Segment> Segments(const Array<float, 2>& seg, int from, int np) {
    std::vector<Segment> out;
    for (int n = from + 1; n + 1 <= np; n += 2)
        out.push_back(
            {seg(1, n), seg(2, n), seg(3, n), seg(1, n + 1), seg(2, n + 1), seg(3, n + 1)});
    return out;
}

// Within each of a cell's four triangles (two corners and the centre, which carries the mean of
// the four corners) the scheme's surface is the plane through the three values: a segment lies
// in one triangle and both its ends are on the level there.
void Expect_Segments_On_The_Triangle_Planes(const Contour_Input& in, int ni, int nj,
                                            const Array<float, 2>& seg, int np) {
    for (const Segment& s : Segments(seg, 0, np)) {
        const float mx = (s[0] + s[3]) / 2, my = (s[1] + s[4]) / 2;
        int i = 1, j = 1;
        while (i < ni - 1 && in.x(i + 1) < mx) ++i;
        while (j < nj - 1 && in.y(j + 1) < my) ++j;
        const float cx[5] = {(in.x(i) + in.x(i + 1)) / 2, in.x(i), in.x(i + 1), in.x(i + 1),
                             in.x(i)};
        const float cy[5] = {(in.y(j) + in.y(j + 1)) / 2, in.y(j), in.y(j), in.y(j + 1),
                             in.y(j + 1)};
        float cv[5] = {0, in.d(i, j), in.d(i + 1, j), in.d(i + 1, j + 1), in.d(i, j + 1)};
        cv[0] = (cv[1] + cv[2] + cv[3] + cv[4]) / 4;
        bool found = false;
        for (int m = 1; m <= 4 && !found; ++m) {
            const int a = 0, b = m, c = m == 4 ? 1 : m + 1;
            auto bary = [&](float px, float py, float w[3]) {
                const float det =
                    (cx[b] - cx[a]) * (cy[c] - cy[a]) - (cx[c] - cx[a]) * (cy[b] - cy[a]);
                w[1] = ((px - cx[a]) * (cy[c] - cy[a]) - (cx[c] - cx[a]) * (py - cy[a])) / det;
                w[2] = ((cx[b] - cx[a]) * (py - cy[a]) - (px - cx[a]) * (cy[b] - cy[a])) / det;
                w[0] = 1 - w[1] - w[2];
            };
            float w[3];
            bary(mx, my, w);
            if (w[0] < -1e-5f || w[1] < -1e-5f || w[2] < -1e-5f) continue;
            found = true;
            for (int e = 0; e < 2; ++e) {
                bary(s[3 * e], s[3 * e + 1], w);
                for (float wk : w) EXPECT_GE(wk, -1e-4f);
                const float v = w[0] * cv[a] + w[1] * cv[b] + w[2] * cv[c];
                EXPECT_NEAR(v, in.z(static_cast<int>(s[3 * e + 2])), 1e-4f);
            }
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace

// Segment ends on cell sides are the points where contourpy's lines cross those sides, and
// every such crossing is a segment end, on random grids with uneven spacing and several levels
// (the comparison is left out where contourpy is not installed).
TEST(Contours, SideCrossingsAgreeWithContourpy) {
    std::mt19937 gen(4);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int trial = 0; trial < 2; ++trial) {
        const int ni = 9 + trial, nj = 7;
        Contour_Input in{Array<float, 2>(ni, nj), Array<float, 1>(ni), Array<float, 1>(nj),
                         Array<float, 1>{-1.1f, -0.3f, 0.45f, 1.2f}};
        float x = 0.5f;
        for (int i = 1; i <= ni; ++i) in.x(i) = (x += 0.5f + 0.1f * static_cast<float>(i % 3));
        for (int j = 1; j <= nj; ++j) in.y(j) = -1.0f + 0.75f * static_cast<float>(j);
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) in.d(i, j) = u(gen);
        int np = 0;
        Array<float, 2> seg(3, Max_Contour_Columns);
        Build_Contour_Segments(in.d, 1, ni, 1, nj, in.x, in.y, in.z, 4, np, seg);
        ASSERT_FALSE(Maps_Error);
        ASSERT_GT(np, 0);
        Expect_Segments_On_The_Triangle_Planes(in, ni, nj, seg, np);
        if (!maps_test::Have_Module("contourpy")) continue;
        const auto grid = maps_test::Scratch("contour-grid.txt");
        const auto ends = maps_test::Scratch("contour-ends.txt");
        {
            std::ofstream g(grid), e(ends);
            g.precision(9), e.precision(9);
            g << ni << ' ' << nj << " 4";
            for (int k = 1; k <= 4; ++k) g << ' ' << in.z(k);
            for (int i = 1; i <= ni; ++i) g << ' ' << in.x(i);
            for (int j = 1; j <= nj; ++j) g << ' ' << in.y(j);
            for (int j = 1; j <= nj; ++j)
                for (int i = 1; i <= ni; ++i) g << ' ' << in.d(i, j);
            for (int n = 1; n <= np; ++n)
                e << seg(1, n) << ' ' << seg(2, n) << ' ' << seg(3, n) << '\n';
        }
        EXPECT_EQ(maps_test::Run_Checker("contour", grid, ends), 0);
    }
}

TEST(Contours, TheCellCases) {
    Array<float, 2> seg(3, 20);
    // Corners 0, 0, 1, 1 at level 0.5: the centre (1, 0.5) is on the level; segments from it
    // to the midpoints of sides 2-3 and 4-1.
    Contour_Input in = Cell_Input(0, 0, 1, 1, {0.5f});
    int np = 0;
    Build_Contour_Segments(in.d, 1, 2, 1, 2, in.x, in.y, in.z, 1, np, seg);
    ASSERT_EQ(np, 4);
    std::set<std::vector<float>> got;
    for (const auto& s : Segments(seg, 0, np)) got.insert({s[0], s[1], s[3], s[4], s[2], s[5]});
    EXPECT_EQ(got,
              (std::set<std::vector<float>>{{1, 0.5f, 2, 0.5f, 1, 1}, {1, 0.5f, 0, 0.5f, 1, 1}}));

    // A flat cell on the level gives its outline, each side from corner m+1 back to corner m;
    // appended after what is there, with the level's number.
    in = Cell_Input(3, 3, 3, 3, {1, 3});
    Build_Contour_Segments(in.d, 1, 2, 1, 2, in.x, in.y, in.z, 2, np, seg);
    ASSERT_EQ(np, 12);
    const std::vector<Segment> outline = Segments(seg, 4, np);
    const std::vector<Segment> want = {
        {2, 0, 2, 0, 0, 2}, {2, 1, 2, 2, 0, 2}, {0, 1, 2, 2, 1, 2}, {0, 0, 2, 0, 1, 2}};
    EXPECT_EQ(outline, want);

    // Corners all above the top level, or all below the bottom one: nothing.
    in = Cell_Input(5, 6, 7, 8, {1, 2});
    Build_Contour_Segments(in.d, 1, 2, 1, 2, in.x, in.y, in.z, 2, np, seg);
    in = Cell_Input(-5, -6, -7, -8, {1, 2});
    Build_Contour_Segments(in.d, 1, 2, 1, 2, in.x, in.y, in.z, 2, np, seg);
    EXPECT_EQ(np, 12);
    EXPECT_FALSE(Maps_Error);
}

// With 149 999 columns in use no segment fits; the array is never written past its end, and
// a short array fills up the same way.
TEST(Contours, AFullSegmentArrayRaisesTheError) {
    Contour_Input in = Cell_Input(0, 0, 1, 1, {0.5f});
    Array<float, 2> seg(3, Max_Contour_Columns);
    int np = Max_Contour_Columns - 1;
    Build_Contour_Segments(in.d, 1, 2, 1, 2, in.x, in.y, in.z, 1, np, seg);
    EXPECT_EQ(np, Max_Contour_Columns - 1);
    EXPECT_TRUE(Maps_Error);
    Array<float, 2> short_seg(3, 3);
    np = 0;
    Build_Contour_Segments(in.d, 1, 2, 1, 2, in.x, in.y, in.z, 1, np, short_seg);
    EXPECT_EQ(np, 2);
    EXPECT_TRUE(Maps_Error);
}

TEST(Contours, BadInputRaisesTheError) {
    Array<float, 2> seg(3, 20);
    Contour_Input descending = Cell_Input(0, 0, 1, 1, {0.7f, 0.2f});
    Contour_Input nan_level = Cell_Input(0, 0, 1, 1, {std::numeric_limits<float>::quiet_NaN()});
    Contour_Input nan_value = Cell_Input(0, 0, std::numeric_limits<float>::infinity(), 1, {0.5f});
    for (Contour_Input* in : {&descending, &nan_level, &nan_value}) {
        int np = 0;
        Build_Contour_Segments(in->d, 1, 2, 1, 2, in->x, in->y, in->z, in->z.size(), np, seg);
        EXPECT_TRUE(Maps_Error);
        EXPECT_EQ(np, 0);
    }
    int np = 0;
    Build_Contour_Segments(descending.d, 1, 3, 1, 2, descending.x, descending.y, descending.z, 1,
                           np, seg);
    EXPECT_TRUE(Maps_Error);
    EXPECT_EQ(np, 0);
}

TEST(Contours, ZeroCrossingOfTheLineThroughTwoPoints) {
    const Vec<float, 5> h{0, -1.0f, 3.0f, 0, 0}, xh{0, 2.0f, 6.0f, 0, 0};
    // The line through (2, -1) and (6, 3) crosses zero at 3.
    EXPECT_FLOAT_EQ(Interpolate_Zero_Crossing(1, 2, h, xh), 3.0f);
    EXPECT_FLOAT_EQ(Interpolate_Zero_Crossing(2, 1, h, xh), 3.0f);
}
