/*
 * Checks the map statistics and the density peak search on synthetic periodic grids whose right
 * answers are known beforehand. The helpers build a cell, a P1 or P-1 group and a sum of
 * Gaussians; the search then returns fractional coordinates, which the tests multiply by the grid
 * size to compare in grid steps. The peak count goes in as the number wanted and comes out as the
 * number found, so it has to be set again before another search. Errors arrive through the shared
 * Maps_Error state, which a later successful call clears, so it is read right after the call under
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "crystal/cell_core.h"
#include "maps/maps.h"
#include "maps_test_support.h"

using namespace quarnel;
using maps_test::Make_Grid;

namespace {

Cell_Type Cell(float a, float b, float c, float alpha, float beta, float gamma) {
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{a, b, c}, Vec3{alpha, beta, gamma}, cell);
    return cell;
}

// Writes the diagonal alone: +1 gives the identity and -1 the inversion. Everything else in the
// operator keeps the record's default values.
Sym_Operator_Record Op(int sign) {
    Sym_Operator_Record op;
    for (int d = 1; d <= 3; ++d) op.Rotation(d, d) = sign;
    return op;
}

// P1 (identity only) or P-1 (identity and inversion), with the given asymmetric unit.
SpaceGroup_Record Group(bool centric, Vec3 lower = {0, 0, 0}, Vec3 upper = {1, 1, 1}) {
    // Multiplicity and the size of Operators have to agree, and the array is resized before its
    // 1-based entries are written. The identity takes the first place.
    SpaceGroup_Record g;
    g.Multiplicity = centric ? 2 : 1;
    g.Operators.resize(g.Multiplicity);
    g.Operators(1) = Op(1);
    if (centric) g.Operators(2) = Op(-1);
    for (int d = 1; d <= 3; ++d) g.Asym_Unit(d, 1) = lower(d), g.Asym_Unit(d, 2) = upper(d);
    return g;
}

// Gaussian peaks on an n^3 grid, centres in grid steps from point (1, 1, 1), periodic.
struct Blob {
    float x, y, z, height, width;
};
// The sum makes overlapping blobs add up, and a negative height digs a hole.
Array<float, 3> Blobs(int n, std::vector<Blob> blobs) {
    return Make_Grid(n, n, n, [&](int i, int j, int k) {
        float v = 0;
        for (const auto& b : blobs) {
            // Reduces a distance to the nearest periodic image. With n = 24, t = 20 becomes 20 -
            // 24 * 1 = -4, so a blob near one face continues on the opposite side.
            auto d = [n](float t) {
                return t - static_cast<float>(n) * std::round(t / static_cast<float>(n));
            };
            // Index 1 is the origin, so the 1-based index loses one before it is compared with a
            // centre given in steps.
            const float dx = d(static_cast<float>(i - 1) - b.x),
                        dy = d(static_cast<float>(j - 1) - b.y),
                        dz = d(static_cast<float>(k - 1) - b.z);
            v += b.height * std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * b.width * b.width));
        }
        return v;
    });
}

}  // namespace

TEST(MapStatistics, AgreeWithNumpy) {
    if (!maps_test::Have_Module("numpy")) GTEST_SKIP() << "numpy is not installed";
    for (unsigned seed : {1u, 2u}) {
        const Array<float, 3> rho = maps_test::Random_Grid(9, 7, 5 + static_cast<int>(seed), seed);
        float mx, mn, mean, sigma;
        Get_Map_Statistics(rho, mx, mn, mean, sigma);
        ASSERT_FALSE(Maps_Error);
        const auto grid = maps_test::Scratch("stats-grid.txt");
        const auto values = maps_test::Scratch("stats-values.txt");
        {
            // Both streams close at the end of this block, which flushes the files before the
            // checker opens them. Nine significant digits carry a float through text unchanged.
            std::ofstream g(grid), v(values);
            g.precision(9), v.precision(9);
            g << "9 7 " << rho.extent(3);
            for (int n = 0; n < rho.size(); ++n) g << ' ' << rho.data()[n];
            v << mx << ' ' << mn << ' ' << mean << ' ' << sigma << '\n';
        }
        EXPECT_EQ(maps_test::Run_Checker("stats", grid, values), 0);
    }
}

TEST(MapStatistics, EmptyFlatAndNearlyFlatGrids) {
    // The outputs start at 7 so that the sum of 28 below shows that the failed call left all four
    // alone.
    float mx = 7, mn = 7, mean = 7, sigma = 7;
    Get_Map_Statistics(Array<float, 3>(10, 0, 5), mx, mn, mean, sigma);
    EXPECT_TRUE(Maps_Error);
    EXPECT_EQ(Maps_Error_Text, "Some dimension on Rho is zero");
    EXPECT_EQ(mx + mn + mean + sigma, 28.0f);

    Get_Map_Statistics(Make_Grid(10, 10, 10, [](int, int, int) { return 1.0f; }), mx, mn, mean,
                       sigma);
    EXPECT_FALSE(Maps_Error);
    EXPECT_EQ(mx, 1.0f);
    EXPECT_EQ(mn, 1.0f);
    EXPECT_EQ(mean, 1.0f);
    EXPECT_EQ(sigma, 0.0f);
    // Values +-a with a^2 = 5e-5: variance 5e-5, at or below the cut of 1e-4.
    const float a = std::sqrt(5.0e-5f);
    // The sign alternates with i over four planes, so the mean is 0. Without the cut, sigma would
    // come out near 0.0071 instead of exactly 0.
    Get_Map_Statistics(Make_Grid(4, 4, 4, [a](int i, int, int) { return i % 2 ? a : -a; }), mx, mn,
                       mean, sigma);
    EXPECT_EQ(mx, a);
    EXPECT_NEAR(mean, 0.0f, 1e-9f);
    EXPECT_EQ(sigma, 0.0f);

    Array<float, 3> bad = Make_Grid(3, 3, 3, [](int, int, int) { return 1.0f; });
    bad(2, 2, 2) = std::numeric_limits<float>::infinity();
    // The previous call stored its own maximum here, so the marker is set again before the
    // infinite value is tried.
    mx = 7;
    Get_Map_Statistics(bad, mx, mn, mean, sigma);
    EXPECT_TRUE(Maps_Error);
    EXPECT_EQ(mx, 7.0f);
}

// ln of a Gaussian is quadratic, so the least-squares quadratic through the 19 logarithms has
// its maximum at the centre; the integer scaling leaves an error far below 0.01 steps.
TEST(PeakSearch, OffGridGaussianIsRefinedToItsCentre) {
    const Array<float, 3> rho = Blobs(24, {{10.3f, 12.6f, 7.8f, 50.0f, 1.6f}});
    const Cell_Type cell = Cell(10, 11, 12, 80, 95, 105);
    // Asks for up to four peaks although the grid holds one; the count must come back as 1.
    int npks = 4;
    Array<float, 2> peaks(5, 4);
    Find_Density_Peaks(rho, Group(false), cell, npks, peaks);
    ASSERT_FALSE(Maps_Error);
    ASSERT_EQ(npks, 1);
    EXPECT_NEAR(peaks(1, 1) * 24, 10.3f, 0.01f);
    EXPECT_NEAR(peaks(2, 1) * 24, 12.6f, 0.01f);
    EXPECT_NEAR(peaks(3, 1) * 24, 7.8f, 0.01f);
    // The centre (10.3, 12.6, 7.8) rounds to steps (10, 13, 8), which are the 1-based indices (11,
    // 14, 9). The position is refined, but the height stays the grid value and is not the fitted
    // maximum.
    EXPECT_EQ(peaks(4, 1), rho(11, 14, 9));  // the grid value at the nearest point
    EXPECT_EQ(peaks(5, 1), 0.0f);
}

TEST(PeakSearch, CentricGroupReportsAPeakAndItsInverseOnce) {
    const Cell_Type cell = Cell(10, 10, 10, 90, 90, 90);
    // On 20 steps the inverse of (6, 8, 4) is (14, 12, 16), so the first two blobs are one site.
    // The inverse of (3, 15, 10) has no blob of its own, which leaves two distinct peaks.
    const Array<float, 3> rho =
        Blobs(20, {{6, 8, 4, 10, 1.2f}, {14, 12, 16, 10, 1.2f}, {3, 15, 10, 6, 1.2f}});
    int npks = 5;
    Array<float, 2> peaks(4, 5);
    Find_Density_Peaks(rho, Group(true), cell, npks, peaks);
    ASSERT_EQ(npks, 2);
    EXPECT_NEAR(peaks(1, 1), 0.3f, 1e-4f);
    EXPECT_NEAR(peaks(2, 1), 0.4f, 1e-4f);
    EXPECT_NEAR(peaks(3, 1), 0.2f, 1e-4f);

    // A point outside the asymmetric unit is moved in by the inversion; its inverse is then
    // a repeat.
    const SpaceGroup_Record half = Group(true, {0, 0, 0}, {0.5f, 1, 1});
    int n = 0;
    Array<float, 2> list(4, 3);
    // x = 0.7 lies above the upper bound 0.5. Inversion and a lattice shift give (1 - 0.7, 1 -
    // 0.6, 1 - 0.8) = (0.3, 0.4, 0.2), and the height is carried over.
    Add_Unique_Peak(Vec<float, 4>{0.7f, 0.6f, 0.8f, 3.0f}, half, cell, n, list);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(list(1, 1), 0.3f, 1e-6f);
    EXPECT_NEAR(list(2, 1), 0.4f, 1e-6f);
    EXPECT_NEAR(list(3, 1), 0.2f, 1e-6f);
    EXPECT_EQ(list(4, 1), 3.0f);
    Add_Unique_Peak(Vec<float, 4>{0.3f, 0.4f, 0.2f, 3.0f}, half, cell, n, list);
    EXPECT_EQ(n, 1);
}

// One site seen at x = 0.01 and at x = 0.99 is 0.2 apart across the cell face.
TEST(PeakSearch, RepeatsAreFoundAcrossLatticeTranslations) {
    const Cell_Type cell = Cell(10, 10, 10, 90, 90, 90);
    int n = 0;
    Array<float, 2> list(4, 2);
    Add_Unique_Peak(Vec<float, 4>{0.01f, 0.5f, 0.5f, 1}, Group(false), cell, n, list);
    Add_Unique_Peak(Vec<float, 4>{0.99f, 0.5f, 0.5f, 1}, Group(false), cell, n, list);
    EXPECT_EQ(n, 1);
    // 0.96 is 0.05 from 0.01 across the face, or 0.5 along the axis of 10, and counts as a new
    // site. The limit for a repeat in this cell therefore lies between 0.2 and 0.5.
    Add_Unique_Peak(Vec<float, 4>{0.96f, 0.5f, 0.5f, 1}, Group(false), cell, n, list);
    EXPECT_EQ(n, 2);
    Add_Unique_Peak(Vec<float, 4>{0.5f, 0.5f, 0.5f, 1}, Group(false), cell, n, list);
    EXPECT_TRUE(Maps_Error);  // the list is full
    EXPECT_EQ(n, 2);
}

TEST(PeakSearch, AbsFindsADeepHoleFirstAndTheCountStopsTheSearch) {
    const Cell_Type cell = Cell(8, 9, 10, 90, 100, 90);
    const Array<float, 3> rho = Blobs(
        16,
        {{3, 3, 3, 5, 1.0f}, {11, 4, 9, -20, 1.0f}, {6, 12, 12, 9, 1.0f}, {12, 11, 3, 7, 1.0f}});
    int npks = 4;
    Array<float, 2> peaks(4, 4);
    Find_Density_Peaks(rho, Group(false), cell, npks, peaks);
    // Four were wanted and three maxima exist. They are listed by falling height, 9, 7, 5, hence
    // the x positions 6, 12, 3 below.
    ASSERT_EQ(npks, 3);  // the hole is no peak
    EXPECT_NEAR(peaks(1, 1) * 16, 6, 1e-3f);
    EXPECT_NEAR(peaks(1, 2) * 16, 12, 1e-3f);
    EXPECT_NEAR(peaks(1, 3) * 16, 3, 1e-3f);

    // The first search overwrote the count with 3, so it is set again. With the last argument true
    // the ranking uses absolute values: the hole of -20 comes before the peak of 9.
    npks = 2;
    Find_Density_Peaks(rho, Group(false), cell, npks, peaks, true);
    ASSERT_EQ(npks, 2);
    EXPECT_NEAR(peaks(1, 1) * 16, 11, 1e-3f);
    EXPECT_NEAR(peaks(3, 1) * 16, 9, 1e-3f);
    // The stored height keeps its sign even when the ranking ignores it.
    EXPECT_EQ(peaks(4, 1), rho(12, 5, 10));
    EXPECT_LT(peaks(4, 1), -19.0f);
    EXPECT_NEAR(peaks(1, 2) * 16, 6, 1e-3f);
    // The first search left 3/16 in this column, so a zero here shows that columns past the count
    // are cleared too.
    EXPECT_EQ(peaks(1, 3), 0.0f);  // reset, not reached
}

// A maximum refined to x = 0.9995 (a hundredth of a step below the origin) is stored as 0.
TEST(PeakSearch, CoordinateNextToOneIsStoredAsZero) {
    const Array<float, 3> rho = Blobs(20, {{-0.01f, 7, 9, 10, 1.5f}});
    int npks = 1;
    Array<float, 2> peaks(4, 1);
    Find_Density_Peaks(rho, Group(false), Cell(10, 10, 10, 90, 90, 90), npks, peaks);
    ASSERT_EQ(npks, 1);
    // The comparison is exact: a coordinate this close to 1 is replaced by 0, not merely brought
    // near it.
    EXPECT_EQ(peaks(1, 1), 0.0f);
    EXPECT_NEAR(peaks(2, 1), 0.35f, 1e-4f);
}

TEST(PeakSearch, BadInputRaisesTheError) {
    const Array<float, 3> rho = Blobs(8, {{3, 3, 3, 5, 1.0f}});
    Array<float, 3> nan_rho = rho;
    nan_rho(1, 2, 3) = std::numeric_limits<float>::quiet_NaN();
    SpaceGroup_Record no_ops = Group(false);
    no_ops.Multiplicity = 0;
    // The lower y bound 0.6 is above the upper bound 0.4, so no point can lie in this asymmetric
    // unit.
    const SpaceGroup_Record empty = Group(false, {0, 0.6f, 0}, {1, 0.4f, 1});
    const Cell_Type cell = Cell(5, 5, 5, 90, 90, 90);
    struct Case {
        const Array<float, 3>* grid;
        const SpaceGroup_Record* group;
        int wanted, columns;
    };
    const SpaceGroup_Record p1 = Group(false);
    // In order: a NaN in the grid, a group without operators, an empty asymmetric unit, three
    // peaks wanted with two columns, and none wanted. The entries hold pointers, so the grids and
    // groups must outlive the table.
    const Case cases[] = {{&nan_rho, &p1, 2, 2},
                          {&rho, &no_ops, 2, 2},
                          {&rho, &empty, 2, 2},
                          {&rho, &p1, 3, 2},
                          {&rho, &p1, 0, 2}};
    for (const auto& c : cases) {
        int npks = c.wanted;
        Array<float, 2> peaks(4, c.columns);
        Find_Density_Peaks(*c.grid, *c.group, cell, npks, peaks);
        EXPECT_TRUE(Maps_Error);
        EXPECT_FALSE(Maps_Error_Text.empty());
        // A failed search reports zero peaks instead of leaving the wanted number in place.
        EXPECT_EQ(npks, 0);
    }
    int npks = 2;
    Array<float, 2> peaks(4, 2);
    // A grid without any maximum is valid input. The last case above left the error set, so this
    // call also shows that it is cleared.
    Find_Density_Peaks(Array<float, 3>(8, 8, 8), p1, cell, npks, peaks);  // all zero
    EXPECT_FALSE(Maps_Error);
    EXPECT_EQ(npks, 0);
}
