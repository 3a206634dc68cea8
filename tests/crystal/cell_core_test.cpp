/*
 * Checks the library's single-precision cell metrics against values worked out separately:
 * double-precision helpers, closed formulas and numerical derivatives. One group of tests runs
 * over a table of cells crossed with two Cartesian-frame letters and relates the matrices of a
 * filled record to each other; the rest fix single cells, default angles, deviations and refused
 * input. Library matrices and vectors count from 1 and local arrays from 0, hence the shifted
 * indices. Metrics_Error is shared between calls, so it is read straight after the call it
 * concerns.
 */
#include "crystal/cell_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "cell_test_support.h"

using namespace quarnel;
using cell_test::Make_Cell;
using cell_test::Params;
using cell_test::Rad;

namespace {

struct Named_Cell {
    const char* name;
    Params cell;
};

// The parameter as test listings show it: the cell's name, not the bytes of the record.
void PrintTo(const Named_Cell& c, std::ostream* os) {
    *os << c.name;
}

// The names end up in test names, where GoogleTest accepts only ASCII letters, digits and
// underscores and wants no duplicates, so a new cell needs a name without blanks.
const Named_Cell Test_Cells[] = {
    {"Cubic", {10, 10, 10, 90, 90, 90}},          {"Tetragonal", {4.5, 4.5, 7.2, 90, 90, 90}},
    {"Hexagonal", {3.2, 3.2, 5.2, 90, 90, 120}},  {"Monoclinic", {5, 6, 7, 90, 100, 90}},
    {"Triclinic", {5.1, 6.3, 7.7, 77, 103, 112}}, {"Rhombohedral", {4, 4, 4, 60, 60, 60}},
};

class Cell_Identities : public ::testing::TestWithParam<std::tuple<Named_Cell, std::string>> {};

// Test names such as Cubic_FrameC: the cell and the Cartesian-frame letter.
std::string Cell_Test_Name(const ::testing::TestParamInfo<Cell_Identities::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) + "_Frame" + std::get<1>(info.param);
}

// Column j of a matrix of the library, in double precision.
void Column(const Mat3& m, int j, double v[3]) {
    for (int i = 1; i <= 3; ++i) v[i - 1] = m(i, j);
}

double Dot(const double u[3], const double v[3]) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

}  // namespace

TEST_P(Cell_Identities, MetricsAreMutuallyConsistent) {
    const auto [named, letter] = GetParam();
    const Params& p = named.cell;
    const Cell_Type cell = Make_Cell(p, letter);
    const double v = cell_test::Volume(p);

    cell_test::Expect_Identity_Product(cell.GD, cell.GR, 2e-6);
    cell_test::Expect_Identity_Product(cell.Cr_Orth_cel, cell.Orth_Cr_cel, 2e-6);
    cell_test::Expect_Identity_Product(cell.BL_M, cell.BL_Minv, 2e-6);
    EXPECT_NEAR(cell.Volume, v, 1e-5 * v);
    // The product is 1 with no factor of 2 pi: the reciprocal cell follows the convention a* . a =
    // 1. The cast makes the multiplication run in double.
    EXPECT_NEAR(double(cell.Volume) * cell.Rec_Volume, 1.0, 1e-6);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(cell.GD(i, j), cell.GD(j, i));

    // The columns of Cr_Orth_cel are the cell vectors: their lengths and angles give the cell.
    double a[3], b[3], c[3];
    Column(cell.Cr_Orth_cel, 1, a);
    Column(cell.Cr_Orth_cel, 2, b);
    Column(cell.Cr_Orth_cel, 3, c);
    EXPECT_NEAR(std::sqrt(Dot(a, a)), p.a, 1e-5 * p.a);
    EXPECT_NEAR(std::sqrt(Dot(b, b)), p.b, 1e-5 * p.b);
    EXPECT_NEAR(std::sqrt(Dot(c, c)), p.c, 1e-5 * p.c);
    // alpha lies between b and c, beta between a and c, gamma between a and b. For the hexagonal
    // cell a.b = -5.12, divided by 3.2 * 3.2 gives -0.5, the cosine of 120 degrees.
    EXPECT_NEAR(std::acos(Dot(b, c) / (p.b * p.c)) / Rad, p.alpha, 1e-3);
    EXPECT_NEAR(std::acos(Dot(a, c) / (p.a * p.c)) / Rad, p.beta, 1e-3);
    EXPECT_NEAR(std::acos(Dot(a, b) / (p.a * p.b)) / Rad, p.gamma, 1e-3);

    // Busing-Levy: B^T B is the reciprocal metric, whichever way B was built.
    double btb[3][3];
    // The frame cancels in this product: if B becomes R B for a rotation R, B^T R^T R B is again
    // B^T B. So one check serves both letters.
    cell_test::Product(cell_test::Transposed(cell.BL_M), cell.BL_M, btb);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(btb[i][j], cell.GR(i + 1, j + 1), 1e-6) << i << j;
}

TEST_P(Cell_Identities, FrameAxesLieWhereTheLetterSays) {
    const auto [named, letter] = GetParam();
    const Params& p = named.cell;
    const Cell_Type cell = Make_Cell(p, letter);
    const Mat3& m = cell.Cr_Orth_cel;
    if (letter[0] == 'A') {
        // x // a, y in the ab-plane.
        EXPECT_NEAR(m(1, 1), p.a, 1e-5);
        // The zeros are compared exactly: a rounding residue such as 1e-7 in these entries would
        // tilt the axis and fail here.
        EXPECT_EQ(m(2, 1), 0.0f);
        EXPECT_EQ(m(3, 1), 0.0f);
        EXPECT_EQ(m(3, 2), 0.0f);
    } else {
        // z // c, y in the bc-plane, and then x // a*: B is the transposed inverse.
        EXPECT_NEAR(m(3, 3), p.c, 1e-5);
        EXPECT_EQ(m(1, 3), 0.0f);
        EXPECT_EQ(m(2, 3), 0.0f);
        EXPECT_EQ(m(1, 2), 0.0f);
        EXPECT_EQ(cell.BL_M(2, 1), 0.0f);
        EXPECT_EQ(cell.BL_M(3, 1), 0.0f);
    }
    EXPECT_EQ(cell.Cartesian_Letter, letter);
}

INSTANTIATE_TEST_SUITE_P(Cells, Cell_Identities,
                         ::testing::Combine(::testing::ValuesIn(Test_Cells),
                                            ::testing::Values(std::string("C"), std::string("A"))),
                         Cell_Test_Name);

TEST(Setup_Cell_Metrics, DSpacingsMatchTheClosedForms) {
    struct Hkl {
        int h, k, l;
    };
    const Hkl list[] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 3}, {-1, 2, 1}, {3, -2, 4}};
    auto d_of = [](const Cell_Type& cell, const Hkl& r) {
        const int h[3] = {r.h, r.k, r.l};
        double s = 0.0;
        // 1/d^2 is the quadratic form h^T GR h. For the cubic cell and (1, 1, 1) it is 3 / 5.43^2
        // = 0.10175, so d is 3.135. Indices (0, 0, 0) would divide by zero and are not in the
        // list.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s += h[i] * double(cell.GR(i + 1, j + 1)) * h[j];
        return 1.0 / std::sqrt(s);
    };
    const Cell_Type cubic = Make_Cell({5.43, 5.43, 5.43, 90, 90, 90});
    const Cell_Type hexagonal = Make_Cell({3.2, 3.2, 5.2, 90, 90, 120});
    const Cell_Type monoclinic = Make_Cell({5, 6, 7, 90, 100, 90});
    for (const Hkl& r : list) {
        const double h = r.h, k = r.k, l = r.l;
        EXPECT_NEAR(d_of(cubic, r), 5.43 / std::sqrt(h * h + k * k + l * l), 1e-5);
        const double inv_hex =
            4.0 / 3.0 * (h * h + h * k + k * k) / (3.2 * 3.2) + l * l / (5.2 * 5.2);
        EXPECT_NEAR(d_of(hexagonal, r), 1.0 / std::sqrt(inv_hex), 1e-5);
        const double sb = std::sin(100 * Rad), cb = std::cos(100 * Rad);
        // 25, 36, 49 and 35 are a^2, b^2, c^2 and a * c. cos 100 is negative, so the mixed term
        // raises 1/d^2 when h and l have the same sign.
        const double inv_mono =
            (h * h / 25.0 + k * k * sb * sb / 36.0 + l * l / 49.0 - 2 * h * l * cb / 35.0) /
            (sb * sb);
        EXPECT_NEAR(d_of(monoclinic, r), 1.0 / std::sqrt(inv_mono), 1e-5);
    }
}

TEST(Setup_Cell_Metrics, ZeroAnglesMeanNinetyDegrees) {
    Cell_Type cell;
    Setup_Cell_Metrics({{3, 4, 5}}, {{0, 0, 0}}, cell);
    EXPECT_FALSE(Metrics_Error);
    // The record holds the replaced angles, not the zeros passed in. The cell is then a box of
    // volume 3 * 4 * 5 = 60.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(cell.Angles(i), 90.0f);
    EXPECT_FLOAT_EQ(cell.Volume, 60.0f);
    EXPECT_FLOAT_EQ(cell.Rec_Lengths(1), 1.0f / 3.0f);
    EXPECT_EQ(cell.Cartesian_Letter, "C");
}

TEST(Setup_Cell_Metrics, CubicCellIsDiagonalInBothFrames) {
    for (const char* letter : {"C", "A"}) {
        const Cell_Type cell = Make_Cell({10, 10, 10, 90, 90, 90}, letter);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                EXPECT_NEAR(cell.GD(i, j), i == j ? 100.0f : 0.0f, 1e-4);
                EXPECT_NEAR(cell.GR(i, j), i == j ? 0.01f : 0.0f, 1e-8);
                EXPECT_NEAR(cell.Cr_Orth_cel(i, j), i == j ? 10.0f : 0.0f, 1e-5);
            }
        EXPECT_FLOAT_EQ(cell.Volume, 1000.0f);
        EXPECT_FLOAT_EQ(cell.Rec_Volume, 0.001f);
    }
}

TEST(Setup_Cell_Metrics, LowerCaseLettersAreKeptAndGiveTheSameBusingLevyMatrix) {
    const Params p{5.1, 6.3, 7.7, 77, 103, 112};
    const Cell_Type upper = Make_Cell(p, "C");
    const Cell_Type lower_c = Make_Cell(p, "c");
    const Cell_Type lower_a = Make_Cell(p, "a");
    const Cell_Type upper_a = Make_Cell(p, "A");
    EXPECT_EQ(lower_c.Cartesian_Letter, "c");
    EXPECT_EQ(lower_a.Cartesian_Letter, "a");
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // 'c' builds the C-frame matrix but takes B from its explicit formula.
            EXPECT_FLOAT_EQ(lower_c.Cr_Orth_cel(i, j), upper.Cr_Orth_cel(i, j));
            EXPECT_NEAR(lower_c.BL_M(i, j), upper.BL_M(i, j), 1e-6);
            EXPECT_FLOAT_EQ(lower_a.Cr_Orth_cel(i, j), upper_a.Cr_Orth_cel(i, j));
        }
}

TEST(Setup_Cell_Metrics, DeviationsNeedBothArrays) {
    Cell_Type cell;
    Setup_Cell_Metrics({{5, 6, 7}}, {{90, 100, 90}}, cell, std::nullopt, Vec3{{0.1f, 0.1f, 0.1f}});
    EXPECT_EQ(cell.Lengths_Std, Vec3{});
    EXPECT_EQ(cell.Angles_Std, Vec3{});
    Setup_Cell_Metrics({{5, 6, 7}}, {{90, 100, 90}}, cell, std::nullopt, Vec3{{0.1f, 0.2f, 0.3f}},
                       Vec3{{0, 0.5f, 0}});
    // The extra parentheses are needed: the preprocessor does not group by braces and would split
    // the vector at its commas into further macro arguments.
    EXPECT_EQ(cell.Lengths_Std, (Vec3{{0.1f, 0.2f, 0.3f}}));
    EXPECT_EQ(cell.Angles_Std, (Vec3{{0, 0.5f, 0}}));
}

TEST(Volume_Std, PropagatesDeviationsAsTheDerivativesOfTheVolume) {
    float v = 0, sv = 0;
    Calc_Volume_And_Std({{10, 10, 10}}, {{90, 90, 90}}, {}, {}, v, sv);
    EXPECT_FLOAT_EQ(v, 1000.0f);
    EXPECT_EQ(sv, 0.0f);
    // At right angles dV/da is b * c = 100, so a deviation of 0.01 in a alone gives 100 * 0.01 =
    // 1.
    Calc_Volume_And_Std({{10, 10, 10}}, {{90, 90, 90}}, {{0.01f, 0, 0}}, {}, v, sv);
    EXPECT_NEAR(sv, 1.0f, 1e-5);

    // Triclinic: the propagated deviation from numerical derivatives of sqrt(det G).
    const Params p{5.1, 6.3, 7.7, 77, 103, 112};
    const double s[6] = {0.002, 0.003, 0.001, 0.05, 0.02, 0.04};
    double var = 0.0;
    // k steps through the doubles of Params in the order a, b, c, alpha, beta, gamma, and s
    // follows the same order. Reordering the fields would break the pairing.
    for (int k = 0; k < 6; ++k) {
        Params lo = p, hi = p;
        double* plo = &lo.a + k;
        double* phi = &hi.a + k;
        const double h = 1e-5;
        *plo -= h;
        *phi += h;
        // A central difference, whose error shrinks with h^2. The angles are stepped in degrees,
        // so the derivatives are per degree and match angle deviations given in degrees.
        const double dv = (cell_test::Volume(hi) - cell_test::Volume(lo)) / (2 * h);
        // Squares add without cross terms, which treats the six parameters as uncorrelated.
        var += dv * dv * s[k] * s[k];
    }
    const double expected = std::sqrt(var);
    const Vec3 len{{5.1f, 6.3f, 7.7f}}, ang{{77, 103, 112}};
    const Vec3 slen{{0.002f, 0.003f, 0.001f}}, sang{{0.05f, 0.02f, 0.04f}};
    Calc_Volume_And_Std(len, ang, slen, sang, v, sv);
    EXPECT_NEAR(sv, expected, 1e-4 * expected);

    Cell_Type cell;
    Setup_Cell_Metrics(len, ang, cell, std::nullopt, slen, sang);
    EXPECT_NEAR(Calc_Volume_Std(cell), expected, 1e-4 * expected);
}

TEST(Setup_Cell_Metrics, ImpossibleCellsAreRefused) {
    // With x, y, z the cosines of the angles, the squared volume is (abc)^2 * (1 - x^2 - y^2 - z^2
    // + 2xyz). The bracket is 0 for 60, 60, 120 and about -0.116 for 60, 60, 125. For 270, 90, 90
    // it is 1, as in a right-angled cell, so that row depends on a check of the angle's range.
    const Params bad[] = {
        {0, 5, 5, 90, 90, 90},   // zero length
        {-5, 5, 5, 90, 90, 90},  // negative length
        {5, 5, 5, 60, 60, 125},  // angles that close no volume
        {5, 5, 5, 60, 60, 120},  // flat cell
        {5, 5, 5, 90, 90, 180},  // straight angle
        {5, 5, 5, 270, 90, 90},  // angle beyond 180
        {std::numeric_limits<double>::quiet_NaN(), 5, 5, 90, 90, 90},
    };
    for (const Params& p : bad) {
        // Starts from a valid cell of edge 4, so that GD = 16 and Volume = 64 can show that the
        // refused call left the old results standing.
        Cell_Type cell = Make_Cell({4, 4, 4, 90, 90, 90});
        Setup_Cell_Metrics({{float(p.a), float(p.b), float(p.c)}},
                           {{float(p.alpha), float(p.beta), float(p.gamma)}}, cell);
        EXPECT_TRUE(Metrics_Error) << p.a << " " << p.gamma;
        EXPECT_EQ(Metrics_Error_Text, " Bad cell parameters");
        // What was derived before stays as it was.
        EXPECT_FLOAT_EQ(cell.GD(1, 1), 16.0f);
        EXPECT_FLOAT_EQ(cell.Volume, 64.0f);

        Vec3 rl, ra;
        // Nonzero starting values show that zeros are written on refusal, where Setup_Cell_Metrics
        // keeps the old results instead.
        float v = 1, rv = 1, sv = 1;
        Calc_Reciprocal_Cell({{float(p.a), float(p.b), float(p.c)}},
                             {{float(p.alpha), float(p.beta), float(p.gamma)}}, rl, ra, v, rv);
        EXPECT_TRUE(Metrics_Error);
        EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(rv, 0.0f);
        Calc_Volume_And_Std({{float(p.a), float(p.b), float(p.c)}},
                            {{float(p.alpha), float(p.beta), float(p.gamma)}}, {{0.1f, 0, 0}}, {},
                            v, sv);
        EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(sv, 0.0f);
    }
    // A good cell afterwards clears the error.
    Make_Cell({4, 4, 4, 90, 90, 90});
    EXPECT_FALSE(Metrics_Error);
    EXPECT_EQ(Metrics_Error_Text, "");
}

TEST(Calc_Reciprocal_Cell, AgreesWithTheCellRecord) {
    const Params p{5.1, 6.3, 7.7, 77, 103, 112};
    const Cell_Type cell = Make_Cell(p);
    Vec3 rl, ra;
    float v = 0, rv = 0;
    // Takes the floats of the record and not the doubles of p, so both routes start from the same
    // input and can be compared for exact equality.
    Calc_Reciprocal_Cell(cell.Lengths, cell.Angles, rl, ra, v, rv);
    EXPECT_EQ(rl, cell.Rec_Lengths);
    EXPECT_EQ(ra, cell.Rec_Angles);
    EXPECT_EQ(v, cell.Volume);
    // The reciprocal metric has a*^2 on its diagonal.
    EXPECT_NEAR(rl(1) * rl(1), cell.GR(1, 1), 1e-7);
}
