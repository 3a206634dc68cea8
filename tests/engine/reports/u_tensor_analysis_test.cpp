// The eigen-analysis of an atom's displacement tensor: betas built by hand from a known U
// (a diagonal tensor, rotated by a known rotation, in a cubic and in a monoclinic cell), its
// principal values, axes and angles, and the listing against the layout written out by hand.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "crystal/cell_core.h"
#include "engine/reports/atom_blocks_report.h"
#include "reports_test_support.h"

namespace {

using namespace engine;
using Lines = std::vector<std::string>;
using D3 = std::array<std::array<double, 3>, 3>;

// Tests the eigen-analysis by a round trip: a Cartesian U with known principal values is turned
// into betas through the cell, analysed, and the listing is compared with what U implies. Cell
// must run first in each test, because the beta conversion and the expected angles both read the
// matrix stored for phase 1. The cubic cases compare fixed text, while the rotated case parses the
// rows, since the order and signs of its eigenvectors are left open.
constexpr double Pi = 3.14159265358979323846;

class U_Tensor_Analysis : public reports_test::Report_Test {
  protected:
    void Cell(float a, float b, float c, float alpha, float beta, float gamma) {
        quarnel::Setup_Cell_Metrics(quarnel::Vec3{{a, b, c}}, quarnel::Vec3{{alpha, beta, gamma}},
                                    Phase_Flags.Phase_Cell(1), "A");
    }
    // Column j of the result is cell axis j in Cartesian components, so M takes fractional
    // coordinates to Cartesian ones. The stored matrix is indexed from 1, the copy from 0.
    D3 M() const {
        D3 m{};
        const auto& cell = Phase_Flags.Phase_Cell(1);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = cell.Cr_Orth_cel(i + 1, j + 1);
        return m;
    }
    // The betas times 10^4 of a Cartesian U: beta = 2 pi^2 M^-1 U M^-T.
    std::array<float, 6> Betas_Of(const D3& U) const {
        const D3 m = M();
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        D3 inv{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Entry (i, j) of the inverse is the cofactor of (j, i) over the determinant, so
                // the rows skip j and the columns skip i. Taking the indices cyclically builds the
                // alternating sign into the minor, and no separate factor of -1 is needed.
                const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
                inv[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
            }
        // In the cubic cell of edge 5, U11 = 0.01 gives 2 pi^2 * 0.01 / 25 * 10^4 = 78.96.
        D3 b{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        b[i][j] += 2.0 * Pi * Pi * inv[i][k] * U[k][l] * inv[j][l] * 1.0e4;
        // The order is 11, 22, 33, 12, 13, 23; the symmetric other half is dropped.
        return {static_cast<float>(b[0][0]), static_cast<float>(b[1][1]),
                static_cast<float>(b[2][2]), static_cast<float>(b[0][1]),
                static_cast<float>(b[0][2]), static_cast<float>(b[1][2])};
    }
    static std::string f(const char* fmt, double x) {
        char buf[32];
        std::snprintf(buf, sizeof buf, fmt, x);
        return buf;
    }
};

TEST_F(U_Tensor_Analysis, PrincipalAxesAlongTheCubicAxes) {
    Cell(5, 5, 5, 90, 90, 90);
    const D3 U{{{0.01, 0, 0}, {0, 0.02, 0}, {0, 0, 0.04}}};
    Analyse_U_Tensor(1, Betas_Of(U));
    // Uequiv is a third of the trace, 0.07 / 3 = 0.0233, and Bequiv is 8 pi^2 times that, 1.8423.
    // Each r.m.s. value is the root of its eigenvalue, such as sqrt(0.02) = 0.14142. The last line
    // holds one space, unlike the empty lines before it.
    EXPECT_EQ(listing.lines(),
              (Lines{"", "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)",
                     "        0.01000          ----    1.00000    0.00000    0.00000",
                     "        0.02000          ----    0.00000    1.00000    0.00000",
                     "        0.04000          ----    0.00000    0.00000    1.00000", "",
                     "    Isotropic temperature factor Uequiv(A**2):   0.0233",
                     "    Isotropic temperature factor Bequiv(A**2):   1.8423", "",
                     "     R.M.S. in ANGSTROMS ------       Angles with A, B, C",
                     "        0.10000          ----      0.000     90.000     90.000",
                     "        0.14142          ----     90.000      0.000     90.000",
                     "        0.20000          ----     90.000     90.000      0.000", " "}));
}

// An isotropic tensor: every axis is principal, so only the values are fixed.
TEST_F(U_Tensor_Analysis, IsotropicTensorInACubicCell) {
    Cell(5, 5, 5, 90, 90, 90);
    const D3 U{{{0.01, 0, 0}, {0, 0.01, 0}, {0, 0, 0.01}}};
    Analyse_U_Tensor(1, Betas_Of(U));
    const Lines lines = listing.lines();
    ASSERT_EQ(lines.size(), 14u);
    for (int row = 0; row < 3; ++row) {
        // The first 29 characters end with the dashes, which leaves out the eigenvector and angle
        // columns that a threefold equal value does not determine.
        EXPECT_EQ(lines[2 + row].substr(0, 29), "        0.01000          ----");
        EXPECT_EQ(lines[10 + row].substr(0, 29), "        0.10000          ----");
    }
    EXPECT_EQ(lines[6], "    Isotropic temperature factor Uequiv(A**2):   0.0100");
    EXPECT_EQ(lines[7], "    Isotropic temperature factor Bequiv(A**2):   0.7896");
}

// A rotation by 30 degrees about z, then by 50 degrees about x, of diag(0.01, 0.02, 0.04) in a
// monoclinic cell: the principal values come back with the rotated axes as eigenvectors, and
// the angles with the cell axes are those of the axes of R through the cell's frame.
TEST_F(U_Tensor_Analysis, RotatedTensorInAMonoclinicCell) {
    Cell(5, 6, 7, 90, 100, 90);
    const double cz = std::cos(30 * Pi / 180), sz = std::sin(30 * Pi / 180);
    const double cx = std::cos(50 * Pi / 180), sx = std::sin(50 * Pi / 180);
    const D3 Rz{{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
    const D3 Rx{{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
    D3 R{};
    // R = Rx Rz, so the rotation about z acts first. Column k of R is then the principal axis that
    // belongs to d[k].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) R[i][j] += Rx[i][k] * Rz[k][j];
    const double d[3] = {0.01, 0.02, 0.04};
    D3 U{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) U[i][j] += R[i][k] * d[k] * R[j][k];
    Analyse_U_Tensor(1, Betas_Of(U));
    const Lines lines = listing.lines();
    ASSERT_EQ(lines.size(), 14u);
    const D3 m = M();
    std::array<bool, 3> seen{};
    for (int row = 0; row < 3; ++row) {
        // Cutting out columns 15 to 28 removes the dashes, which would otherwise stop the
        // extraction of numbers after the first one.
        std::istringstream eigen(lines[2 + row].substr(0, 15) + lines[2 + row].substr(29));
        double value = 0, e[3];
        eigen >> value >> e[0] >> e[1] >> e[2];
        // The row is matched to a principal value by its printed number, as rows may come in any
        // order. The tolerance of 2e-5 covers the rounding to five decimals and is far below the
        // smallest gap, 0.01. Without a match k is 3, and the assertion below ends the test before
        // k is used as an index.
        const int k = static_cast<int>(
            std::find_if(d, d + 3, [&](double x) { return std::fabs(x - value) < 2.0e-5; }) - d);
        ASSERT_LT(k, 3) << lines[2 + row];
        seen[k] = true;
        // The eigenvector is column k of R, up to its sign.
        const double sign = e[0] * R[0][k] + e[1] * R[1][k] + e[2] * R[2][k] > 0 ? 1.0 : -1.0;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], sign * R[i][k], 2.0e-5) << lines[2 + row];
        // Its angles with a, b, c, and its r.m.s. displacement.
        std::istringstream rms(lines[10 + row].substr(0, 15) + lines[10 + row].substr(29));
        double r = 0, angle[3];
        rms >> r >> angle[0] >> angle[1] >> angle[2];
        EXPECT_EQ(lines[10 + row].substr(0, 15), f("     %10.5f", std::sqrt(d[k])));
        for (int j = 0; j < 3; ++j) {
            // Column j of M is not a unit vector, so its length has to be divided out to get a
            // cosine.
            const double length =
                std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
            double c = 0;
            // The sign found for the printed eigenvector is applied here too; with the opposite
            // sign each angle would come out as 180 degrees minus itself.
            for (int i = 0; i < 3; ++i) c += sign * R[i][k] * m[i][j] / length;
            EXPECT_NEAR(angle[j], std::acos(c) * 180 / Pi, 2.0e-3) << lines[10 + row];
        }
    }
    // Two rows matching the same principal value would leave another one unseen, which the checks
    // within the loop cannot notice.
    EXPECT_EQ(seen, (std::array<bool, 3>{true, true, true}));
    // Rotation keeps the trace, so the expected value is still (0.01 + 0.02 + 0.04) / 3, whatever
    // the axes or the cell.
    EXPECT_EQ(lines[6], "    Isotropic temperature factor Uequiv(A**2): " + f("%8.4f", 0.07 / 3));
    EXPECT_EQ(lines[7], "    Isotropic temperature factor Bequiv(A**2): " +
                            f("%8.4f", 8 * Pi * Pi * 0.07 / 3));
}

TEST_F(U_Tensor_Analysis, NonPositiveDefiniteTensorGetsOneWarningPerNegativeValue) {
    Cell(5, 5, 5, 90, 90, 90);
    const D3 U{{{0.01, 0, 0}, {0, -0.005, 0}, {0, 0, 0.02}}};
    Analyse_U_Tensor(1, Betas_Of(U));
    // The negative value keeps its place in the second row and still counts in the trace: (0.01 -
    // 0.005 + 0.02) / 3 = 0.0083. The listing ends after Bequiv, without the r.m.s. block even for
    // the two positive values.
    EXPECT_EQ(listing.lines(),
              (Lines{"", "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)",
                     "        0.01000          ----    1.00000    0.00000    0.00000",
                     "       -0.00500          ----    0.00000    1.00000    0.00000",
                     "        0.02000          ----    0.00000    0.00000    1.00000", "",
                     "   -> Matrix U non-positive definite! ", "",
                     "    Isotropic temperature factor Uequiv(A**2):   0.0083",
                     "    Isotropic temperature factor Bequiv(A**2):   0.6580", ""}));
}

}  // namespace
