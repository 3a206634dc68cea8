// Moduli and components of magnetic moments with their standard deviations, against
// finite-difference propagation of the covariances through the cell metric built here.

#include "engine/reports/moment_moduli.h"

#include <cmath>
#include <string>

#include "crystal/cell_core.h"
#include "reports_test_support.h"

namespace {

using engine::Moment_Part;

// The fixture checks the engine's float results against formulas evaluated in double precision.
// Part leaves the covariance in the global engine::Parameter_Arrays.RJAC and returns only values,
// multipliers and parameter numbers, so a test calls Part before the engine function, and a later
// Part call replaces the covariances for earlier parts too. Propagated_Sigma takes the multipliers
// and C directly, which keeps the reference independent of RJAC.
class Moment_Moduli : public reports_test::Report_Test {
  protected:
    static quarnel::Cell_Type Cell(float a, float b, float c, float al, float be, float ga) {
        quarnel::Cell_Type cell;
        quarnel::Setup_Cell_Metrics(quarnel::Vec3{{a, b, c}}, quarnel::Vec3{{al, be, ga}}, cell,
                                    "A");
        return cell;
    }
    // Parameters 1-3 carry the three slots with multipliers m; C is the covariance of the
    // parameters (RJAC), symmetric.
    Moment_Part Part(const std::array<float, 3>& x, const std::array<float, 3>& m,
                     const double C[3][3]) {
        Moment_Part p;
        p.value = x;
        p.multiplier = m;
        // Slot i is tied to parameter i + 1, the index the loop below uses in RJAC; changing one
        // without the other would pair a slot with another slot's variance.
        p.number = {1, 2, 3};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) engine::Parameter_Arrays.RJAC(i + 1, j + 1) = C[i][j];
        return p;
    }
    // Propagation of the slots' covariance m_i m_j C_ij through the gradient of f.
    template <class F>
    static double Propagated_Sigma(F f, const std::array<double, 3>& x,
                                   const std::array<float, 3>& m, const double C[3][3]) {
        double g[3];
        for (int i = 0; i < 3; ++i) {
            // The step scales with the argument, 3.5e-3 for an angle of 35, but stays at 1e-4 for
            // arguments up to 1 so that the divisor cannot become zero.
            const double h = 1e-4 * std::max(1.0, std::fabs(x[i]));
            auto xp = x, xm = x;
            xp[i] += h;
            xm[i] -= h;
            // The central difference cancels the second-order term and leaves an error of order h
            // squared.
            g[i] = (f(xp) - f(xm)) / (2 * h);
        }
        // Multipliers enter with their signs: m = (1, -1, 0.5) turns C12 = 1e-4 into -1e-4 and C33
        // = 2.5e-3 into 6.25e-4. C has to be positive semidefinite, or the root below could be
        // NaN.
        double v = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) v += g[i] * g[j] * m[i] * m[j] * C[i][j];
        return std::sqrt(v);
    }
};

constexpr double Rad = 3.14159265358979323846 / 180.0;

// A monoclinic cell and a triclinic one, whose unequal alpha and gamma tell their cosines apart.
TEST_F(Moment_Moduli, ModulusAndSigmaFollowTheMetricOfMonoclinicAndTriclinicCells) {
    const double angles[2][3] = {{90, 104.5, 90}, {78, 104.5, 113}};
    for (const auto& angle : angles) {
        const double al = angle[0], be = angle[1], ga = angle[2];
        SCOPED_TRACE("alpha " + std::to_string(al) + " gamma " + std::to_string(ga));
        const auto cell = Cell(5.1f, 6.2f, 7.3f, al, be, ga);
        const double C[3][3] = {{4e-4, 1e-4, -5e-5}, {1e-4, 9e-4, 2e-4}, {-5e-5, 2e-4, 2.5e-3}};
        const std::array<float, 3> m = {1.0f, -1.0f, 0.5f};
        const std::array<float, 3> x = {1.2f, -0.7f, 2.1f};
        const Moment_Part part = Part(x, m, C);
        const std::array<float, 3> cosines = {float(std::cos(al * Rad)), float(std::cos(be * Rad)),
                                              float(std::cos(ga * Rad))};
        auto modulus = [&](const std::array<double, 3>& v) {
            const double ca = std::cos(al * Rad), cb = std::cos(be * Rad), cg = std::cos(ga * Rad);
            // The components lie along unit vectors parallel to the axes, so only the angles
            // matter and not the lengths. In the monoclinic cell just the beta term survives: 6.34
            // + 2 * 1.2 * 2.1 * cos(104.5) = 5.078, a modulus of 2.2535.
            return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + 2 * v[0] * v[1] * cg +
                             2 * v[0] * v[2] * cb + 2 * v[1] * v[2] * ca);
        };
        // Widened from the floats, so the reference starts from the same rounded inputs as the
        // engine.
        const std::array<double, 3> xd = {x[0], x[1], x[2]};
        const auto M = engine::Modulus_From_Components(part, cell, cosines, true);
        EXPECT_NEAR(M.value, modulus(xd), 1e-5);
        EXPECT_NEAR(M.sigma, Propagated_Sigma(modulus, xd, m, C), 2e-6);
        // For a nonzero moment with a small deviation the last argument makes no difference; the
        // next two tests hold the cases where it does.
        const auto MI = engine::Modulus_From_Components(part, cell, cosines, false);
        EXPECT_NEAR(MI.value, M.value, 1e-6);
        EXPECT_NEAR(MI.sigma, M.sigma, 1e-6);
    }
}

TEST_F(Moment_Moduli, TheCubicExampleAndTheLimitsOfTheDeviation) {
    const auto cell = Cell(5, 5, 5, 90, 90, 90);
    const std::array<float, 3> cos90 = {0, 0, 0};
    double C[3][3] = {{0.0004, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    Moment_Part part = Part({2, 0, 0}, {1, 1, 1}, C);
    // With number 0 in the second and third slots only parameter 1 contributes, and the deviation
    // is sqrt(0.0004) = 0.02.
    part.number = {1, 0, 0};
    auto M = engine::Modulus_From_Components(part, cell, cos90, true);
    EXPECT_NEAR(M.value, 2.0f, 1e-6);
    EXPECT_NEAR(M.sigma, 0.02f, 1e-6);

    // A deviation beyond 0.9 is listed as 0.9999 for the real part only.
    engine::Parameter_Arrays.RJAC(1, 1) = 9.0f;
    // The part is reused unchanged: the variance is read from RJAC at each call, and sqrt(9) = 3
    // exceeds the limit.
    EXPECT_FLOAT_EQ(engine::Modulus_From_Components(part, cell, cos90, true).sigma, 0.9999f);
    EXPECT_NEAR(engine::Modulus_From_Components(part, cell, cos90, false).sigma, 3.0f, 1e-5);

    // A negative variance is shown as a negative deviation, with the message for the real part.
    engine::Parameter_Arrays.RJAC(1, 1) = -0.0004f;
    M = engine::Modulus_From_Components(part, cell, cos90, true);
    EXPECT_NEAR(M.sigma, -0.02f, 1e-6);
    // The messages are read before the next call because reading also empties them; the final
    // check of this test then sees only what the call with false wrote.
    const auto lines = messages.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " =>  Something is going wrong in magnetic moment!");
    EXPECT_NEAR(engine::Modulus_From_Components(part, cell, cos90, false).sigma, -0.02f, 1e-6);
    EXPECT_TRUE(messages.lines().empty());
}

// At zero the gradient of the modulus, v / |v|, is 0/0, so Propagated_Sigma is no reference here
// and the expected deviation is formed from the metric instead.
TEST_F(Moment_Moduli, ZeroMomentsHaveDefinedDeviations) {
    const double al = 80, be = 95, ga = 110;
    const auto cell = Cell(4, 5, 6, al, be, ga);
    const double C[3][3] = {{4e-4, 1e-4, 0}, {1e-4, 9e-4, 0}, {0, 0, 1e-4}};
    const Moment_Part part = Part({0, 0, 0}, {1, 1, 1}, C);
    const std::array<float, 3> cosines = {float(std::cos(al * Rad)), float(std::cos(be * Rad)),
                                          float(std::cos(ga * Rad))};
    const auto M = engine::Modulus_From_Components(part, cell, cosines, true);
    EXPECT_EQ(M.value, 0.0f);
    // The r.m.s. length of the error vector: sum of G_ij C_ij.
    const double G[3][3] = {
        {1, cosines[2], cosines[1]}, {cosines[2], 1, cosines[0]}, {cosines[1], cosines[0], 1}};
    // The diagonal gives 1.4e-3 and the only nonzero covariance adds 2 * cos(110) * 1e-4 =
    // -6.8e-5, so the deviation is about 0.0365.
    double w = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) w += G[i][j] * C[i][j];
    EXPECT_NEAR(M.sigma, std::sqrt(w), 1e-6);
    const auto MI = engine::Modulus_From_Components(part, cell, cosines, false);
    EXPECT_EQ(MI.value, 0.0f);
    // With false the deviation of a zero moment is exactly zero, not the length of the error
    // vector.
    EXPECT_EQ(MI.sigma, 0.0f);
}

TEST_F(Moment_Moduli, SphericalComponentsAndTheirDeviations) {
    const auto cell = Cell(5.1f, 6.2f, 7.3f, 84, 104.5f, 97);
    // The slots are the modulus, phi and theta, with both angles in degrees, so the variances 4.0
    // and 2.25 mean deviations of 2 and 1.5 degrees.
    const double C[3][3] = {{2.5e-3, 1e-4, 2e-4}, {1e-4, 4.0, 0.5}, {2e-4, 0.5, 2.25}};
    const std::array<float, 3> m = {1.0f, 1.0f, -1.0f};
    const std::array<float, 3> x = {3.2f, 35.0f, 62.0f};
    const Moment_Part part = Part(x, m, C);
    // The crystal components from the cell's own frame, inverted here in double precision.
    double A[3][3], inv[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) A[i][j] = cell.Cr_Orth_cel(i + 1, j + 1);
    const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                       A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                       A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cyclic indices carry the cofactor signs, so no factor of (-1)^(i+j) is needed.
            // Rows follow j and columns follow i, which supplies the transposition of the
            // adjugate.
            const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            inv[i][j] = (A[r1][c1] * A[r2][c2] - A[r1][c2] * A[r2][c1]) / det;
        }
    auto component = [&](int i) {
        // The index is captured by value because the outer lambda's parameter is gone by the time
        // the returned function runs.
        return [&, i](const std::array<double, 3>& s) {
            // Converting inside the function keeps its arguments in degrees, so the numerical
            // gradient is per degree and matches the units of C.
            const double ph = s[1] * Rad, th = s[2] * Rad;
            const double w[3] = {s[0] * std::sin(th) * std::cos(ph),
                                 s[0] * std::sin(th) * std::sin(ph), s[0] * std::cos(th)};
            double f = 0;
            for (int j = 0; j < 3; ++j) f += inv[i][j] * w[j];
            // The inverse gives multiples of the cell vectors; the axis length turns them into
            // components along unit vectors, the form Modulus_From_Components expects.
            return f * cell.Lengths(i + 1);
        };
    };
    const auto c = engine::Components_From_Spherical(part, cell);
    const std::array<double, 3> xd = {x[0], x[1], x[2]};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c.value[i], component(i)(xd), 2e-5) << i;
        EXPECT_NEAR(c.sigma[i], Propagated_Sigma(component(i), xd, m, C), 2e-4) << i;
    }
    // The components give back the modulus through the metric.
    const auto M = engine::Modulus_From_Components(
        Moment_Part{{c.value[0], c.value[1], c.value[2]}, {0, 0, 0}, {0, 0, 0}}, cell,
        {float(std::cos(84 * Rad)), float(std::cos(104.5 * Rad)), float(std::cos(97 * Rad))}, true);
    EXPECT_NEAR(M.value, 3.2f, 2e-5);
}

TEST_F(Moment_Moduli, SphericalMomentAlongXOfACubicCell) {
    const auto cell = Cell(4, 4, 4, 90, 90, 90);
    const double C[3][3] = {{1e-4, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // With phi = 0 and theta = 90 the moment lies along x, and the variance of the modulus passes
    // to that component alone: sqrt(1e-4) = 0.01.
    const auto c = engine::Components_From_Spherical(Part({2.5f, 0, 90}, {1, 1, 1}, C), cell);
    EXPECT_NEAR(c.value[0], 2.5f, 1e-5);
    EXPECT_NEAR(c.value[1], 0.0f, 1e-5);
    EXPECT_NEAR(c.value[2], 0.0f, 1e-5);
    EXPECT_NEAR(c.sigma[0], 0.01f, 1e-6);
}

TEST_F(Moment_Moduli, ASingularCellGivesDefinedFigures) {
    quarnel::Cell_Type cell;  // no lengths, no frame
    const double C[3][3] = {{1e-4, 0, 0}, {0, 1e-4, 0}, {0, 0, 1e-4}};
    const Moment_Part part = Part({1, 2, 2}, {1, 1, 1}, C);
    const auto M = engine::Modulus_From_Components(part, cell, {0, 0, 0}, true);
    // The modulus depends on the cosines passed in, not on the cell's lengths: with right angles
    // sqrt(1 + 4 + 4) = 3.
    EXPECT_NEAR(M.value, 3.0f, 1e-6);
    EXPECT_TRUE(std::isfinite(M.sigma));
    const auto c = engine::Components_From_Spherical(part, cell);
    for (int i = 0; i < 3; ++i) {
        // Without a frame to invert, the components and their deviations are exactly zero rather
        // than NaN or infinite.
        EXPECT_EQ(c.value[i], 0.0f);
        EXPECT_EQ(c.sigma[i], 0.0f);
    }
}

}  // namespace
