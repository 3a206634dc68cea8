// Radial integrals, the density expansions of the orbital models, the models themselves and the
// spin-density dispatch: against independent quadratures and closed forms.

#include "engine/structure/density_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "engine/io/run_io.h"
#include "engine/structure/radial_integrals.h"
#include "engine/structure/structure_test_support.h"

namespace {

using namespace engine;
using namespace sf_test;

// Bohr radius in angstroms, so radii are in angstroms and K in inverse angstroms. The 1e-6
// comparisons below depend on the engine scaling its hydrogen-like functions by practically the
// same value.
constexpr double a0 = 0.52917725;

// Composite Simpson over [0, rmax].
double Simpson(const std::function<double(double)>& f, double rmax, int n = 4000) {
    // n must be even, because the 1, 4, 2, ..., 4, 1 weights pair up the intervals. The integrand
    // must also be finite at both ends, since f(0) is evaluated.
    const double h = rmax / n;
    double s = f(0.0) + f(rmax);
    for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * f(i * h);
    return s * h / 3.0;
}

// Generalised Laguerre polynomial by upward recurrence in the degree. For k = 1 the loop does not
// run and 1 + alpha - x is returned. For k = 2, alpha = 0, x = 1 it gives ((3 - 1) * 0 - 1 * 1) /
// 2 = -0.5.
double Laguerre(int k, int alpha, double x) {
    double l0 = 1.0, l1 = 1.0 + alpha - x;
    if (k == 0) return l0;
    for (int i = 1; i < k; ++i) {
        const double l2 = ((2 * i + 1 + alpha - x) * l1 - (i + alpha) * l0) / (i + 1);
        l0 = l1;
        l1 = l2;
    }
    return l1;
}

// <j_L>(K) of a radial function given unnormalised, by quadrature.
double Radial_Integral(const std::function<double(double)>& R, int L, double K, double rmax) {
    // Dividing by the norm from the same quadrature cancels any constant factor in R, so callers
    // may leave out normalisation. rmax has to reach well into the exponential tail, or both
    // integrals are cut short.
    const double norm = Simpson([&](double r) { return R(r) * R(r) * r * r; }, rmax);
    return Simpson([&](double r) { return R(r) * R(r) * std::sph_bessel(L, K * r) * r * r; },
                   rmax) /
           norm;
}

// Unnormalised hydrogen-like radial function; it needs n > l so that the Laguerre degree n - l - 1
// is not negative. The lambda captures by value because it outlives this call. At r = 0 with l =
// 0, std::pow(0, 0) is 1, so s functions stay finite there.
std::function<double(double)> Hydrogen(int n, int l, double Z) {
    return [=](double r) {
        const double rho = 2.0 * Z * r / (n * a0);
        return std::pow(rho, l) * std::exp(-rho / 2.0) * Laguerre(n - l - 1, 2 * l + 1, rho);
    };
}

TEST(Radial_Integrals, HydrogenLikeDensitiesEqualTheirQuadrature) {
    struct Case {
        int n, l;
        float Z;
    } cases[] = {{1, 0, 1.0f}, {2, 0, 2.5f}, {2, 1, 3.1f}, {3, 2, 6.0f}, {4, 3, 9.0f}};
    for (const Case& c : cases) {
        for (float K : {0.0f, 2.5f, 8.0f}) {
            float jl[4], djl[4];
            // The third argument is the highest Bessel order, here 2l. Entry P of the result
            // belongs to order 2P, so l = 3 fills all four entries with orders 0, 2, 4 and 6.
            Hydrogen_Radial_Integrals(c.n, c.l, 2 * c.l, c.Z, K, jl, djl);
            for (int P = 0; P <= c.l; ++P) {
                // The cutoff 60 n a0 / Z corresponds to rho = 120 whatever n and Z are, where the
                // function carries a factor exp(-60).
                const double q =
                    Radial_Integral(Hydrogen(c.n, c.l, c.Z), 2 * P, K, 60.0 * c.n * a0 / c.Z);
                EXPECT_NEAR(jl[P], q, 1e-6) << c.n << c.l << " K " << K << " L " << 2 * P;
            }
            // The derivative by Zeff against the values at Zeff +- dZ.
            float up[4], dn[4], d[4];
            // Central difference over a total width of 2e-2. The values are floats, so their
            // rounding is magnified 50 times by the division, hence the absolute part of the
            // tolerance. The array d only takes the derivatives that are not needed here.
            Hydrogen_Radial_Integrals(c.n, c.l, 2 * c.l, c.Z + 1e-2f, K, up, d);
            Hydrogen_Radial_Integrals(c.n, c.l, 2 * c.l, c.Z - 1e-2f, K, dn, d);
            for (int P = 0; P <= c.l; ++P)
                EXPECT_NEAR(djl[P], (up[P] - dn[P]) / 2e-2, 2e-3 * std::abs(djl[P]) + 2e-4);
        }
    }
    // 1s: <j0> = (1 + (K/e)^2)^-2 with e = 2 Z / a0; K = 0 gives 1.
    for (float K : {0.0f, 0.7f, 3.0f}) {
        float jl[1], djl[1];
        Hydrogen_Radial_Integrals(1, 0, 0, 1.4f, K, jl, djl);
        // With Z = 1.4, e is about 5.291; K = 3 then gives (1 + 0.3215)^-2, about 0.573.
        const double e = 2.0 * 1.4 / a0;
        EXPECT_NEAR(jl[0], std::pow(1.0 + (K / e) * (K / e), -2.0), 1e-6);
    }
}

TEST(Radial_Integrals, SlaterDensitiesAndTheSpCrossTerm) {
    for (int n : {1, 2, 3}) {
        for (float K : {0.0f, 2.0f, 5.0f}) {
            const float zeta = 3.0f;
            float jl[3], djl[3];
            Slater_Radial_Integrals(n, 4, zeta, K, jl, djl);
            // Here n is the power of r itself, not a principal number from which 1 is subtracted:
            // n = 1 means r exp(-zeta r), so the integrand carries r^(2n+2).
            const auto R = [&](double r) { return std::pow(r, n) * std::exp(-zeta * r); };
            for (int P = 0; P <= 2; ++P) {
                // Only n = 1 with P = 2 is skipped, as 4 > 3; for n = 2 the limit is 5 and order 4
                // is still compared.
                if (2 * P > 2 * n + 1) continue;  // beyond the integral's closed forms
                EXPECT_NEAR(jl[P], Radial_Integral(R, 2 * P, K, 30.0 / zeta), 1e-6)
                    << n << " " << K;
            }
        }
    }
    // <j1> of R_ns R_np, the two functions normalised each, by quadrature.
    for (int n : {2, 3}) {
        const float zs = 3.5f, zp = 4.2f, K = 3.0f;
        float j1, dj1[2];
        Hydrogen_SP_Cross_Integral(n, zs, zp, K, j1, dj1);
        const auto Rs = [&](double r) {
            const double rho = 2.0 * zs * r / (n * a0);
            return std::exp(-rho / 2.0) * Laguerre(n - 1, 1, rho);
        };
        // The leading rho is the r^l factor for l = 1, and the upper Laguerre index is 2l + 1 = 3,
        // against 1 for the s function.
        const auto Rp = [&](double r) {
            const double rho = 2.0 * zp * r / (n * a0);
            return rho * std::exp(-rho / 2.0) * Laguerre(n - 2, 3, rho);
        };
        // The range is set by zs, the smaller exponent and so the slower decay; the p function has
        // died out even earlier.
        const double rmax = 80.0 * n * a0 / zs;
        // The two functions have different norms, so the cross integral is divided by the square
        // root of their product rather than by a single norm.
        const double ns = Simpson([&](double r) { return Rs(r) * Rs(r) * r * r; }, rmax);
        const double np = Simpson([&](double r) { return Rp(r) * Rp(r) * r * r; }, rmax);
        const double q =
            Simpson([&](double r) { return Rs(r) * Rp(r) * std::sph_bessel(1, K * r) * r * r; },
                    rmax) /
            std::sqrt(ns * np);
        // Magnitudes are compared because the sign of a product of two different functions depends
        // on the sign convention chosen for each, unlike the squared densities above.
        EXPECT_NEAR(std::abs(j1), std::abs(q), 1e-6) << n;
        float j0;
        // The Bessel function j1 vanishes at zero argument, so the cross term must vanish at K = 0
        // for any pair of exponents.
        Hydrogen_SP_Cross_Integral(n, zs, zp, 0.0f, j0, dj1);
        EXPECT_NEAR(j0, 0.0f, 1e-7f);
    }
}

TEST_F(Structure_Job, BadPrincipalNumbersAndChargesStopTheRun) {
    float jl[2], djl[2];
    // l = 2 is impossible for n = 2, since l must stay below n. jl is not initialised here, so the
    // check after the throw shows that the function writes zero to its output before it stops.
    EXPECT_THROW(Hydrogen_Radial_Integrals(2, 2, 2, 3.0f, 1.0f, jl, djl), Run_Stop);
    EXPECT_EQ(jl[0], 0.0f);
    // The quantum numbers are valid this time, so the zero charge alone has to stop the run.
    EXPECT_THROW(Hydrogen_Radial_Integrals(2, 1, 2, 0.0f, 1.0f, jl, djl), Run_Stop);
    float j1, dj1[2];
    EXPECT_THROW(Hydrogen_SP_Cross_Integral(1, 1.0f, 1.0f, 1.0f, j1, dj1), Run_Stop);
}

// Real harmonics in double, of their own: N P_l^m(cos theta) cos(m phi) or sin(m phi), with the
// Condon-Shortley phase, orthonormal.
double Harmonic(int l, int m, int p, double theta, double phi) {
    double f = 1.0;
    // Builds (l + m)! / (l - m)! directly: l = 2, m = 1 gives 2 * 3 = 6. For m = 0 the loop is
    // empty and f stays 1.
    for (int i = l - m + 1; i <= l + m; ++i) f *= i;
    double N = std::sqrt((2 * l + 1) / (4 * M_PI) / f);
    if (m > 0) N *= std::sqrt(2.0);
    // std::assoc_legendre leaves out the Condon-Shortley phase, so odd m gets its minus sign here.
    // Without it, integrals with an odd number of odd-m harmonics would change sign.
    const double P = std::assoc_legendre(l, m, std::cos(theta)) * (m % 2 ? -1.0 : 1.0);
    return N * P * (p > 0 ? std::cos(m * phi) : std::sin(m * phi));
}

TEST(Orbital_Densities, GauntCoefficientsEqualAnIndependentQuadrature) {
    // Expected number of terms for l = 1, 2 and 3. The loop below visits only terms that are
    // present, so this count is what reveals a missing one.
    const int counts[3] = {8, 39, 109};
    // Simpson in theta (200 intervals), midpoints in phi (32), the harmonics tabulated once.
    const int nt = 200, np = 32;
    std::vector<double> weight;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= nt; ++i) {
        const double th = M_PI * i / nt;
        // The weight already contains the sin(theta) of the solid angle and both step sizes, so a
        // plain weighted sum is an integral over the sphere. Phi needs few points: a product of
        // three harmonics reaches at most order 3 + 3 + 6 = 12 in phi, which 32 equally spaced
        // points integrate exactly.
        const double wt = (i == 0 || i == nt ? 1.0 : (i % 2 ? 4.0 : 2.0)) * std::sin(th) *
                          (M_PI / nt / 3.0) * (2 * M_PI / np);
        for (int j = 0; j < np; ++j) {
            points.push_back({th, 2 * M_PI * (j + 0.5) / np});
            weight.push_back(wt);
        }
    }
    // Evaluates one harmonic at all points in the order of the weights, so that products can be
    // summed index by index.
    const auto table = [&](const Real_Harmonic& h) {
        std::vector<double> v(points.size());
        for (std::size_t q = 0; q < points.size(); ++q)
            v[q] = Harmonic(h.L, h.M, h.P, points[q].first, points[q].second);
        return v;
    };
    for (int l = 1; l <= 3; ++l) {
        const Orbital_Expansion& e = Orbital_Density_Expansion(l);
        EXPECT_EQ(static_cast<int>(e.terms.size()), counts[l - 1]) << l;
        std::vector<std::vector<double>> yb, yh;
        for (const Real_Harmonic& h : e.basis) yb.push_back(table(h));
        for (const Real_Harmonic& h : e.harmonics) yh.push_back(table(h));
        for (const Density_Term& t : e.terms) {
            double g = 0.0;
            for (std::size_t q = 0; q < points.size(); ++q)
                g += weight[q] * yb[t.j][q] * yb[t.k][q] * yh[t.K][q];
            // A pair of different orbitals is stored once but occurs as both jk and kj in the
            // squared wave function, which doubles its coefficient.
            const double kappa = t.j == t.k ? g : 2 * g;
            const Real_Harmonic& K = e.harmonics[t.K];
            EXPECT_NEAR(t.kappa, kappa, 1e-6) << "l " << l << " K " << K.L << K.M << K.P;
        }
    }
}

// Telling rows of the tables, in the parameter names of the coefficients.
TEST(Orbital_Densities, TellingRowsOfTheTables) {
    // Finds a coefficient with the orbital pair in either order. An absent term reads as 0, so an
    // expected zero is met whether the table omits the term or stores a zero.
    const auto kappa = [](int l, Real_Harmonic K, int j, int k) {
        const Orbital_Expansion& e = Orbital_Density_Expansion(l);
        for (const Density_Term& t : e.terms) {
            const Real_Harmonic& h = e.harmonics[t.K];
            if (h.L == K.L && h.M == K.M && h.P == K.P &&
                ((t.j == j && t.k == k) || (t.j == k && t.k == j)))
                return t.kappa;
        }
        return 0.0;
    };
    // f orbitals: 0 A(33+), 1 A(33-), 2 A(32+), 3 A(32-), 4 A(31+), 5 A(31-), 6 A(30+).
    EXPECT_NEAR(kappa(3, {6, 6, 1}, 0, 0), 0.2548006, 1e-6);
    // cos^2(3 phi) and sin^2(3 phi) contain cos(6 phi) with opposite signs, hence the sign change
    // from the row above. The mixed pair in the next row has twice the magnitude because it counts
    // both orders.
    EXPECT_NEAR(kappa(3, {6, 6, 1}, 1, 1), -0.2548006, 1e-6);
    EXPECT_NEAR(kappa(3, {6, 6, -1}, 0, 1), 0.5096012, 1e-6);
    EXPECT_NEAR(kappa(3, {6, 0, 1}, 6, 6), 0.2370879, 1e-6);
    EXPECT_NEAR(kappa(3, {4, 3, -1}, 1, 6), -0.4071015, 1e-6);
    EXPECT_NEAR(kappa(3, {4, 0, 1}, 2, 2), -0.1795149, 1e-6);
    EXPECT_NEAR(kappa(3, {2, 0, 1}, 0, 0), -0.2102610, 1e-6);
    EXPECT_NEAR(kappa(3, {2, 0, 1}, 2, 2), 0.0, 1e-6);
    EXPECT_NEAR(kappa(3, {2, 2, 1}, 2, 6), -0.3761264, 1e-6);
    // d orbitals: 0 A(22+), 1 A(22-), 2 A(21+), 3 A(21-), 4 A(20+).
    EXPECT_NEAR(kappa(2, {4, 4, -1}, 0, 1), 0.4768272, 1e-6);
    EXPECT_NEAR(kappa(2, {4, 0, 1}, 4, 4), 0.2417955, 1e-6);
    EXPECT_NEAR(kappa(2, {2, 2, -1}, 1, 4), -0.3604475, 1e-6);
    EXPECT_NEAR(kappa(2, {2, 0, 1}, 4, 4), 0.1802238, 1e-6);
    EXPECT_NEAR(kappa(2, {4, 4, 1}, 0, 0), 0.2384136, 1e-6);
    // p orbitals: 0 A(11+), 1 A(11-), 2 A(10+).
    EXPECT_NEAR(kappa(1, {2, 2, -1}, 0, 1), 0.4370194, 1e-6);
    EXPECT_NEAR(kappa(1, {2, 0, 1}, 0, 0), -0.1261566, 1e-6);
    // Minus twice the value for A(11+). A(11-) has the same coefficient as A(11+), so the three
    // add up to zero and an evenly filled p shell is spherical.
    EXPECT_NEAR(kappa(1, {2, 0, 1}, 2, 2), 0.2523133, 1e-6);
    EXPECT_NEAR(kappa(1, {2, 2, 1}, 1, 1), -0.2185097, 1e-6);
}

// Fixture for tests that need an atom carrying a spin-density model in the shared atom arrays.
class Density_Models : public Structure_Job {
  protected:
    // Adds an atom of keyword typ and writes its parameters from slot 19 upwards, so slots[k] is
    // xl(iat, 19 + k) in the tests. The exponents are stored with a first index from 1 to 6. The
    // atom's own index doubles as its model number, which is why the exponents go in column iat.
    int Model_Atom(const char* typ, std::vector<float> slots, std::array<int, 6> exponents) {
        const int iat = Add_Atom(1, typ, typ, V(0.1f, 0.2f, 0.3f), 0.2f, 1.0f, -1);
        for (std::size_t k = 0; k < slots.size(); ++k) Atom_Arrays.xl(iat, 19 + k) = slots[k];
        Atom_Arrays.Density_Model_Number(iat) = iat;
        for (int i = 0; i < 6; ++i) Atom_Arrays.Density_Model_Exponents(i + 1, iat) = exponents[i];
        return iat;
    }
};

TEST_F(Density_Models, OrbitalsOfOneCoefficient) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    // A z-like p orbital, hydrogen-like 2p: F = Occ [<j0> - 4 pi <j2> 0.2523133 Y(2,0,+)].
    const int p =
        Model_Atom("DIPO", {0.8f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 3.0f}, {0, 2, 0, 0, 0, 0});
    const float s2 = 0.05f;
    // K = 4 pi sqrt(s2), about 2.81 for s2 = 0.05.
    const float K = static_cast<float>(4 * M_PI * std::sqrt(0.05));
    float jl[2], djl[2];
    Hydrogen_Radial_Integrals(2, 1, 2, 3.0f, K, jl, djl);
    const Vec3 dir = V(0.3f, -0.5f, 0.8f);
    // dir is not a unit vector: 0.09 + 0.25 + 0.64 = 0.98, so the polar angle needs the division
    // by sqrt(0.98). The model is expected to depend on the direction alone.
    const double theta = std::acos(0.8 / std::sqrt(0.98)), phi = std::atan2(-0.5, 0.3);
    float F, F2;
    Calc_DIPO_Form_Factor(1, p, s2, dir, F, F2);
    // The signs come from the factor i^L of the plane-wave expansion: -1 for L = 2 and +1 for L =
    // 4. A density of one orbital type has even orders only, so F2 is exactly zero.
    EXPECT_NEAR(F, 0.8 * (jl[0] - 4 * M_PI * jl[1] * 0.2523133 * Harmonic(2, 0, 1, theta, phi)),
                1e-6);
    EXPECT_EQ(F2, 0.0f);
    // A z-squared d orbital: F = Occ [<j0> - 4 pi <j2> 0.1802238 Y(2,0,+) + 4 pi <j4> 0.2417955
    // Y(4,0,+)].
    const int d =
        Model_Atom("QUAD", {1.0f, 0, 0, 0, 0, 0, 0, 0, 2.0f, 0, 4.0f}, {0, 3, 0, 0, 0, 0});
    float j3[3], dj3[3];
    Hydrogen_Radial_Integrals(3, 2, 4, 4.0f, K, j3, dj3);
    Calc_QUAD_Form_Factor(1, d, s2, dir, F, F2);
    EXPECT_NEAR(F,
                j3[0] - 4 * M_PI * j3[1] * 0.1802238 * Harmonic(2, 0, 1, theta, phi) +
                    4 * M_PI * j3[2] * 0.2417955 * Harmonic(4, 0, 1, theta, phi),
                1e-6);
    // Scaling the coefficients together changes nothing.
    Atom_Arrays.xl(d, 27) = 7.0f;
    float F_scaled;
    Calc_QUAD_Form_Factor(1, d, s2, dir, F_scaled, F2);
    EXPECT_NEAR(F_scaled, F, 1e-6f);
}

TEST_F(Density_Models, ZeroNormAndReducedPhases) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    const int a =
        Model_Atom("DIPO", {1.0f, 0.0f, 0.0f, -400.0f, 0.0f, 725.0f, 3.0f}, {0, 2, 0, 0, 0, 0});
    // The outputs start at non-zero values so that the zeros checked below must have been written
    // by the call. All three coefficients are zero, which leaves no norm to divide by.
    float F = 5.0f, F2 = 5.0f;
    Slot_Derivs dF, dF2;
    dF.fill(1.0f);
    dF2.fill(1.0f);
    Calc_DIPO_Form_Factor(1, a, 0.05f, V(0, 0, 1), F, F2, &dF, &dF2);
    EXPECT_EQ(F, 0.0f);
    EXPECT_EQ(dF[20], 0.0f);
    EXPECT_EQ(dF2[5], 0.0f);
    // Whole turns are removed in the stored parameters even though the norm is zero: -400 + 360 =
    // -40 and 725 - 720 = 5.
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, 22), -40.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, 24), 5.0f);
}

TEST_F(Density_Models, MultipolesAndHybridsAtZeroScatteringVector) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    std::vector<float> mult(32, 0.0f);
    mult[0] = 0.7f;  // A(00+)
    mult[1] = 3.0f;  // Zed(s1)
    mult[2] = 0.2f;  // B(00+)
    mult[3] = 5.0f;  // Zed(s2)
    mult[6] = 0.4f;  // A(10+)
    mult[7] = 4.0f;  // Zed(1)
    const int m = Model_Atom("MULT", mult, {2, 3, 2, 2, 2, 2});
    float re, im;
    Calc_MULT_Form_Factor(m, 0.0f, V(0, 0, 1), re, im);
    // At zero scattering vector <j0> is 1 and the higher orders vanish, so only the two spherical
    // terms remain: 0.7 + 0.2 = 0.9. The 0.4 of the dipole has no effect.
    EXPECT_NEAR(re, 0.9f, 1e-5f);
    EXPECT_NEAR(im, 0.0f, 1e-6f);
    // DISP at s2 = 0: F_re = Occ whatever the orbital.
    const int d =
        Model_Atom("DISP", {0.6f, 0.3f, 0.5f, 40.0f, 0.7f, 10.0f, 0.4f, 70.0f, 3.0f, 2.5f},
                   {2, 2, 1, 0, 0, 0});
    Calc_DISP_Form_Factor(d, 0.0f, V(0.2f, 0.3f, 0.9f), re, im);
    EXPECT_NEAR(re, 0.6f, 1e-5f);
    EXPECT_NEAR(im, 0.0f, 1e-6f);
    // The phases come back reduced, keeping their sign.
    Atom_Arrays.xl(d, 22) = 370.0f;
    Atom_Arrays.xl(d, 24) = -350.0f;
    Calc_DISP_Form_Factor(d, 0.04f, V(0.2f, 0.3f, 0.9f), re, im);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(d, 22), 10.0f);
    // Only angles beyond a full turn change: 370 becomes 10, while -350 stays as it is instead of
    // becoming the equivalent 10.
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(d, 24), -350.0f);
}

// The derivatives of every model by its slots against central differences.
TEST_F(Density_Models, ModelDerivativesEqualCentralDifferences) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    // One case of the comparison: the keyword, its parameters from slot 19 on, its exponents, and
    // the slots whose derivatives are checked.
    struct Model {
        const char* typ;
        std::vector<float> slots;
        std::array<int, 6> exponents;
        std::vector<int> refined;
    };
    std::vector<float> mult(32, 0.0f);
    // Spreads the coefficients between -0.4 and 0.6 with mixed signs; k = 2 gives 14 % 11 = 3 and
    // so -0.1. The next loop must come afterwards, as it replaces the Zed entries by positive
    // values from 3.2 to 9.2.
    for (int k = 0; k < 32; ++k) mult[k] = 0.1f * ((k * 7) % 11) - 0.4f;
    for (int zed : {1, 3, 7, 13, 21, 31}) mult[zed] = 3.0f + 0.2f * zed;
    const Model models[] = {
        {"DIPO",
         {0.8f, 0.6f, 0.5f, 30.0f, 0.4f, 70.0f, 3.0f},
         {0, 2, 0, 0, 0, 0},
         {19, 20, 21, 22, 23, 24, 25}},
        {"QUAD",
         {0.9f, 0.6f, 0.5f, 30.0f, 0.4f, 70.0f, -0.3f, 110.0f, 0.2f, 200.0f, 4.0f},
         {0, 3, 0, 0, 0, 0},
         {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {"HXAP",
         {0.9f, 0.6f, 0.5f, 30.0f, 0.4f, 70.0f, -0.3f, 110.0f, 0.2f, 200.0f, 0.3f, 15.0f, 0.25f,
          80.0f, 3.5f},
         {0, -3, 0, 0, 0, 0},
         {19, 20, 21, 22, 23, 25, 27, 28, 31, 32, 33}},
        {"MULT", mult, {2, 3, 2, 3, 4, 4}, {19, 20, 21, 22, 23, 24, 26, 28, 32, 35, 40, 44, 50}},
        {"DISP",
         {0.6f, 0.3f, 0.5f, 40.0f, 0.7f, 10.0f, 0.4f, 70.0f, 3.0f, 2.5f},
         {2, 2, 1, 0, 0, 0},
         {19, 20, 21, 22, 23, 24, 25, 26, 27, 28}},
        {"DISP",
         {0.6f, 0.3f, 0.5f, 40.0f, 0.7f, 10.0f, 0.4f, 70.0f, 3.0f, 2.5f},
         {2, 2, -1, 0, 0, 0},
         {20, 21, 25, 26, 27, 28}},
    };
    const Vec3 dir = V(0.3f, -0.5f, 0.8f);
    const float s2 = 0.06f;
    for (const Model& m : models) {
        Phase_Flags.Nat(1) = 0;
        const int iat = Model_Atom(m.typ, m.slots, m.exponents);
        // Each slot under test gets its own non-zero parameter number, which marks it as refined.
        for (int slot : m.refined) Atom_Arrays.xl_Number(iat, slot) = slot;
        Slot_Derivs dre, dim;
        float re, im;
        Calc_Spin_Density_Model(1, iat, s2, dir, re, im, &dre, &dim);
        for (int slot : m.refined) {
            // The first slot enters linearly, so a wide step adds no truncation error and lessens
            // float rounding. Other steps grow with the parameter: an angle of 70 gets 0.14, a
            // coefficient of 0.5 gets 0.002.
            const float step =
                slot == 19 ? 1e-2f : 2e-3f * std::max(1.0f, std::abs(Atom_Arrays.xl(iat, slot)));
            // Reruns the model without derivative arrays and picks one component, so real and
            // imaginary parts are differenced separately.
            const auto part = [&](bool real) {
                return Slot_Difference(iat, slot, step, [&] {
                    float a, b;
                    Calc_Spin_Density_Model(1, iat, s2, dir, a, b);
                    return double(real ? a : b);
                });
            };
            EXPECT_NEAR(dre[slot], part(true), 2e-3 * std::abs(dre[slot]) + 2e-5)
                << m.typ << " " << slot;
            EXPECT_NEAR(dim[slot], part(false), 2e-3 * std::abs(dim[slot]) + 2e-5)
                << m.typ << " " << slot;
        }
    }
}

TEST_F(Density_Models, DispatchScalesAndIgnoresOtherKeywords) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    const int x = Model_Atom("OCTU", {1.0f}, {0, 0, 0, 0, 0, 0});
    // re and im act as input here: no model overwrites them for this keyword, and the common
    // factor is still applied, turning 2 into 0.539084.
    float re = 2.0f, im = -1.0f;
    Calc_Spin_Density_Model(1, x, 0.1f, V(0, 0, 1), re, im);
    EXPECT_FLOAT_EQ(re, 2.0f * 0.269542f);
    EXPECT_FLOAT_EQ(im, -1.0f * 0.269542f);
    // A centric phase gets a phase of 0 or pi from the sign of A alone.
    const int p =
        Model_Atom("DIPO", {0.8f, 0.6f, 0.5f, 30.0f, 0.4f, 70.0f, 3.0f}, {0, 2, 0, 0, 0, 0});
    (void)p;
    Atom_Arrays.Atom_Species(x, 1) = 1;  // a positive species adds nothing
    float ap[2], AB[2];
    Calc_Spin_Density_Grid(1, 1, 1, 2, 0, 2, V(1, 1, 0), 0.04f, ap, AB);
    // The amplitude in ap[0] cannot be negative, so a negative A has to appear as a phase of pi,
    // in radians.
    EXPECT_TRUE(ap[1] == 0.0f || std::abs(ap[1] - 3.14159265f) < 1e-6f);
    EXPECT_NEAR(ap[0], std::hypot(AB[0], AB[1]), 1e-6f);
}

}  // namespace
