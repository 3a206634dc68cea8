/*
 * Checks box resampling, plane sections and the interpolation formulas against values worked out
 * by hand. Most grids sample a linear function, which linear interpolation reproduces up to
 * rounding, so a mismatch points to a wrong position, axis or weight; random grids serve where
 * samples fall on grid points. Grid point i sits at (i - 1) / n and the grid is periodic. The
 * caller sizes the output beforehand: a resampled box takes n + 1 points per axis, a section the
 * point counts passed to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "maps/maps.h"
#include "maps_test_support.h"

using namespace quarnel;
using maps_test::Make_Grid;

namespace {

// A function linear in the fractional coordinates, with unequal slopes.
float Linear(float x, float y, float z) {
    // The slopes also differ in sign, so swapped axes show up: a full step along x gives 5, along
    // y 0.5.
    return 2.0f + 3.0f * x - 1.5f * y + 0.75f * z;
}

// The grid is linear only up to its last plane. With nx = 4, interpolation past x = 0.75 runs back
// towards the value at x = 0, so tests that expect Linear must keep their samples at or below (n -
// 1) / n.
Array<float, 3> Linear_Grid(int nx, int ny, int nz) {
    return Make_Grid(nx, ny, nz, [=](int i, int j, int k) {
        return Linear(static_cast<float>(i - 1) / static_cast<float>(nx),
                      static_cast<float>(j - 1) / static_cast<float>(ny),
                      static_cast<float>(k - 1) / static_cast<float>(nz));
    });
}

}  // namespace

TEST(Resampling, WholeCellIsACopyWithTheFirstPlanesRepeated) {
    const Array<float, 3> rho = maps_test::Random_Grid(4, 3, 5, 8);
    // The second start is off zero by 5e-6 and must still count as the whole cell, since the copy
    // is compared exactly and interpolated values would differ slightly.
    for (float x1 : {0.0f, 0.000005f}) {
        Array<float, 3> out(5, 4, 6);
        Resample_Map_Box(rho, IVec3{4, 3, 5}, Vec<float, 6>{x1, 1, 0, 1, 0, 1}, out);
        ASSERT_FALSE(Maps_Error);
        for (int k = 1; k <= 6; ++k)
            for (int j = 1; j <= 4; ++j)
                for (int i = 1; i <= 5; ++i)
                    ASSERT_EQ(out(i, j, k), rho(i == 5 ? 1 : i, j == 4 ? 1 : j, k == 6 ? 1 : k));
    }
}

// Inside the cell, away from its wrap, trilinear sampling of a linear grid gives the linear
// function; the x samples of the box 0.25..0.75 with nx = 4 are 0.25, 0.375, ..., 0.75.
TEST(Resampling, BoxInsideTheCellSamplesTheLinearFunction) {
    const Array<float, 3> rho = Linear_Grid(4, 5, 8);
    Array<float, 3> out(5, 6, 9);
    // The y limits are given high to low. Their distance 0.3 over five intervals makes a step of
    // 0.06, so y runs from 0.4 up to 0.7 and not down to 0.1.
    Resample_Map_Box(rho, IVec3{4, 5, 8}, Vec<float, 6>{0.25f, 0.75f, 0.4f, 0.1f, 0.2f, 0.6f}, out);
    ASSERT_FALSE(Maps_Error);
    for (int k = 1; k <= 9; ++k)
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 5; ++i) {
                const float x = 0.25f + 0.125f * static_cast<float>(i - 1);
                // Each axis starts at its first limit and spans the distance upwards.
                const float y = 0.4f + 0.06f * static_cast<float>(j - 1);
                // The distance 0.4 over the eight intervals of nz = 8 gives 0.05.
                const float z = 0.2f + 0.05f * static_cast<float>(k - 1);
                EXPECT_NEAR(out(i, j, k), Linear(x, y, z), 2e-5f) << i << ' ' << j << ' ' << k;
            }
}

// A lower limit of -0.25 samples from 0.75: between the last plane and the first, across the
// wrap, the samples are the mean of the two planes' values.
TEST(Resampling, NegativeLimitStartsAtThePeriodicImage) {
    // The planes at x = 0, 0.25, 0.5, 0.75 hold 10, 20, 30, 40, with no change along y and z, so
    // one line of the output is enough to check.
    const Array<float, 3> rho =
        Make_Grid(4, 2, 2, [](int i, int, int) { return 10.0f * static_cast<float>(i); });
    Array<float, 3> out(5, 3, 3);
    Resample_Map_Box(rho, IVec3{4, 2, 2}, Vec<float, 6>{-0.25f, 0.25f, 0, 0.5f, 0, 0.5f}, out);
    ASSERT_FALSE(Maps_Error);
    // At 0.875 the sample lies halfway between the last plane and the first: (40 + 10) / 2 = 25.
    // At 0.125 it is (10 + 20) / 2 = 15.
    const float want[5] = {40, 25, 10, 15, 20};  // x = 0.75, 0.875, 0, 0.125, 0.25
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(out(i, 2, 2), want[i - 1], 1e-5f) << i;
}

TEST(Sections, EachAxisCodeCutsTheRightPlane) {
    const int n[3] = {5, 6, 4};
    const Array<float, 3> rho = Linear_Grid(n[0], n[1], n[2]);
    // The order is both lower limits, then both upper ones: u runs from 0.1 to 0.6 and v from 0.15
    // to 0.55. Six and five points make both steps 0.1.
    const Vec<float, 4> window{0.1f, 0.15f, 0.6f, 0.55f};
    for (int axis : {1, 2, 3}) {
        Array<float, 2> out(6, 5);
        // Plane 2 lies one grid step from the origin, which is where the 1 / n in the expected
        // values comes from.
        Get_Map_Section(rho, IVec3{n[0], n[1], n[2]}, axis, 2, window, Vec<int, 2>{6, 5}, out);
        ASSERT_FALSE(Maps_Error);
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= 5; ++j) {
                const float u = 0.1f + 0.1f * static_cast<float>(i - 1);
                const float v = 0.15f + 0.1f * static_cast<float>(j - 1);
                float want = 0;
                // The axes follow in cyclic order: code 1 fixes z with (u, v) = (x, y), code 2
                // fixes x with (y, z), and code 3 fixes y with (z, x). In the last case v is
                // therefore the x coordinate.
                if (axis == 1) want = Linear(u, v, 1.0f / static_cast<float>(n[2]));
                if (axis == 2) want = Linear(1.0f / static_cast<float>(n[0]), u, v);
                if (axis == 3) want = Linear(v, 1.0f / static_cast<float>(n[1]), u);
                EXPECT_NEAR(out(i, j), want, 2e-5f) << axis << ' ' << i << ' ' << j;
            }
    }
}

// Plane nz + 1 is plane 1; the window 0..1 with nu = nx + 1 returns the grid values, the last
// column repeating the first.
TEST(Sections, WholeWindowReturnsTheGridValues) {
    const Array<float, 3> rho = maps_test::Random_Grid(4, 3, 3, 6);
    Array<float, 2> out(5, 4);
    // A leftover value that the section must overwrite rather than add to.
    out(1, 1) = 99;
    Get_Map_Section(rho, IVec3{4, 3, 3}, 1, 4, Vec<float, 4>{0, 0, 1, 1}, Vec<int, 2>{5, 4}, out);
    ASSERT_FALSE(Maps_Error);
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_NEAR(out(i, j), rho(i == 5 ? 1 : i, j == 4 ? 1 : j, 1), 1e-5f) << i << ' ' << j;
}

TEST(Interpolation, FormulasReproduceTheirFunctions) {
    // f = 1 + 2t + 3u + 4tu at the corners (a along t, b along u).
    auto f = [](float t, float u) { return 1 + 2 * t + 3 * u + 4 * t * u; };
    // The corner values are passed with the second coordinate changing fastest: (0,0), (0,1),
    // (1,0), (1,1). Swapping the middle two would exchange the slopes 2 and 3.
    EXPECT_NEAR(Interpolate_Bilinear(0.3f, 0.8f, f(0, 0), f(0, 1), f(1, 0), f(1, 1)), f(0.3f, 0.8f),
                1e-5f);
    // At the centre all four weights are 0.25: (1 + 2 + 4 + 9) / 4 = 4.
    EXPECT_FLOAT_EQ(Interpolate_Bilinear(0.5f, 0.5f, 1, 2, 4, 9), 4.0f);
    // The product t * u * w is the highest term that trilinear interpolation reproduces, so it
    // brings all eight corners into play.
    auto g = [](float t, float u, float w) { return 1 + 2 * t - 3 * u + 5 * w + t * u * w; };
    EXPECT_NEAR(Interpolate_Trilinear(0.2f, 0.7f, 0.4f, g(0, 0, 0), g(0, 0, 1), g(0, 1, 0),
                                      g(0, 1, 1), g(1, 0, 0), g(1, 0, 1), g(1, 1, 0), g(1, 1, 1)),
                g(0.2f, 0.7f, 0.4f), 1e-5f);
    EXPECT_FLOAT_EQ(Interpolate_Linear(0.25f, 4, 8), 5.0f);
}

TEST(Sampling, BadInputRaisesTheError) {
    const Array<float, 3> rho = Linear_Grid(4, 4, 4);
    Array<float, 3> nan_rho = rho;
    nan_rho(1, 1, 1) = std::numeric_limits<float>::quiet_NaN();
    // With nx = 4 the output needs five points along x, so the second array is one short.
    Array<float, 3> box(5, 5, 5), small_box(4, 5, 5);
    Resample_Map_Box(rho, IVec3{4, 4, 4}, Vec<float, 6>{0, 2.5f, 0, 1, 0, 1}, box);
    EXPECT_TRUE(Maps_Error);
    Resample_Map_Box(rho, IVec3{4, 4, 4}, Vec<float, 6>{0, 1, 0, 1, 0, 0.5f}, small_box);
    EXPECT_TRUE(Maps_Error);
    Resample_Map_Box(nan_rho, IVec3{4, 4, 4}, Vec<float, 6>{0, 1, 0, 1, 0, 0.5f}, box);
    EXPECT_TRUE(Maps_Error);
    Resample_Map_Box(rho, IVec3{0, 4, 4}, Vec<float, 6>{0, 1, 0, 1, 0, 0.5f}, box);
    EXPECT_TRUE(Maps_Error);
    Array<float, 2> out(3, 3);
    const Vec<float, 4> w{0, 0, 1, 1};
    struct Case {
        int axis, plane;
        Vec<int, 2> npt;
    };
    // In order: axis codes above and below 1..3, a single point along u, which leaves no interval
    // to divide, four points along v for three columns, and a negative plane.
    for (const Case& c : {Case{4, 1, {3, 3}}, Case{0, 1, {3, 3}}, Case{1, 1, {1, 3}},
                          Case{1, 1, {3, 4}}, Case{1, -1, {3, 3}}}) {
        Get_Map_Section(rho, IVec3{4, 4, 4}, c.axis, c.plane, w, c.npt, out);
        EXPECT_TRUE(Maps_Error) << c.axis << ' ' << c.plane;
    }
}
