#include "engine/profiles/profile_axial_asym.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/profiles/derivative_table.h"

namespace engine {
namespace {

constexpr double Pi = 3.14159265358979323846;

struct Profile {
    float P, dx0, dH, deta, da1, da2;
};

Profile profile(float eta, float H, float a1, float a2, float x, float x0, bool use_asym = true,
                bool combined = false) {
    Profile p{};
    Calc_Axial_Asym_Profile(eta, H, a1, a2, x, x0, p.dx0, p.dH, p.deta, p.da1, p.da2, p.P, use_asym,
                            combined);
    return p;
}

class AxialAsymmetry : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Init_Axial_Asym_Tables(); }
};

// The eigenvalues of the Jacobi matrix of the Legendre polynomials (zero diagonal, off-diagonal
// k / sqrt(4 k^2 - 1)) are the Gauss-Legendre abscissas: the k-th smallest, found by bisection
// on the Sturm count.
double jacobi_eigenvalue(int n, int k) {
    auto count_below = [n](double x) {
        int count = 0;
        double d = -x;
        if (d < 0) ++count;
        for (int j = 1; j < n; ++j) {
            const double b2 = double(j) * j / (4.0 * j * j - 1.0);
            d = -x - b2 / (d == 0.0 ? 1.0e-300 : d);
            if (d < 0) ++count;
        }
        return count;
    };
    double lo = -1.0, hi = 1.0;
    for (int it = 0; it < 80; ++it) {
        const double mid = 0.5 * (lo + hi);
        (count_below(mid) >= k ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST_F(AxialAsymmetry, QuadratureTablesAreGaussLegendreRules) {
    EXPECT_TRUE(Axial_Tables_Ready);
    for (int i = 1; i <= Axial_Order_Count; ++i) {
        const int n = Axial_Orders(i), half = n / 2, start = Axial_Order_Start(i);
        EXPECT_EQ(start + half,
                  i < Axial_Order_Count ? Axial_Order_Start(i + 1) : Axial_Table_Size);
        // The half rule integrates even powers over [0, 1] exactly: sum w x^2k = 1 / (2k + 1).
        for (int k : {0, 1, 2, 5}) {
            double sum = 0.0;
            for (int j = 1; j <= half; ++j) {
                const double x = Axial_Asym_Tables.Abscissas(start + j);
                sum += Axial_Asym_Tables.Weights(start + j) * std::pow(x, 2 * k);
            }
            EXPECT_NEAR(sum, 1.0 / (2 * k + 1), 2.0e-6) << "order " << n << " power " << 2 * k;
        }
        for (int j = 1; j < half; ++j) {
            EXPECT_LT(Axial_Asym_Tables.Abscissas(start + j),
                      Axial_Asym_Tables.Abscissas(start + j + 1));
        }
        if (n > 200) continue;
        for (int j = 1; j <= half; ++j) {
            const double root = jacobi_eigenvalue(n, half + j);
            EXPECT_NEAR(Axial_Asym_Tables.Abscissas(start + j), root, 1.0e-7)
                << "order " << n << " abscissa " << j;
        }
    }
}

// Simpson over x0 +- 40 H (steps of H / 50) with the Lorentzian tails beyond in closed form.
double area(float eta, float H, float a1, float a2, float x0) {
    const double W = 40.0 * H;
    const int n = 4000;
    const double h = 2.0 * W / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const float x = static_cast<float>(x0 - W + i * h);
        sum += profile(eta, H, a1, a2, x, x0).P * (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0));
    }
    return sum * h / 3.0 + eta * (2.0 / Pi) * (Pi / 2.0 - std::atan(2.0 * W / H));
}

TEST_F(AxialAsymmetry, AsymmetricProfileKeepsUnitArea) {
    struct Case {
        float eta, H, a1, a2, x0;
    };
    for (const Case& c :
         {Case{0.0f, 0.1f, 0.02f, 0.03f, 12.0f}, Case{0.5f, 0.2f, 0.05f, 0.01f, 8.0f},
          Case{0.9f, 0.08f, 0.03f, 0.0f, 25.0f}, Case{0.3f, 0.15f, 0.01f, 0.01f, 40.0f}}) {
        EXPECT_NEAR(area(c.eta, c.H, c.a1, c.a2, c.x0), 1.0, 1.0e-4)
            << c.eta << " " << c.a1 << " " << c.a2 << " at " << c.x0;
    }
}

TEST_F(AxialAsymmetry, SymmetricFormIsThePseudoVoigtCutBeyondSixWidths) {
    const float eta = 0.35f, H = 0.12f, x0 = 30.0f;
    for (float x : {30.0f, 30.04f, 29.9f, 30.71f, 31.0f}) {
        const Profile p = profile(eta, H, 0.04f, 0.02f, x, x0, false);
        float V, dc, dh, de;
        Calc_PV_Derivs(x, x0, eta, H, V, dc, dh, de);
        EXPECT_EQ(p.P, V);
        EXPECT_EQ(p.dx0, dc);
        EXPECT_EQ(p.dH, dh);
        EXPECT_EQ(p.deta, de);
        EXPECT_EQ(p.da1, 0.0f);
        EXPECT_EQ(p.da2, 0.0f);
        // Closed forms: the unit-area pseudo-Voigt, whose Gaussian part stops at 6 H.
        const double d = x - x0;
        const double G = std::fabs(d) / H > 6.0
                             ? 0.0
                             : 0.93943727 / H * std::exp(-4.0 * std::log(2.0) * d * d / (H * H));
        const double L = (2.0 / Pi) * H / (H * H + 4.0 * d * d);
        EXPECT_NEAR(p.P, (1 - eta) * G + eta * L, 1.0e-5 * ((1 - eta) * G + eta * L) + 1.0e-7);
    }
}

TEST_F(AxialAsymmetry, VanishingAsymmetryTendsToTheSymmetricProfile) {
    const float eta = 0.4f, H = 0.1f, x0 = 15.0f;
    for (float x : {14.9f, 14.97f, 15.0f, 15.03f, 15.2f}) {
        const Profile sym = profile(eta, H, 0.0f, 0.0f, x, x0, false);
        const Profile p = profile(eta, H, 2.0e-4f, 1.0e-4f, x, x0);
        EXPECT_NEAR(p.P, sym.P, 1.0e-3f * sym.P + 1.0e-5f) << x;
        const Profile zero = profile(eta, H, 0.0f, 0.0f, x, x0);
        EXPECT_EQ(zero.P, sym.P);
        EXPECT_EQ(zero.da1, 0.0f);
        EXPECT_EQ(zero.da2, 0.0f);
    }
}

// For a wanted x0 - Emin, A+ = sqrt((cos Emin / cos x0)^2 - 1); the combined convention with
// asym2 = 0 gives S = D = A+ / 2. The order is the first one not below 1000 (x0 - Emin) cut to
// an integer; the extents keep clear of whole thousandths, where the single-precision Emin
// decides the cut.
TEST_F(AxialAsymmetry, QuadratureOrderFollowsTheAngularExtent) {
    struct Case {
        double extent;
        int order;
    };
    const double x0 = 20.0;
    for (const Case& c :
         {Case{0.005, 6}, Case{0.0105, 10}, Case{0.0112, 20}, Case{0.9, 1000}, Case{0.25, 300}}) {
        const double ratio = std::cos((x0 - c.extent) * Pi / 180.0) / std::cos(x0 * Pi / 180.0);
        const float Ap = static_cast<float>(std::sqrt(ratio * ratio - 1.0));
        profile(0.5f, 0.1f, Ap, 0.0f, 20.0f, static_cast<float>(x0), true, true);
        EXPECT_EQ(Axial_Asym_State().Order, c.order) << c.extent;
        EXPECT_NEAR(Axial_Asym_State().S, Ap / 2, 1.0e-7);
        EXPECT_NEAR(Axial_Asym_State().D, Ap / 2, 1.0e-7);
    }
}

TEST_F(AxialAsymmetry, SavedGeometryGivesTheResultsOfAFreshSetUp) {
    const float eta = 0.3f, H = 0.09f, a1 = 0.03f, a2 = 0.05f, x0 = 18.0f;
    std::vector<Profile> cached, fresh;
    for (float x : {17.7f, 17.9f, 18.0f, 18.1f}) {
        cached.push_back(profile(eta, H, a1, a2, x, x0));
    }
    for (float x : {17.7f, 17.9f, 18.0f, 18.1f}) {
        // As many other reflections in between as there are saved geometries.
        for (int k = 0; k < Axial_Geometry_Slots; ++k) profile(eta, H, 0.01f, 0.02f, x, 30.0f + k);
        fresh.push_back(profile(eta, H, a1, a2, x, x0));
    }
    for (std::size_t i = 0; i < cached.size(); ++i) {
        EXPECT_EQ(cached[i].P, fresh[i].P);
        EXPECT_EQ(cached[i].da1, fresh[i].da1);
        EXPECT_EQ(cached[i].dx0, fresh[i].dx0);
    }
    // The same two arguments in the other convention are another peak, not the saved one.
    const Profile plain = profile(eta, H, a1, a2, 17.9f, x0, true, false);
    const Profile comb = profile(eta, H, a1, a2, 17.9f, x0, true, true);
    const Profile plain_again = profile(eta, H, a1, a2, 17.9f, x0, true, false);
    EXPECT_NE(plain.P, comb.P);
    EXPECT_EQ(plain.P, plain_again.P);
}

TEST_F(AxialAsymmetry, KernelsOfTheModule) {
    // The D integral is pi/2 at the peak angle; the E integral is atanh(sin phi) / 2.
    EXPECT_FLOAT_EQ(Calc_Axial_D_Integral(0.3f, 0.3f), 1.5707964f);
    for (float phi : {0.1f, 0.4f, 1.2f}) {
        EXPECT_NEAR(Calc_Axial_E_Integral(phi), std::atanh(std::sin(phi)) / 2.0, 1.0e-6);
    }
    float G, dG, dGH, L, dL, dLH;
    Calc_Gaussian_Derivs(10.7f, 10.0f, 0.1f, G, dG, dGH);
    EXPECT_EQ(G, 0.0f);
    EXPECT_EQ(dG, 0.0f);
    Calc_Lorentzian_Derivs(10.7f, 10.0f, 0.1f, L, dL, dLH);
    EXPECT_NEAR(L, (2.0 / Pi) * 0.1 / (0.01 + 4 * 0.49), 1.0e-6);
    // A peak without width has no profile, and no NaN.
    const Profile p = profile(0.5f, 0.0f, 0.02f, 0.02f, 10.0f, 10.0f);
    EXPECT_EQ(p.P, 0.0f);
    EXPECT_EQ(p.dH, 0.0f);
}

// The derivatives are those of the quadrature sum. Where S and D differ, the sum has a kink
// wherever a quadrature angle crosses the inflection angle (the weight function changes form
// there, continuously but with another slope), and the asymmetry arguments move that angle; a
// difference quotient that straddles such crossings averages the slopes of the pieces, so the
// asymmetry derivatives are held to 6e-3 there. With S = D there is no inflection angle, and
// everything is held to 1e-3.
TEST_F(AxialAsymmetry, DerivativesAgreeWithFiniteDifferences) {
    using test::Derivative_Row;
    std::vector<Derivative_Row> smooth, kinked;
    struct Case {
        float eta, H, a1, a2, x0;
        bool combined;
    };
    auto f32 = [](double v) { return static_cast<float>(v); };
    for (const Case& c :
         {Case{0.3f, 0.1f, 0.03f, 0.05f, 12.0f, false},
          Case{0.6f, 0.15f, 0.05f, 0.02f, 20.0f, false},
          Case{0.2f, 0.12f, 0.06f, 0.01f, 9.0f, true}, Case{0.5f, 0.1f, 0.04f, 0.0f, 15.0f, false},
          Case{0.8f, 0.05f, 0.07f, 0.0f, 6.0f, true}}) {
        const bool equal_sd = c.a2 == 0.0f;
        for (float dx : {-0.3f, -0.1f, -0.03f, 0.0f, 0.05f, 0.2f}) {
            const float x = c.x0 + dx;
            const Profile p = profile(c.eta, c.H, c.a1, c.a2, x, c.x0, true, c.combined);
            const std::string at = " x0=" + std::to_string(c.x0) + " x-x0=" + std::to_string(dx) +
                                   (c.combined ? " combined" : "");
            const double scale =
                0.05 * profile(c.eta, c.H, c.a1, c.a2, c.x0 - 0.5f * c.H, c.x0, true, c.combined).P;
            auto P = [x, c](float eta, float H, float a1, float a2, float x0) {
                return double(profile(eta, H, a1, a2, x, x0, true, c.combined).P);
            };
            smooth.push_back({"dP/dx0" + at, c.x0, 5.0e-4,
                              [=](double v) { return P(c.eta, c.H, c.a1, c.a2, f32(v)); }, p.dx0,
                              scale / c.H});
            smooth.push_back({"dP/dH" + at, c.H, 1.0e-3,
                              [=](double v) { return P(c.eta, f32(v), c.a1, c.a2, c.x0); }, p.dH,
                              scale / c.H});
            smooth.push_back({"dP/deta" + at, c.eta, 1.0e-2,
                              [=](double v) { return P(f32(v), c.H, c.a1, c.a2, c.x0); }, p.deta,
                              scale});
            (equal_sd ? smooth : kinked)
                .push_back({"dP/dasym1" + at, c.a1, 3.0e-4,
                            [=](double v) { return P(c.eta, c.H, f32(v), c.a2, c.x0); }, p.da1,
                            scale / c.a1});
            if (!equal_sd) {
                kinked.push_back({"dP/dasym2" + at, c.a2, 3.0e-4,
                                  [=](double v) { return P(c.eta, c.H, c.a1, f32(v), c.x0); },
                                  p.da2, scale / c.a2});
            }
        }
    }
    test::Check_Derivative_Table(smooth);
    test::Check_Derivative_Table(kinked, 6.0e-3);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A batch of peaks at one point gives each the results of its own call, bit for bit: peaks
// inside and beyond the asymmetry range, in both conventions, one without width, more than one
// block of lanes and a partial one; with a window, nothing for the peaks beyond it.
TEST_F(AxialAsymmetry, BatchGivesTheResultsOfSingleCalls) {
    constexpr int n = 37;
    // Room for the whole last block of lanes, whose spare entries hold what they like.
    constexpr int room = Batch_Room(n);
    std::vector<float> eta(room, -7.0f), H(room, -1.0f), a1(room), a2(room), x0(room, 1.0e30f);
    std::unique_ptr<bool[]> use(new bool[n]), comb(new bool[n]);
    const float x = 20.0f;
    for (int i = 0; i < n; ++i) {
        eta[i] = 0.05f + 0.9f * static_cast<float>(i) / n;
        H[i] = i == 7 ? 0.0f : 0.05f + 0.004f * static_cast<float>(i);
        a1[i] = 0.01f + 0.001f * static_cast<float>(i % 5);
        a2[i] = i % 4 == 0 ? 0.0f : 0.02f;
        x0[i] = x + 0.03f * static_cast<float>(i - n / 2);
        use[i] = i % 3 != 0;
        comb[i] = i % 5 == 1;
    }
    std::vector<float> P(room), dx0(room), dH(room), deta(room), da1(room), da2(room);
    Axial_Asym_Peaks peaks;
    peaks.Count = n;
    peaks.Eta = eta.data(), peaks.H = H.data(), peaks.Asym1 = a1.data(), peaks.Asym2 = a2.data();
    peaks.X0 = x0.data(), peaks.Use_Asym = use.get(), peaks.Combined = comb.get();
    peaks.P = P.data(), peaks.dP_dx0 = dx0.data(), peaks.dP_dH = dH.data();
    peaks.dP_deta = deta.data(), peaks.dP_dasym1 = da1.data(), peaks.dP_dasym2 = da2.data();
    Calc_Axial_Asym_Profiles(x, peaks);
    // Within a window of 5 widths the same peaks, and nothing beyond it.
    std::vector<float> windowed(room);
    Axial_Asym_Peaks cut = peaks;
    cut.Window2 = 25.0f, cut.P = windowed.data();
    Calc_Axial_Asym_Profiles(x, cut);
    int beyond = 0;
    for (int i = 0; i < n; ++i) {
        const double d = x - x0[i];
        if (d * d > 25.0 * H[i] * H[i]) {
            ++beyond;
            EXPECT_EQ(windowed[i], 0.0f) << i;
            EXPECT_EQ(da1[i], 0.0f) << i;
        } else {
            EXPECT_EQ(windowed[i], P[i]) << i;
        }
    }
    EXPECT_GT(beyond, 3);
    EXPECT_LT(beyond, n - 10);
    Calc_Axial_Asym_Profiles(x, peaks);
    for (int i = 0; i < n; ++i) {
        const Profile p = profile(eta[i], H[i], a1[i], a2[i], x, x0[i], use[i], comb[i]);
        EXPECT_EQ(P[i], p.P) << i;
        EXPECT_EQ(dx0[i], p.dx0) << i;
        EXPECT_EQ(dH[i], p.dH) << i;
        EXPECT_EQ(deta[i], p.deta) << i;
        EXPECT_EQ(da1[i], p.da1) << i;
        EXPECT_EQ(da2[i], p.da2) << i;
    }
    EXPECT_EQ(P[7], 0.0f);
    EXPECT_NE(da1[1], 0.0f);  // an asymmetric peak took part
}

}  // namespace
}  // namespace engine
