// The peak shapes: unit (or half) area by quadrature with analytic tails, the FWHM of the bell
// shapes, every derivative slot against central differences of the value function, and the
// edge cases of the branches and the refused widths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "powder_profiles.h"

namespace {

using namespace difrago;

using Value = float (*)(float, std::span<const float>);
using Deriv = void (*)(float, std::span<const float>, float&, std::span<float>);

struct Shape {
    const char* name;
    Value value;
    Deriv deriv;
    std::vector<float> par;
    double area;                                   // expected
    double lo, hi;                                 // the quadrature's range
    std::function<double(double, double)> tails;  // analytic area outside [lo, hi]
    std::vector<float> xs;                         // where the derivatives are checked
};

double lorentz_tail(double H, double L) {  // one side of a unit-area Lorentzian beyond L
    return 0.5 - std::atan(2.0 * L / H) / M_PI;
}

std::vector<Shape> Shapes() {
    const float tch_H = [] {
        float H = 0, eta = 0;
        TCH_Width_And_Mixing(0.3f, 0.2f, H, eta);
        return H;
    }();
    const float tch_eta = [] {
        float H = 0, eta = 0;
        TCH_Width_And_Mixing(0.3f, 0.2f, H, eta);
        return eta;
    }();
    const double split_area = 0.25 * (0.4 * (Gauss_Area + Lorentz_Area * 0.3) +
                                      0.7 * (Gauss_Area + Lorentz_Area * 0.6));
    return {
        {"Bk2Bk_Exp", Calc_Bk2Bk_Exp, Calc_Bk2Bk_Exp_Deriv, {2.0f, 0.8f}, 0.5, -20, 40,
         [](double lo, double hi) {
             const double n = 0.5 * 2.0 * 0.8 / 2.8;
             return n * std::exp(2.0 * lo) / 2.0 + n * std::exp(-0.8 * hi) / 0.8;
         },
         {-1.3f, -0.2f, 0.4f, 2.5f}},
        {"Exponential", Calc_Exponential, Calc_Exponential_Deriv, {1.7f}, 1.0, 0, 30,
         [](double, double hi) { return std::exp(-1.7 * hi); }, {0.1f, 0.9f, 2.0f}},
        {"Gaussian", Calc_Gaussian, Calc_Gaussian_Deriv, {0.5f}, 1.0, -10, 10,
         [](double, double) { return 0.0; }, {-0.6f, -0.1f, 0.3f, 0.8f}},
        {"Box", Calc_Box_Profile, Calc_Box_Profile_Deriv, {0.5f}, 1.0, -1, 1,
         [](double, double) { return 0.0; }, {-0.2f, 0.1f}},
        {"Ikeda_Carpenter", Calc_Ikeda_Carpenter, Calc_Ikeda_Carpenter_Deriv, {3.0f, 1.2f, 0.4f},
         1.0, 0, 60, [](double, double) { return 0.0; }, {0.2f, 0.7f, 1.5f, 3.0f}},
        {"Lorentzian", Calc_Lorentzian, Calc_Lorentzian_Deriv, {0.5f}, 1.0, -50, 50,
         [](double lo, double hi) { return lorentz_tail(0.5, -lo) + lorentz_tail(0.5, hi); },
         {-0.6f, -0.1f, 0.3f, 0.8f}},
        {"Pseudo_Voigt", Calc_Pseudo_Voigt, Calc_Pseudo_Voigt_Deriv, {0.5f, 0.35f}, 1.0, -50, 50,
         [](double lo, double hi) { return 0.35 * (lorentz_tail(0.5, -lo) + lorentz_tail(0.5, hi)); },
         {-0.6f, -0.1f, 0.3f, 0.8f}},
        {"Split_PV", Calc_Split_PV, Calc_Split_PV_Deriv, {0.4f, 0.7f, 0.3f, 0.6f}, 1.0, -50, 50,
         [split_area](double lo, double hi) {
             // the Lorentzian parts of the two sides beyond the range, s_L = 1 / (1 + 4 x2 / H2)
             const double left = 0.3 * 0.5 * 0.4 * (M_PI / 2 - std::atan(2.0 * -lo / 0.4));
             const double right = 0.6 * 0.5 * 0.7 * (M_PI / 2 - std::atan(2.0 * hi / 0.7));
             return (left + right) / split_area;
         },
         {-0.5f, -0.1f, 0.2f, 0.9f}},
        {"TCH_PV", Calc_TCH_PV, Calc_TCH_PV_Deriv, {0.3f, 0.2f}, 1.0, -50, 50,
         [tch_H, tch_eta](double lo, double hi) {
             return tch_eta * (lorentz_tail(tch_H, -lo) + lorentz_tail(tch_H, hi));
         },
         {-0.6f, -0.1f, 0.3f, 0.8f}},
    };
}

double Quadrature(const Shape& s) {
    // Midpoints of 400000 steps: fine enough for the box's edges and the sharp exponentials.
    const int n = 400000;
    const double h = (s.hi - s.lo) / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += s.value(float(s.lo + (i + 0.5) * h), s.par);
    return sum * h;
}

TEST(Powder_Profiles, AreasFwhmAndDerivativesOfEveryShape) {
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        EXPECT_NEAR(Quadrature(s) + s.tails(s.lo, s.hi), s.area, 2e-5);
        const std::size_t np = s.par.size();
        for (float x : s.xs) {
            SCOPED_TRACE(x);
            float f = 0.0f;
            std::vector<float> der(np + 1, -99.0f);
            s.deriv(x, s.par, f, der);
            EXPECT_EQ(f, s.value(x, s.par));
            // Central differences with Richardson's step halving, in the value function.
            auto fd = [&](int slot) {
                auto at = [&](double step) {
                    std::vector<float> p = s.par;
                    float xx = x;
                    const double scale = slot == 0 ? 1.0 : s.par[std::size_t(slot - 1)];
                    auto eval = [&](double d) {
                        if (slot == 0)
                            xx = float(x + d * scale);
                        else
                            p[std::size_t(slot - 1)] = float(s.par[std::size_t(slot - 1)] + d * scale);
                        const double v = s.value(xx, p);
                        xx = x;
                        p = s.par;
                        return v;
                    };
                    return (eval(step) - eval(-step)) / (2.0 * step * scale);
                };
                return (4.0 * at(0.004) - at(0.008)) / 3.0;
            };
            for (std::size_t k = 0; k <= np; ++k) {
                const double expected = fd(int(k));
                const double width = k == 0 ? 1.0 : s.par[k - 1];
                EXPECT_NEAR(der[k], expected, 1e-4 * (std::fabs(expected) + f / width)) << "slot " << k;
            }
        }
    }
    // The bell shapes fall to half height at half their width.
    struct Bell {
        Value value;
        std::vector<float> par;
        float H;
    };
    float tch_H = 0, tch_eta = 0;
    TCH_Width_And_Mixing(0.3f, 0.2f, tch_H, tch_eta);
    for (const Bell& b : {Bell{Calc_Gaussian, {0.5f}, 0.5f}, Bell{Calc_Lorentzian, {0.5f}, 0.5f},
                          Bell{Calc_Pseudo_Voigt, {0.5f, 0.35f}, 0.5f},
                          Bell{Calc_Split_PV, {0.5f, 0.5f, 0.35f, 0.35f}, 0.5f},
                          Bell{Calc_TCH_PV, {0.3f, 0.2f}, tch_H}}) {
        const float top = b.value(0.0f, b.par);
        EXPECT_NEAR(b.value(0.5f * b.H, b.par) / top, 0.5f, 1e-5f);
        EXPECT_NEAR(b.value(-0.5f * b.H, b.par) / top, 0.5f, 1e-5f);
    }
}

TEST(Powder_Profiles, BranchesAndEdgeCases) {
    // x = 0 takes the right-hand branch.
    const float bk[2] = {2.0f, 0.8f};
    float f = 0.0f, d[3];
    Calc_Bk2Bk_Exp_Deriv(0.0f, bk, f, d);
    EXPECT_FLOAT_EQ(d[0], -0.8f * f);
    const float sp[4] = {0.4f, 0.7f, 0.3f, 0.6f};
    const float split_area = 0.25f * (0.4f * (Gauss_Area + Lorentz_Area * 0.3f) +
                                      0.7f * (Gauss_Area + Lorentz_Area * 0.6f));
    EXPECT_FLOAT_EQ(Calc_Split_PV(0.0f, sp), 1.0f / split_area);
    float ds[5];
    Calc_Split_PV_Deriv(0.0f, sp, f, ds);
    EXPECT_FLOAT_EQ(ds[4], (1.0f - 1.0f - f * 0.25316465f * 0.7f) / split_area);  // eta2 active
    // Zero for negative x, with every slot 0.
    const float ex[1] = {1.7f}, ic[3] = {3.0f, 1.2f, 0.4f};
    for (float x : {-0.001f, -2.0f}) {
        float e[2] = {1, 1}, i[4] = {1, 1, 1, 1};
        Calc_Exponential_Deriv(x, ex, f, e);
        EXPECT_EQ(f, 0.0f);
        EXPECT_EQ(e[0] + e[1], 0.0f);
        Calc_Ikeda_Carpenter_Deriv(x, ic, f, i);
        EXPECT_EQ(f, 0.0f);
        EXPECT_EQ(i[0] + i[1] + i[2] + i[3], 0.0f);
    }
    // The box includes its edges.
    const float box[1] = {0.5f};
    EXPECT_FLOAT_EQ(Calc_Box_Profile(0.25f, box), 2.0f);
    EXPECT_FLOAT_EQ(Calc_Box_Profile(-0.25f, box), 2.0f);
    EXPECT_EQ(Calc_Box_Profile(std::nextafter(0.25f, 1.0f), box), 0.0f);
    // HL = 0: the TCH width is HG and eta its floor.
    float H = 0, eta = 0;
    TCH_Width_And_Mixing(0.3f, 0.0f, H, eta);
    EXPECT_FLOAT_EQ(H, 0.3f);
    EXPECT_EQ(eta, 1.0e-6f);
    // The split shape with equal sides is a pseudo-Voigt of that width. Its eta mixes the two
    // unit-height shapes, so the Lorentzian's share of the area is eta pi / (aG + aL eta).
    const float same[4] = {0.45f, 0.45f, 0.3f, 0.3f};
    const float share = 0.3f * float(M_PI) / (Gauss_Area + Lorentz_Area * 0.3f);
    const float pv[2] = {0.45f, share};
    for (float x : {-0.7f, -0.1f, 0.0f, 0.2f, 1.1f})
        EXPECT_NEAR(Calc_Split_PV(x, same), Calc_Pseudo_Voigt(x, pv), 2e-6f);
    // Without the derivative array, the same value.
    float g = 0.0f;
    Calc_TCH_PV_Deriv(0.1f, std::span<const float>(pv, 2), g);
    EXPECT_EQ(g, Calc_TCH_PV(0.1f, pv));
    // Widths that describe no peak are refused: value 0 and slots 0, never a division by zero.
    const std::vector<std::pair<Deriv, std::vector<float>>> refused = {
        {Calc_Gaussian_Deriv, {0.0f}},          {Calc_Lorentzian_Deriv, {-1.0f}},
        {Calc_Box_Profile_Deriv, {0.0f}},       {Calc_Pseudo_Voigt_Deriv, {0.0f, 0.5f}},
        {Calc_Split_PV_Deriv, {0.0f, 0.5f, 0.5f, 0.5f}}, {Calc_TCH_PV_Deriv, {0.0f, 0.0f}},
        {Calc_Bk2Bk_Exp_Deriv, {1.0f, -1.0f}},  {Calc_Ikeda_Carpenter_Deriv, {1.0f, 1.0f, 0.5f}},
        {Calc_Exponential_Deriv, {0.0f}}};
    for (const auto& [deriv, par] : refused) {
        std::vector<float> der(par.size() + 1, 7.0f);
        float v = 7.0f;
        deriv(0.0f, par, v, der);
        EXPECT_EQ(v, 0.0f);
        for (float s : der) EXPECT_EQ(s, 0.0f);
    }
}

}  // namespace
