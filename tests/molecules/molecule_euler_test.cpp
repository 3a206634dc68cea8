// Molecule records, their set-up, and the rotation matrix of orientation angles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "molecule_test_support.h"
#include "molecules/molecule_records.h"
#include "numerics/algebra3d.h"

namespace {

using namespace quarnel;
using namespace molecules_test;

using D3 = std::array<std::array<double, 3>, 3>;

// Row-by-column product; c has to start zeroed because the innermost loop adds into it. Working in
// double keeps the reference matrices finer than the float angles under test.
D3 Mul(const D3& a, const D3& b) {
    D3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}
// Takes degrees and acts on column vectors, so Rz(90) sends x to y.
D3 Rz(double deg) {
    const double a = deg * std::numbers::pi / 180;
    return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
}
// The minus sign sits below the diagonal here, the reverse of Rz and Rx, so that Ry(90) sends z to
// x.
D3 Ry(double deg) {
    const double a = deg * std::numbers::pi / 180;
    return {{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}};
}
D3 Rx(double deg) {
    const double a = deg * std::numbers::pi / 180;
    return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
}

// Mat3 counts from 1 and D3 from 0, hence the shift. A failure prints row and column run together:
// 23 is row 2, column 3.
void Expect_Near(const Mat3& m, const D3& r, double tol) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), r[i - 1][j - 1], tol) << i << j;
}

TEST(MoleculeRecords, SetupAndReset) {
    Molecule_Record m;
    Setup_Molecule(m, 10);
    m.Molecule_Name = "x";
    m.Coordinates_Type = "C";
    m.Euler_Matrix_Set = true;
    m.Euler_Matrix(1, 1) = 1;
    m.Atom_Label(10) = "C10";
    // Setting up a used record again must drop all earlier content, not just shrink the arrays.
    Setup_Molecule(m, 3);
    EXPECT_EQ(m.N_Atoms, 3);
    EXPECT_EQ(m.Molecule_Name, "");
    EXPECT_EQ(m.Coordinates_Type, "");
    EXPECT_FALSE(m.Euler_Matrix_Set);
    EXPECT_EQ(m.Euler_Matrix, Mat3{});
    for (const auto* a : {&m.Atom_Coordinates, &m.Coordinates_Mult}) {
        EXPECT_EQ(a->extent(1), 3);
        EXPECT_EQ(a->extent(2), 3);
    }
    EXPECT_EQ(m.Atom_Conn.extent(2), 3);
    EXPECT_EQ(m.Occ_Code.extent(), 3);
    EXPECT_EQ(m.Atom_Label(3), "");
    EXPECT_EQ(m.Biso(3), 0.0f);
    // An absent, zero or negative count all mean no atoms. The first pass starts from a record
    // still holding three, so its arrays must be released.
    for (std::optional<int> n :
         {std::optional<int>(), std::optional<int>(0), std::optional<int>(-2)}) {
        Setup_Molecule(m, n);
        EXPECT_EQ(m.N_Atoms, 0);
        EXPECT_FALSE(m.Atom_Label.allocated() || m.Atom_Conn.allocated());
    }

    Molecular_Crystal_Record c;
    // Free atoms come first, molecules second; the new molecules start without atoms.
    Reset_Molecular_Crystal(c, std::nullopt, 2);
    EXPECT_EQ(c.N_Molecules, 2);
    EXPECT_EQ(c.Molecules(2).N_Atoms, 0);
    EXPECT_EQ(c.N_Free_Atoms, 0);
    EXPECT_FALSE(c.Free_Atoms.allocated());
    // Leaving out the second count discards the two molecules from the call before.
    Reset_Molecular_Crystal(c, 3);
    EXPECT_EQ(c.N_Molecules, 0);
    EXPECT_FALSE(c.Molecules.allocated());
    EXPECT_EQ(c.Free_Atoms(3).Thermal_Type, "isotr");
    EXPECT_EQ(c.Free_Atoms(3).Wyckoff_Letter, ".");
    Reset_Molecular_Crystal(c, 0, -1);
    // A count of -1 that was kept would make this sum -1.
    EXPECT_EQ(c.N_Free_Atoms + c.N_Molecules, 0);

    Set_Molecule_Error("boom");
    Clear_Molecule_Error();
    EXPECT_FALSE(Molecule_Error);
    EXPECT_EQ(Molecule_Error_Text, "");
}

TEST(EulerMatrix, IndependentProductsAndPrintedRows) {
    const double angles[][3] = {
        {30, 40, 50}, {0, 0, 0}, {-170, 95, 12}, {90, 90, 0}, {200, -30, 300}};
    for (const auto& a : angles) {
        Mat3 m;
        Calc_Euler_Matrix("P", float(a[0]), float(a[1]), float(a[2]), m);
        Expect_Near(m, Mul(Mul(Rz(a[0]), Ry(a[1])), Rz(a[2])), 1e-6);
        Calc_Euler_Matrix("E", float(a[0]), float(a[1]), float(a[2]), m);
        // Turning the y axis by 90 degrees about z gives -x, so the shifted product equals the
        // Rx(-beta) form below. Angles 30, 40, 50 read as E match 120, 40, -40 read as P.
        Expect_Near(m, Mul(Mul(Rz(a[0] + 90), Ry(a[1])), Rz(a[2] - 90)), 1e-6);
        // The Euler reading is Rz(alpha) Rx(-beta) Rz(gamma).
        Expect_Near(m, Mul(Mul(Rz(a[0]), Rx(-a[1])), Rz(a[2])), 1e-6);
        // Proper rotation: M M^T = I, det +1.
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                double s = 0;
                for (int k = 1; k <= 3; ++k) s += double(m(i, k)) * m(j, k);
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6);
            }
        }
        // Orthogonal rows alone would also admit a reflection, whose determinant is -1.
        EXPECT_NEAR(Determinant_3x3(m), 1.0f, 1e-6f);
    }
    Mat3 m;
    Calc_Euler_Matrix("P", 30, 40, 50, m);
    // Literal values pin the signs without relying on the helpers above: element (3,1) is -sin 40
    // * cos 50 = -0.413176.
    Expect_Near(m,
                {{{0.043412, -0.829598, 0.556670},
                  {0.909616, 0.263258, 0.321394},
                  {-0.413176, 0.492404, 0.766044}}},
                1e-5);
    Calc_Euler_Matrix("E", 30, 40, 50, m);
    Expect_Near(m,
                {{{0.263258, -0.909616, -0.321394},
                  {0.829598, 0.043412, 0.556670},
                  {-0.492404, -0.413176, 0.766044}}},
                1e-5);
    // Only a capital E shifts the angles.
    Mat3 p;
    for (const char* t : {"e", "", "X"}) {
        Calc_Euler_Matrix(t, 30, 40, 50, m);
        Calc_Euler_Matrix("P", 30, 40, 50, p);
        // Exact equality, since the fallback must run the same arithmetic as P.
        EXPECT_EQ(m, p) << t;
    }
}

}  // namespace
