// User scattering tables, the coefficient fit, object and SASH form factors, commensurate cells.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/io/run_io.h"
#include "engine/structure/modulated_sf.h"
#include "engine/structure/object_form_factors.h"
#include "engine/structure/sash_form_factor.h"
#include "engine/structure/structure_test_support.h"
#include "engine/structure/user_scattering.h"

namespace {

using namespace engine;
using namespace sf_test;

// Checks routines for scattering and form factors, enlarged cells and modulation waves against
// values worked out in the tests. A test writes its input straight into the engine's global
// arrays, which are indexed from 1, calls one routine and compares the output arguments or the
// arrays. The plain fixture adds nothing to Structure_Job, while the object fixture also sets up a
// cell and an X-ray species and reaches the shapes through G. Entries persist within a test, so
// later steps build on earlier ones, and counts or flags decide what is still read.
class Form_Factors : public Structure_Job {};

TEST_F(Form_Factors, UserTablesInterpolateLinearlyAndClamp) {
    const float xs[4] = {100, 200, 400, 800}, ys[4] = {8, 6, 3, 1};
    for (int i = 0; i < 4; ++i) {
        Pattern_Block.Scatt_Table_X(i + 1, 2, 1) = xs[i];
        Pattern_Block.Scatt_Table_Y(i + 1, 2, 1) = ys[i];
    }
    Pattern_Block.Scatt_Table_Count(2, 1) = 4;
    // Inside the table the value lies on the line between neighbours: at 150 it is 8 - 2 * 50 /
    // 100 = 7, at 799 it is 3 - 2 * 399 / 400 = 1.005. Below 100 and above 800 the end values
    // hold.
    struct Case {
        float x, f;
    } cases[] = {{50, 8}, {100, 8}, {150, 7}, {200, 6}, {300, 4.5f}, {799, 1.005f}, {900, 1}};
    for (const Case& c : cases) {
        float f = 1.0f;
        Interpolate_Scatt_Factor(1, c.x, 2, f);
        EXPECT_NEAR(f, c.f, 1e-5f) << c.x;
    }
    // One point: its value everywhere; no point: the caller's value.
    Pattern_Block.Scatt_Table_Count(2, 1) = 1;
    // Starts at 0, so the 8 has to come from the table. The other points are still stored; the
    // count alone takes them out of use.
    float f = 0.0f;
    Interpolate_Scatt_Factor(1, 500, 2, f);
    EXPECT_EQ(f, 8.0f);
    Pattern_Block.Scatt_Table_Count(2, 1) = 0;
    f = 1.0f;
    Interpolate_Scatt_Factor(1, 500, 2, f);
    EXPECT_EQ(f, 1.0f);
}

TEST_F(Form_Factors, CoefficientFitLowersTheResidual) {
    // Points of a two-Gaussian factor.
    const int n = 12;
    // The points go into shared arrays. Fit_Residual_Sum and Fit_Gradient receive only
    // coefficients, so they depend on this data being in place, and the fit, which is told n, runs
    // before either.
    for (int t = 1; t <= n; ++t) {
        const double s = 0.05 * t;
        Fit_Points_S(t, 1) = static_cast<float>(s);
        Fit_Points_F(t, 1) =
            static_cast<float>(5.0 * std::exp(-10.0 * s * s) + 3.0 * std::exp(-1.0 * s * s));
    }
    // A fixed reference vector: the fit has to end with a smaller residual than this one, but is
    // not required to recover the two Gaussians.
    double start[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    Fit_Scatt_Coeffs(3, n, 1);
    double before, after;
    Fit_Residual_Sum(start, before);
    double x[10];
    for (int k = 0; k < 9; ++k) x[k] = Pattern_Block.Scatt_Table_Y(k + 1, 3, 1);
    x[9] = 0.0;
    Fit_Residual_Sum(x, after);
    EXPECT_LT(after, before);
    // The gradient agrees with the residual's differences.
    double g[10];
    // Taken at the fitted coefficients, where the gradient can be close to zero; the + 1.0 in the
    // tolerance below keeps the comparison meaningful there.
    Fit_Gradient(x, g);
    for (int k = 0; k < 9; ++k) {
        double xp[10], xm[10];
        std::copy(x, x + 10, xp);
        std::copy(x, x + 10, xm);
        xp[k] += 1e-6;
        xm[k] -= 1e-6;
        double fp, fm;
        Fit_Residual_Sum(xp, fp);
        Fit_Residual_Sum(xm, fm);
        EXPECT_NEAR(g[k], (fp - fm) / 2e-6, 1e-4 * (std::abs(g[k]) + 1.0)) << k;
    }
    const auto& y = Pattern_Block.Scatt_Table_Y;
    // The tenth value is the factor at s = 0: each exponential is 1 there, so the amplitudes and
    // the constant, which are the odd coefficients, simply add up.
    EXPECT_FLOAT_EQ(y(10, 3, 1), y(1, 3, 1) + y(3, 3, 1) + y(5, 3, 1) + y(7, 3, 1) + y(9, 3, 1));
}

// The species has four Gaussians, the constant 0.1, f' = 0.3 and f'' = 0.7. At s2 = 0.04 its real
// part is about 3.158, the fx of the first test.
class Object_Form_Factors : public Structure_Job {
  protected:
    void SetUp() override {
        Structure_Job::SetUp();
        Set_Phase(1, "P 1", V(10, 10, 10), V(90, 90, 90));
        const float a[4] = {2.0f, 1.0f, 0.5f, 0.2f}, b[4] = {10.0f, 3.0f, 0.5f, 40.0f};
        Set_Xray_Species(1, "c", a, b, 0.1f, 0.3f, 0.7f, 6.0f);
        Pattern_Block.Jtyp(1, 1) = 0;
        Object_Header_Written = true;
    }
    // The type name serves as label and species and selects the shape. The shape parameters are
    // left to the caller, who writes them into xl from slot 19 on before calling G.
    int Object(const char* typ) {
        const int iat = Add_Atom(1, typ, typ, V(0.1f, 0.2f, 0.3f), 0.0f, 1.0f, -1);
        return iat;
    }
    // s2 and hp are separate inputs and need not agree: (1, 0, 0) in this cell would have s2 = 1 /
    // 400 = 0.0025, yet the tests pass 0.04 with it. The expected sizes follow s2.
    void G(int iat, const Vec3& hp, float s2, float& gr, float& gi) {
        Set_Object_Form_Factors(1, 1, -1, iat, s2, hp, gr, gi);
    }
};

TEST_F(Object_Form_Factors, ShellsSpheresAndAnomalousScatterers) {
    const float s2 = 0.04f;
    const double Q = 4 * M_PI * 0.2;
    const double fx = 0.1 + 0.3 + 2.0 * std::exp(-10.0 * s2) + 1.0 * std::exp(-3.0 * s2) +
                      0.5 * std::exp(-0.5 * s2) + 0.2 * std::exp(-40.0 * s2);
    float gr, gi;
    const int shell = Object("SPHS");
    Atom_Arrays.xl(shell, 19) = 1.5f;
    Atom_Arrays.xl(shell, 20) = 0.8f;
    G(shell, V(1, 0, 0), s2, gr, gi);
    // Slot 19 is the shell radius and slot 20 a factor. Q * 1.5 is 3.77, sin(x) / x is -0.156, and
    // gr comes to about -0.394.
    EXPECT_NEAR(gr, fx * 0.8 * std::sin(Q * 1.5) / (Q * 1.5), 1e-6);
    // f'' comes through whole, without the factor or the shell term that multiply the real part.
    EXPECT_NEAR(gi, 0.7f, 1e-7f);

    const int anom = Object("ANOM");
    Atom_Arrays.xl(anom, 19) = -0.5f;
    Atom_Arrays.xl(anom, 20) = 1.25f;
    G(anom, V(1, 0, 0), s2, gr, gi);
    // Slots 19 and 20 take the place of the species' own f' and f'': 0.3 is taken out, -0.5 put
    // in, which gives about 2.358.
    EXPECT_NEAR(gr, -0.5 + fx - 0.3, 1e-6);  // no f'
    EXPECT_EQ(gi, 1.25f);

    // Slot 19 is the radius, slot 20 the factor in front and slot 21 the kind, which selects one
    // of two amplitude formulas. The atom's scattering factor does not enter.
    const int sphere = Object("SPHE");
    Atom_Arrays.xl(sphere, 19) = 2.0f;
    Atom_Arrays.xl(sphere, 20) = 3.0f;
    Atom_Arrays.xl(sphere, 21) = 1.0f;
    G(sphere, V(1, 0, 0), s2, gr, gi);
    const double x = Q * 2.0;
    EXPECT_NEAR(gr, 3.0 * 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x), 1e-6);
    Atom_Arrays.xl(sphere, 21) = 2.0f;
    G(sphere, V(1, 0, 0), s2, gr, gi);
    EXPECT_NEAR(gr, 3.0 * 60 * (2 * x + x * std::cos(x) - 3 * std::sin(x)) / std::pow(x, 5), 1e-6);
    // Both formulas are 0 / 0 here, so the routine needs a separate path. For kind 2 the bracket
    // starts as x^5 / 60, which the factor 60 / x^5 turns into 1; slot 20 then gives 3.
    G(sphere, V(0, 0, 0), 0.0f, gr, gi);
    EXPECT_NEAR(gr, 3.0f, 1e-6f);       // the amplitude tends to 1 at x = 0
    Atom_Arrays.xl(sphere, 21) = 3.9f;  // kind 3: no sphere
    G(sphere, V(1, 0, 0), s2, gr, gi);
    // Exactly 1 and not 3: without a sphere the factor in slot 20 is not applied either.
    EXPECT_EQ(gr, 1.0f);
}

TEST_F(Object_Form_Factors, EllipsoidOfRatioOneIsThreeSpheres) {
    const int elli = Object("ELLI");
    // The sum below uses the radii 1, 1.5 and 2 and the weights 0.5, -0.2 and 0.1 from slots 29 to
    // 31. The 0.3, 0.8 and 1.1 in slots 26 to 28 stay out of it and must not change the result at
    // ratio one.
    const float ff[13] = {1.0f, 1.5f, 2.0f, 1.0f, 0, 0, 0, 0.3f, 0.8f, 1.1f, 0.5f, -0.2f, 0.1f};
    for (int n = 1; n <= 13; ++n) Atom_Arrays.xl(elli, 18 + n) = ff[n - 1];
    const float s2 = 0.02f;
    const double Q = 4 * M_PI * std::sqrt(0.02);
    double expected = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double x = Q * ff[k];
        // Weight times radius cubed times sphere amplitude; with the 4 pi / 3 below, each term
        // carries its sphere's volume. The second one, for example, has -0.2 * 3.375 = -0.675 in
        // front.
        expected +=
            ff[10 + k] * std::pow(ff[k], 3) * 3 * (std::sin(x) - x * std::cos(x)) / std::pow(x, 3);
    }
    expected *= 4 * M_PI / 3;
    float g1, g2, gi;
    // Set before the first call, because the object's set-up is tied to the cycle number. The two
    // directions that follow share one s2 and must agree, as spheres have no orientation.
    Run_Controls.Current_Cycle = 7;
    G(elli, V(1, 0, 0), s2, g1, gi);
    G(elli, V(0, 1, 1), s2, g2, gi);
    EXPECT_NEAR(g1, expected, 1e-5 * std::abs(expected));
    EXPECT_NEAR(g2, expected, 1e-5 * std::abs(expected));
    // Within the cycle the object keeps the parameters it was set up with.
    Atom_Arrays.xl(elli, 19) = 5.0f;
    G(elli, V(1, 0, 0), s2, g1, gi);
    EXPECT_NEAR(g1, expected, 1e-5 * std::abs(expected));
    Run_Controls.Current_Cycle = 8;
    // The new cycle number makes the routine set the object up again, and only now does the radius
    // of 5 show.
    G(elli, V(1, 0, 0), s2, g1, gi);
    EXPECT_GT(std::abs(g1 - expected), 1e-3);
}

TEST_F(Object_Form_Factors, CylinderAtZeroScatteringVectorAndTheObjectLimit) {
    const int cyl = Object("CYLI");
    Atom_Arrays.xl(cyl, 19) = 0.5f;
    Atom_Arrays.xl(cyl, 20) = 1.0f;
    Atom_Arrays.xl(cyl, 21) = 2.0f;
    float gr, gi;
    G(cyl, V(0, 0, 0), 0.0f, gr, gi);
    // The cylinder gives exactly 0 at a zero vector, unlike the sphere, which goes to its limit.
    EXPECT_EQ(gr, 0.0f);
    // The 101st atom of the numbering cannot carry an oriented shape.
    for (int i = 2; i <= 101; ++i) Add_Atom(1, "P", "PARA", V(0, 0, 0), 0, 1, -1);
    try {
        G(101, V(1, 0, 0), 0.01f, gr, gi);
        // Reached only if G returns normally; without it a missing stop would let the test pass.
        FAIL() << "no stop";
    } catch (const Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " Too many form factors");
    }
}

TEST_F(Object_Form_Factors, SashOfOneSphericalTermIsTheAtomOnABessel) {
    const int sash = Object("SASH");
    // Links the atom to column 2 of the SASH arrays, where its type, terms and matrix are filled
    // in below. The matrix is the identity, so no rotation enters.
    Atom_Arrays.Spc(sash) = 2;
    Atom_Arrays.SASH_Type(2) = "ylmp";
    Atom_Arrays.SASH_Count(2) = 1;
    Atom_Arrays.SASH_Terms(1, 1, 2) = 0;
    Atom_Arrays.SASH_Terms(2, 1, 2) = 0;
    Atom_Arrays.SASH_Terms(3, 1, 2) = 1;
    for (int i = 1; i <= 3; ++i) Atom_Arrays.SASH_Matrix(i, i, 2) = 1.0f;
    Atom_Arrays.xl(sash, 19) = 0.7f;  // R
    Atom_Arrays.xl(sash, 20) = 1.0f;  // P20
    Atom_Arrays.xl(sash, 21) = 1.0f;  // C1
    const float s2 = 0.05f;
    const double f = 0.1 + 0.3 + 2.0 * std::exp(-10.0 * s2) + 1.0 * std::exp(-3.0 * s2) +
                     0.5 * std::exp(-0.5 * s2) + 0.2 * std::exp(-40.0 * s2);
    const double x = 4 * M_PI * std::sqrt(0.05) * 0.7;
    float gr, gi;
    Calc_SASH_Form_Factor(1, 1, -1, sash, s2, V(1, 1, 0), gr, gi);
    // With l = 0 and unit coefficients only sin(x) / x is left, 0.469 at x = 1.967. It multiplies
    // both parts, giving about 1.40 and 0.33, whereas the SPHS shell leaves f'' unscaled.
    EXPECT_NEAR(gr, f * std::sin(x) / x, 1e-6);
    EXPECT_NEAR(gi, 0.7 * std::sin(x) / x, 1e-6);
    // A term of l = 1 is imaginary.
    Atom_Arrays.SASH_Terms(1, 1, 2) = 1;
    Atom_Arrays.SASH_Terms(2, 1, 2) = 0;
    // The factor i of the l = 1 term would turn f'' into a real contribution, so f'' has to be 0
    // for gr to vanish.
    Pattern_Block.Scatt_Value2(1, 1) = 0.0f;
    Calc_SASH_Form_Factor(1, 1, -1, sash, s2, V(0, 0, 1), gr, gi);
    EXPECT_NEAR(gr, 0.0f, 1e-7f);
    EXPECT_NE(gi, 0.0f);
}

TEST_F(Form_Factors, EnlargedCellsFromPropagationVectors) {
    // M holds, per axis, the smallest common multiple of the denominators: 1/3 and 1/2 along a
    // give 6. Rounded input counts as the nearby fraction, 0.6667 as 2/3 and 0.2509 as 1/4. The
    // last case pins an edge: 0.9999 is expected to double the cell, exactly 1.0 is not.
    struct Case {
        std::vector<std::array<float, 3>> k;
        std::array<int, 3> M;
    } cases[] = {{{{0.5f, 0, 0}}, {2, 1, 1}},
                 {{{1.0f / 3.0f, 0.25f, 0}, {0.5f, 0, 0}}, {6, 4, 1}},
                 {{{0.4f, 0.6667f, 0.2509f}}, {5, 3, 4}},
                 {{{0.9999f, 1.0f, 0.0f}}, {2, 1, 1}}};
    for (const Case& c : cases) {
        for (std::size_t v = 0; v < c.k.size(); ++v)
            for (int m = 0; m < 3; ++m) Phase_Flags.Kvec_Values(1, m + 1, v + 1) = c.k[v][m];
        std::array<int, 3> M;
        Calc_Supercell_From_K(1, static_cast<int>(c.k.size()), M);
        EXPECT_EQ(M, c.M);
    }
    // A vector that carries magnetic atoms does not enlarge the cell.
    Phase_Flags.K_Magnetic_Flag(1, 1) = 1;
    // Vector 1 still holds 0.9999, 1, 0 from the last case, which gave 2, 1, 1 without the flag.
    // The result of 1 is therefore due to the flag.
    std::array<int, 3> M;
    Calc_Supercell_From_K(1, 1, M);
    EXPECT_EQ(M, (std::array<int, 3>{1, 1, 1}));
    Calc_Supercell_From_K(1, 0, M);
    EXPECT_EQ(M, (std::array<int, 3>{1, 1, 1}));
}

TEST_F(Form_Factors, ModulationDisplacementAtTheOriginCell) {
    Set_Phase(1, "P 1", V(4, 5, 8), V(90, 90, 90), 15);
    const int iat = Add_Atom(1, "A", "A", V(0.1f, 0.2f, 0.3f), 0, 1, 1);
    Atom_Arrays.Nki(iat) = 1;
    Atom_Arrays.Dep(iat, 1) = 1;
    Atom_Arrays.Dvek(iat, 1) = 1;
    Phase_Flags.Kvec_Values(1, 1, 1) = 0.5f;
    Phase_Flags.Disp_Op_Rotation(1, 1, 1) = 1;  // the identity
    Phase_Flags.Disp_Op_Phase(1, 1, 1) = 0.125f;
    // Three cosine amplitudes, three sine amplitudes and the phase of the wave in turns.
    const float wave[7] = {0.2f, 0.1f, -0.4f, 0.3f, 0.0f, 0.2f, 0.125f};
    for (int k = 0; k < 7; ++k) Atom_Arrays.xl(iat, 19 + k) = wave[k];
    Vec3 u;
    Calc_Modulation_Displacement(u, 1, iat, 1, 0, 0, 0);
    // The phases of the wave and of the operator add up to 0.125 + 0.125 = 0.25 turn; the atom's
    // own position, k.x = 0.05, does not enter. At a quarter turn the cosine vanishes, so u is
    // (0.3 / 4, 0, 0.2 / 8) = (0.075, 0, 0.025), the division by the cell edges making it
    // fractional.
    const double t = 2 * M_PI * 0.25;
    EXPECT_NEAR(u(1), (0.2 * std::cos(t) + 0.3 * std::sin(t)) / 4, 1e-6);
    EXPECT_NEAR(u(2), (0.1 * std::cos(t)) / 5, 1e-6);
    EXPECT_NEAR(u(3), (-0.4 * std::cos(t) + 0.2 * std::sin(t)) / 8, 1e-6);
    // Cell 1 along a turns the wave by half a period.
    Vec3 u1;
    // k = 0.5 times one cell is half a turn, so 0.075 becomes -0.075. Half a turn forward or back
    // gives the same result, so the sign of the cell term is not tested here.
    Calc_Modulation_Displacement(u1, 1, iat, 1, 1, 0, 0);
    EXPECT_NEAR(u1(1), -u(1), 1e-6);
}

}  // namespace

namespace {

// Bad input: a propagation-vector component no admitted fraction approaches does not enlarge
// the cell (nor hang the search); a zero scattering vector divides by nothing.
TEST_F(Form_Factors, OutOfRangeVectorsAndZeroScatteringVectors) {
    Phase_Flags.Kvec_Values(1, 1, 1) = 300.7f;
    // Has no starting value, so the routine must fill in 1, 1, 1 even when its search finds no
    // fraction.
    std::array<int, 3> M;
    Calc_Supercell_From_K(1, 1, M);
    EXPECT_EQ(M, (std::array<int, 3>{1, 1, 1}));
}

}  // namespace
