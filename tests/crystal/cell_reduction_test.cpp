/*
 * Checks cell transformation, primitive cells, crystal families, orthogonalisation derivatives and
 * Niggli reduction against values worked out by hand or in double precision. Cells are built from
 * six parameters, passed through a library call and mostly compared again by lengths and angles,
 * since several matrices can describe one lattice. Failure is reported through the globals
 * Metrics_Error and Metrics_Error_Text, so a test reads them before its next library call. The
 * main Niggli test disguises a known reduced cell with a determinant-1 matrix and expects the
 * reduction and its front ends to recover it.
 */
#include "crystal/cell_reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "cell_test_support.h"

using namespace quarnel;
using cell_test::Expect_Parameters;
using cell_test::Make_Cell;
using cell_test::Params;
using cell_test::Rad;

namespace {

// Widens the stored single-precision lengths and angles to double, so that the result of one
// library call can serve as the reference for another. The accessors count from 1.
Params Parameters_Of(const Cell_Type& c) {
    return {c.Lengths(1), c.Lengths(2), c.Lengths(3), c.Angles(1), c.Angles(2), c.Angles(3)};
}

// The Niggli conditions on the metric of the parameters (Krivy and Gruber), within `eps`.
void Expect_Niggli_Reduced(const Params& p, double eps) {
    // The array counts from 0, so g[1][2] is b c cos(alpha). The cell 4, 5, 6, 80, 85, 75 gives A,
    // B, C = 16, 25, 36 and xi, eta, zeta of about 10.42, 4.18 and 10.35, an all-positive cell.
    double g[3][3];
    cell_test::Metric(p, g);
    const double A = g[0][0], B = g[1][1], C = g[2][2];
    const double xi = 2 * g[1][2], eta = 2 * g[0][2], zeta = 2 * g[0][1];
    EXPECT_LE(A, B + eps);
    EXPECT_LE(B, C + eps);
    EXPECT_LE(std::abs(xi), B + eps);
    EXPECT_LE(std::abs(eta), A + eps);
    EXPECT_LE(std::abs(zeta), A + eps);
    // Mixed signs fail both tests. A product within eps of zero counts as not positive, so a cell
    // with a right angle belongs to the second type and rounding noise does not move it to the
    // first.
    const bool all_positive = xi > eps && eta > eps && zeta > eps;
    const bool none_positive = xi <= eps && eta <= eps && zeta <= eps;
    EXPECT_TRUE(all_positive || none_positive);
    // The condition says that a + b + c is no shorter than c. For 5, 6, 7, 100, 105, 95 the three
    // products add up to about -37.9, and adding A + B = 61 leaves 23.1. With three positive
    // products it would hold by itself.
    if (none_positive) {
        EXPECT_GE(xi + eta + zeta + A + B, -eps);
    }
}

// A random integer matrix of determinant 1 as a product of elementary row additions.
Mat3 Random_Unimodular(std::mt19937& gen) {
    // The standard fixes the generator's sequence but not how the distributions map it, so one
    // seed can give other matrices with another standard library. Callers must not count on
    // particular matrices.
    std::uniform_int_distribution<int> row(1, 3), sign(0, 1);
    IMat3 m = IMat3::identity();
    for (int step = 0; step < 4; ++step) {
        const int i = row(gen);
        // The two rows must differ. Adding a row to itself would double it and subtracting it
        // would leave zeros, so the determinant would become 2 or 0 instead of staying 1.
        int j = row(gen);
        while (j == i) j = row(gen);
        const int s = sign(gen) ? 1 : -1;
        for (int k = 1; k <= 3; ++k) m(i, k) += s * m(j, k);
    }
    Mat3 f;
    // Copies the flat storage index by index, which gives the same matrix as long as both types
    // order their nine elements alike. The entries are small integers, so the conversion to float
    // is exact.
    for (int k = 0; k < 9; ++k) f.m[k] = static_cast<float>(m.m[k]);
    return f;
}

}  // namespace

TEST(Transform_Cell, IdentityAndShear) {
    const Cell_Type cubic = Make_Cell({4, 4, 4, 90, 90, 90});
    Cell_Type out;
    Transform_Cell(cubic, Mat3::identity(), out);
    EXPECT_FALSE(Metrics_Error);
    Expect_Parameters(out, {4, 4, 4, 90, 90, 90});

    // Rows are the new axes in terms of the old ones. Row 3 makes c' = a + c, a face diagonal of
    // length 4 sqrt(2) = 5.656854 at 45 degrees to a; the determinant is 1, so the volume stays
    // 64.
    const Mat3 m = Mat3::from_rows({{1, 0, 0}, {0, 1, 0}, {1, 0, 1}});
    Transform_Cell(cubic, m, out);
    Expect_Parameters(out, {4, 4, 5.656854, 90, 45, 90});
    EXPECT_NEAR(out.Volume, 64.0f, 1e-4);

    // The same matrix by columns, and "It" is not the column convention.
    Cell_Type by_columns, mixed_case;
    Transform_Cell(cubic, cell_test::Transposed(m), by_columns, "IT");
    Expect_Parameters(by_columns, Parameters_Of(out), 1e-6, 1e-5);
    // Read by rows, the transposed matrix has (1, 0, 1) as its first row, so the long axis is now
    // a'. A first length of 4 would mean that "It" had been taken as "IT".
    Transform_Cell(cubic, cell_test::Transposed(m), mixed_case, "It");
    EXPECT_NEAR(mixed_case.Lengths(1), 5.656854f, 1e-5);
}

TEST(Transform_Cell, VolumeScalesWithTheDeterminant) {
    const Params p{5.1, 6.3, 7.7, 77, 103, 112};
    const Cell_Type cell = Make_Cell(p);
    // The new axes are a + b and b - a with c kept. The determinant is 1 * 1 - 1 * (-1) = 2, and
    // the oblique cell makes sure that the doubling does not depend on right angles.
    const Mat3 m = Mat3::from_rows({{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}});
    Cell_Type out;
    Transform_Cell(cell, m, out);
    EXPECT_NEAR(out.Volume, 2 * cell_test::Volume(p), 1e-3);
}

TEST(Transform_Cell, RefusesSingularMatrices) {
    const Cell_Type cubic = Make_Cell({4, 4, 4, 90, 90, 90});
    // The output starts as a valid cell, because a refused transformation has to leave those
    // parameters in place.
    Cell_Type out = cubic;
    // Three ways to lose the volume: a value-initialised matrix, a third row that is the sum of
    // the other two, and an empty middle row.
    for (const Mat3& m : {Mat3{}, Mat3::from_rows({{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
                          Mat3::from_rows({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}})}) {
        Transform_Cell(cubic, m, out);
        EXPECT_TRUE(Metrics_Error);
        EXPECT_EQ(Metrics_Error_Text, " Singular transformation matrix");
        Expect_Parameters(out, {4, 4, 4, 90, 90, 90});
    }
}

TEST(Find_Cell_Transformation, FindsAMatrixOntoTheTarget) {
    const Cell_Type cubic = Make_Cell({4, 4, 4, 90, 90, 90});
    Mat3 m;
    bool found = false;
    // The target is the cell with c' along a face diagonal of the cube. Symmetry allows several
    // matrices for it, so the test transforms the cell with the one found and compares parameters
    // instead of elements.
    Find_Cell_Transformation(cubic, {{4, 4, 5.656854f}}, {{90, 45, 90}}, m, found);
    ASSERT_TRUE(found);
    Cell_Type out;
    Transform_Cell(cubic, m, out);
    Expect_Parameters(out, {4, 4, 5.656854, 90, 45, 90}, 1e-3, 0.3);
    // Rounding removes the float noise, and the zero tolerance then demands a determinant of
    // exactly 1: same volume and same handedness.
    EXPECT_NEAR(std::round(m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
                           m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                           m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1))),
                1.0, 0.0);

    // Squared lengths in this lattice are 16 times an integer, so no lattice vector has length 3
    // and the search must report failure.
    Find_Cell_Transformation(cubic, {{3, 3, 3}}, {{90, 90, 90}}, m, found);
    EXPECT_FALSE(found);
}

TEST(Get_Primitive_Cell, CentredCellsGiveTheirPrimitiveCells) {
    const Cell_Type cubic = Make_Cell({4, 4, 4, 90, 90, 90});
    Cell_Type prim;
    Mat3 m;
    // The primitive edges are half face diagonals, 4 / sqrt(2) = 2.828427, at 60 degrees to one
    // another. Four lattice points per cell leave a volume of 64 / 4 = 16.
    Get_Primitive_Cell("F", cubic, prim, m);
    Expect_Parameters(prim, {2.828427, 2.828427, 2.828427, 60, 60, 60}, 1e-5, 1e-3);
    EXPECT_NEAR(prim.Volume, 16.0f, 1e-4);
    // A leading blank and a small letter are accepted. The edges are half body diagonals, 4
    // sqrt(3) / 2 = 3.4641, and the volume is 64 / 2 = 32.
    Get_Primitive_Cell(" i", cubic, prim, m);
    EXPECT_NEAR(prim.Lengths(3), 3.4641016f, 1e-6);
    EXPECT_NEAR(prim.Volume, 32.0f, 1e-4);
    Get_Primitive_Cell("P", cubic, prim, m);
    // Exact equality is meant here: a primitive input must come through without any arithmetic
    // that could change its last digits.
    EXPECT_EQ(m, Mat3::identity());
    EXPECT_EQ(prim.GD, cubic.GD);

    // Hexagonal R: the primitive cell is rhombohedral with a third of the volume.
    const Params hex{3, 3, 10, 90, 90, 120};
    Get_Primitive_Cell("r", Make_Cell(hex), prim, m);
    EXPECT_NEAR(prim.Volume, cell_test::Volume(hex) / 3, 1e-3);
    // The rhombohedral edge follows from a_r^2 = a^2 / 3 + c^2 / 9, here 3 + 11.11, so a_r is
    // about 3.756.
    const double a_r = std::sqrt(9.0 / 3.0 + 100.0 / 9.0);
    // The expected angles are taken from the result itself, so this checks that the three are
    // equal, not what they are.
    Expect_Parameters(prim, {a_r, a_r, a_r, prim.Angles(1), prim.Angles(1), prim.Angles(1)}, 1e-5,
                      1e-3);

    for (const char* letter : {"A", "B", "C"}) {
        // One-face centring halves the volume whichever face is centred: 3 * 5 * 7 / 2 = 52.5.
        Get_Primitive_Cell(letter, Make_Cell({3, 5, 7, 90, 90, 90}), prim, m);
        EXPECT_NEAR(prim.Volume, 52.5f, 1e-4) << letter;
    }
}

TEST(Get_Crystal_Family, FamiliesOfTheParameters) {
    struct Case {
        Params p;
        const char *family, *symbol, *system;
    };
    // The 80, 80, 80 row shows family and system parting: hexagonal family, trigonal system. The
    // last two rows fit no accepted setting, one with a = c and right angles, the other with two
    // equal oblique angles beside a third.
    const Case cases[] = {
        {{5, 5, 5, 90, 90, 90}, "Cubic", "c", "Cubic"},
        {{5, 5, 7, 90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
        {{5, 5, 5, 80, 80, 80}, "Hexagonal", "h", "Trigonal"},
        {{5, 5, 7, 90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
        {{5, 6, 7, 90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
        {{5, 6, 7, 90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
        {{5, 6, 7, 90, 90, 100}, "Monoclinic", "m", "Monoclinic"},
        {{5, 6, 7, 80, 85, 95}, "Triclinic", "a", "Triclinic"},
        {{5, 6, 5, 90, 90, 90}, "", "", ""},
        {{5, 6, 7, 80, 80, 100}, "", "", ""},
    };
    for (const Case& c : cases) {
        Clear_Metrics_Error();
        // The strings start as "x", so an empty result proves that the call blanked them.
        std::string family = "x", symbol = "x", system = "x";
        Get_Crystal_Family({{float(c.p.a), float(c.p.b), float(c.p.c)}},
                           {{float(c.p.alpha), float(c.p.beta), float(c.p.gamma)}}, family, symbol,
                           system);
        EXPECT_EQ(family, c.family);
        EXPECT_EQ(symbol, c.symbol);
        EXPECT_EQ(system, c.system);
        // The flag must be raised for just the two rows without a family, which are the ones whose
        // expected names are empty.
        EXPECT_EQ(Metrics_Error, *c.family == '\0');
        if (Metrics_Error) {
            EXPECT_EQ(Metrics_Error_Text, " Error obtaining Crystal Familiy");
        }
    }
}

TEST(Calc_Orth_Matrix_Derivatives, MatchNumericalDerivatives) {
    // Reference matrices from the cell vectors built in double precision.
    auto orth = [](const double p[6], bool a_frame, double m[3][3]) {
        const double ca = std::cos(p[3] * Rad), cb = std::cos(p[4] * Rad),
                     cg = std::cos(p[5] * Rad), sb = std::sin(p[4] * Rad),
                     sg = std::sin(p[5] * Rad), sa = std::sin(p[3] * Rad);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = 0;
        if (a_frame) {
            // This is cos(alpha*). The columns of m are the cell vectors: a lies along x and b in
            // the xy plane, so the matrix is upper triangular.
            const double cas = (cg * cb - ca) / (sg * sb);
            m[0][0] = p[0], m[0][1] = p[1] * cg, m[0][2] = p[2] * cb;
            m[1][1] = p[1] * sg, m[1][2] = -p[2] * sb * cas;
            m[2][2] = p[2] * sb * std::sqrt(1 - cas * cas);
        } else {
            // This is cos(gamma*). Here c lies along z and b in the yz plane, which makes the
            // matrix lower triangular.
            const double cgs = (ca * cb - cg) / (sa * sb);
            m[0][0] = p[0] * sb * std::sqrt(1 - cgs * cgs);
            m[1][0] = -p[0] * sb * cgs, m[1][1] = p[1] * sa;
            m[2][0] = p[0] * cb, m[2][1] = p[1] * ca, m[2][2] = p[2];
        }
    };
    const double p[6] = {5.1, 6.3, 7.7, 77, 103, 112};
    const Cell_Type cell = Make_Cell({p[0], p[1], p[2], p[3], p[4], p[5]});
    for (const char* letter : {"C", "a"}) {
        const bool a_frame = letter[0] == 'a';
        Array<float, 3> de;
        Calc_Orth_Matrix_Derivatives(cell, de, letter);
        for (int k = 0; k < 6; ++k) {
            double lo[6], hi[6], mlo[3][3], mhi[3][3];
            std::copy(p, p + 6, lo);
            std::copy(p, p + 6, hi);
            // Steps of 1e-5 angstrom and 1e-3 degree; angle derivatives are per radian.
            const double step = k < 3 ? 1e-5 : 1e-3;
            // Width of the central difference. For an angle it is converted to radians, 2e-3
            // degree being about 3.49e-5, or the quotient would come out per degree.
            const double per_unit = k < 3 ? 2 * step : 2 * step * Rad;
            lo[k] -= step;
            hi[k] += step;
            orth(lo, a_frame, mlo);
            orth(hi, a_frame, mhi);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const double num = (mhi[i][j] - mlo[i][j]) / per_unit;
                    // The tolerance is absolute for derivatives near zero and relative for large
                    // ones, as the library's values are in single precision.
                    EXPECT_NEAR(de(i + 1, j + 1, k + 1), num, 2e-4 * (1 + std::abs(num)))
                        << letter << " p" << k + 1 << " (" << i + 1 << "," << j + 1 << ")";
                }
        }
    }
}

TEST(Niggli, CubicAndRhombohedralCellsAreReduced) {
    Vec<float, 6> p{{4, 4, 4, 90, 90, 90}};
    Niggli_Point point;
    Cell_Type cell;
    Mat3 m;
    Niggli_Reduce_Cell(p, &point, &cell, &m);
    ASSERT_FALSE(Metrics_Error) << Metrics_Error_Text;
    EXPECT_EQ(p, (Vec<float, 6>{{4, 4, 4, 90, 90, 90}}));
    // The point holds A, B, xi, eta and zeta, each divided by C. A cube has A = B = C and no
    // cosines, hence 1, 1, 0, 0, 0.
    const Niggli_Point expected{{1, 1, 0, 0, 0}};
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(point(k), expected(k), 1e-6);
    // The first matrix of the enumeration that fits, not the identity.
    EXPECT_EQ(m, Mat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));

    Vec<float, 6> r{{4, 4, 4, 60, 60, 60}};
    Niggli_Reduce_Cell(r, &point);
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(r(k), k <= 3 ? 4.0f : 60.0f, 1e-4);
    // xi / C = 2 b c cos(alpha) / c^2.
    EXPECT_NEAR(point(3), 1.0f, 1e-6);
}

TEST(Niggli, DisguisedCellsComeBackToTheirReducedForm) {
    // One reduced cell of each Niggli type: all angles acute, and all non-acute.
    const Params reduced[] = {{4, 5, 6, 80, 85, 75}, {5, 6, 7, 100, 105, 95}};
    std::mt19937 gen(20261219);
    for (const Params& known : reduced) {
        // The reference must itself be reduced, otherwise the reduction could rightly return
        // another cell and the comparisons below would mean nothing.
        Expect_Niggli_Reduced(known, 1e-9);
        const Cell_Type base = Make_Cell(known);
        for (int trial = 0; trial < 6; ++trial) {
            const Mat3 disguise = Random_Unimodular(gen);
            Cell_Type disguised;
            Transform_Cell(base, disguise, disguised);
            ASSERT_FALSE(Metrics_Error);

            Vec<float, 6> p{{disguised.Lengths(1), disguised.Lengths(2), disguised.Lengths(3),
                             disguised.Angles(1), disguised.Angles(2), disguised.Angles(3)}};
            Cell_Type out;
            Mat3 m;
            Niggli_Reduce_Cell(p, nullptr, &out, &m);
            ASSERT_FALSE(Metrics_Error) << Metrics_Error_Text;
            Expect_Parameters(out, known, 2e-3, 2e-2);
            Expect_Niggli_Reduced(Parameters_Of(out), 1e-3);
            // The parameters are overwritten in place and must agree with the cell returned beside
            // them.
            for (int k = 1; k <= 3; ++k) EXPECT_NEAR(p(k), out.Lengths(k), 1e-4);
            if (!(m == Mat3::identity())) {
                // The matrix carries the disguised cell to the reduced one.
                Cell_Type mapped;
                Transform_Cell(disguised, m, mapped);
                Expect_Parameters(mapped, known, 0.3, 0.3);
            }

            Cell_Type from_cell;
            Niggli_Cell_From_Cell(disguised, nullptr, &from_cell);
            Expect_Parameters(from_cell, known, 2e-3, 2e-2);

            Cell_Type from_vectors;
            Vec3 v[3];
            // Column j of the orthogonalisation matrix is cell vector j. The matrix counts from 1
            // and the array from 0.
            for (int j = 1; j <= 3; ++j)
                v[j - 1] = {{disguised.Cr_Orth_cel(1, j), disguised.Cr_Orth_cel(2, j),
                             disguised.Cr_Orth_cel(3, j)}};
            Niggli_Cell_From_Vectors(v[0], v[1], v[2], nullptr, &from_vectors);
            Expect_Parameters(from_vectors, known, 2e-3, 2e-2);

            // The six values go in by reference and, with no output cell given, come back as the
            // reduced parameters.
            float a = disguised.Lengths(1), b = disguised.Lengths(2), c = disguised.Lengths(3);
            float al = disguised.Angles(1), be = disguised.Angles(2), ga = disguised.Angles(3);
            Niggli_Cell_From_Parameters(a, b, c, al, be, ga);
            ASSERT_FALSE(Metrics_Error);
            Expect_Parameters(Make_Cell({a, b, c, al, be, ga}), known, 2e-3, 2e-2);
        }
    }
}

TEST(Niggli, FrontEndsReplaceTheirArgumentsOnlyAsTold) {
    const Cell_Type base = Make_Cell({4, 5, 6, 80, 85, 75});
    Cell_Type disguised;
    // With a' = a + b the first length is about 7.17 instead of 4, so a replaced argument is easy
    // to tell from an untouched one.
    Transform_Cell(base, Mat3::from_rows({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}), disguised);

    // With a cell output the parameters stay as they were.
    float a = disguised.Lengths(1), b = disguised.Lengths(2), c = disguised.Lengths(3);
    float al = disguised.Angles(1), be = disguised.Angles(2), ga = disguised.Angles(3);
    const float a0 = a;
    Cell_Type out;
    Niggli_Cell_From_Parameters(a, b, c, al, be, ga, nullptr, &out);
    EXPECT_EQ(a, a0);
    EXPECT_NEAR(out.Lengths(1), 4.0f, 1e-3);

    // Without a second cell the reduced cell replaces the input.
    Cell_Type in_place = disguised;
    Niggli_Cell_From_Cell(in_place);
    EXPECT_NEAR(in_place.Lengths(1), 4.0f, 1e-3);
    EXPECT_EQ(in_place.Cartesian_Letter, "C");
}

TEST(Niggli, BadLatticesAreRefused) {
    // The third vector is the sum of the first two, so the triple product is zero.
    Vec3 u{{1, 0, 0}}, v{{0, 1, 0}}, w{{1, 1, 0}};
    Cell_Type cell;
    Niggli_Cell_From_Vectors(u, v, w, nullptr, &cell);
    EXPECT_TRUE(Metrics_Error);
    EXPECT_EQ(Metrics_Error_Text, " The three input vectors are nor linearly independent!");
    Niggli_Cell_From_Vectors(u, v, {{0, 0, 1}}, nullptr, &cell);
    EXPECT_FALSE(Metrics_Error);
    Expect_Parameters(cell, {1, 1, 1, 90, 90, 90});

    // Each angle must be smaller than the sum of the other two. Here 125 exceeds 60 + 60 = 120,
    // while the 119 tried below just fits.
    float a = 5, b = 5, c = 5, al = 60, be = 60, ga = 125;
    Niggli_Cell_From_Parameters(a, b, c, al, be, ga);
    EXPECT_TRUE(Metrics_Error);
    EXPECT_EQ(Metrics_Error_Text, " The provided angles cannot set a unit cell!");
    EXPECT_EQ(ga, 125.0f);
    ga = 119;
    Niggli_Cell_From_Parameters(a, b, c, al, be, ga);
    EXPECT_FALSE(Metrics_Error);

    // Parameters and metrics that span no volume, given directly.
    Vec<float, 6> p{{5, 5, 5, 60, 60, 125}};
    // The core routine makes its own check with its own message, and it also leaves the refused
    // parameters unchanged.
    Niggli_Reduce_Cell(p);
    EXPECT_TRUE(Metrics_Error);
    EXPECT_EQ(Metrics_Error_Text, " Bad cell parameters");
    EXPECT_EQ(p(6), 125.0f);
    Niggli_Matrix n{};
    Niggli_Cell_NiggliMat(n);
    EXPECT_TRUE(Metrics_Error);
    Cell_Type never_set_up;
    Niggli_Cell_From_Cell(never_set_up);
    EXPECT_TRUE(Metrics_Error);
}
