#include "engine/profiles/profile_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/profiles/derivative_table.h"
#include "numerics/vector_path.h"

namespace engine {
namespace {

constexpr double Pi = 3.14159265358979323846;

// Area of Calc_PV_Shape(eta, (d/H)^2) / H over d: Simpson's rule over +-W, plus the Lorentzian
// tails beyond it in closed form, (2 / pi) (pi / 2 - atan(2 W / H)) of the Lorentzian's area.
double pv_area(float eta, float H) {
    const double W = 40.0 * H;
    const int n = 80000;
    const double h = 2.0 * W / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double d = -W + i * h;
        const double x = (d / H) * (d / H);
        const double f = Calc_PV_Shape(eta, static_cast<float>(x)) / H;
        sum += f * (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0));
    }
    const double tail = eta * (2.0 / Pi) * (Pi / 2.0 - std::atan(2.0 * W / H));
    return sum * h / 3.0 + tail;
}

TEST(PseudoVoigtKernels, ShapeHasUnitAreaAndHalfMaximumAtHalfWidth) {
    for (float eta : {0.0f, 0.3f, 0.75f, 1.0f}) {
        for (float H : {0.05f, 1.0f, 7.5f}) {
            EXPECT_NEAR(pv_area(eta, H), 1.0, 1.0e-4) << "eta " << eta << " H " << H;
        }
        // x = 0.25 is one half-width from the centre.
        EXPECT_NEAR(Calc_PV_Shape(eta, 0.25f), 0.5f * Calc_PV_Shape(eta, 0.0f), 1.0e-6f);
    }
    EXPECT_FLOAT_EQ(Calc_PV_Shape(0.0f, 0.0f), 0.93943727f);
    EXPECT_FLOAT_EQ(Calc_PV_Shape(1.0f, 0.0f), 0.63661975f);
}

TEST(PseudoVoigtKernels, ThompsonCoxHastingsLimitsAndScaling) {
    float H, eta, q;
    Calc_TCH_Width_Eta(0.37f, 0.0f, H, eta);
    EXPECT_FLOAT_EQ(H, 0.37f);
    EXPECT_FLOAT_EQ(eta, 1.0e-6f);
    Calc_TCH_Width_Eta(0.0f, 0.42f, H, eta);
    EXPECT_FLOAT_EQ(H, 0.42f);
    EXPECT_NEAR(eta, 1.0f, 1.0e-6f);

    Calc_TCH_Width_Eta(1.0f, 1.0f, H, eta);
    EXPECT_NEAR(H, 1.63464f, 1.0e-5f);
    EXPECT_NEAR(eta, 0.68254f, 1.0e-5f);
    Calc_TCH_Mode(0, 1.0f, 1.0f, H, q);
    EXPECT_NEAR(q, 0.61175f, 1.0e-5f);

    // The sum is homogeneous of degree 5: scaling both widths scales H and keeps eta, down to
    // widths whose fifth powers underflow (1.0e-10 is what negative widths are fixed to).
    float H1, eta1;
    Calc_TCH_Width_Eta(1.0f, 1.0f, H1, eta1);
    for (float s : {0.5f, 1.0e-4f, 1.0e-10f, 1.0e-30f}) {
        Calc_TCH_Width_Eta(s, s, H, eta);
        EXPECT_NEAR(H / s, H1, 2.0e-6f * H1) << s;
        EXPECT_NEAR(eta, eta1, 1.0e-6f) << s;
        float dG, dL, deG, deL;
        Calc_TCH_Width_Eta_Deriv(s, s, H, dG, dL, deG, deL);
        EXPECT_TRUE(std::isfinite(dG) && std::isfinite(dL) && std::isfinite(deG) &&
                    std::isfinite(deL))
            << s;
    }
    Calc_TCH_Width_Eta(0.0f, 0.0f, H, eta);
    EXPECT_EQ(H, 0.0f);
    EXPECT_FLOAT_EQ(eta, 1.0e-6f);
}

TEST(PseudoVoigtKernels, TchModeWritesOnlyWhatItIsAskedFor) {
    float H = 1.5f, q = 0.25f, eta = -7.0f, dG = -7.0f, dL = -7.0f, deq = -7.0f;
    Calc_TCH_Mode(3, 1.0f, 1.0f, H, q, &eta, &dG, &dL, &deq);
    Calc_TCH_Mode(-1, 1.0f, 1.0f, H, q, &eta, &dG, &dL, &deq);
    Calc_TCH_Mode(1, 1.0f, 1.0f, H, q, &eta, &dG, nullptr, &deq);
    Calc_TCH_Mode(1, 1.0f, 1.0f, H, q, &eta, nullptr, &dL, &deq);
    Calc_TCH_Mode(2, 1.0f, 1.0f, H, q);
    EXPECT_EQ(H, 1.5f);
    EXPECT_EQ(q, 0.25f);
    EXPECT_EQ(eta, -7.0f);
    EXPECT_EQ(dG, -7.0f);
    EXPECT_EQ(dL, -7.0f);
    EXPECT_EQ(deq, -7.0f);

    Calc_TCH_Mode(0, 1.0f, 1.0f, H, q);  // no eta asked
    EXPECT_NEAR(H, 1.63464f, 1.0e-5f);
    EXPECT_EQ(eta, -7.0f);
    Calc_TCH_Mode(1, 1.0f, 1.0f, H, q, nullptr, &dG, &dL);
    Calc_TCH_Mode(2, 1.0f, 1.0f, H, q, nullptr, nullptr, nullptr, &deq);
    float dG2, dL2, deG, deL;
    Calc_TCH_Width_Eta_Deriv(1.0f, 1.0f, H, dG2, dL2, deG, deL);
    EXPECT_FLOAT_EQ(dG, dG2);
    EXPECT_FLOAT_EQ(dL, dL2);
    EXPECT_FLOAT_EQ(deq, 1.36603f - 0.95438f * q + 0.33348f * q * q);
    // Mode 0 takes the absolute value of the sum; a negative Lorentzian width keeps H real.
    Calc_TCH_Mode(0, 0.0f, -0.3f, H, q, &eta);
    EXPECT_FLOAT_EQ(H, 0.3f);
}

TEST(PseudoVoigtKernels, VoigtWidthsFromPseudoVoigt) {
    struct Case {
        float eta, HG, HL;
    };
    for (const Case& c : {Case{0.0f, 1.00278f, 0.00166f}, Case{0.5f, 0.73746f, 0.43591f},
                          Case{1.0f, -0.00445f, 0.99531f}, Case{1.2f, 1.63081f, 0.0f}}) {
        float HG, HL;
        Calc_PV_To_Voigt_Widths(1.0f, c.eta, HG, HL);
        // At eta = 1 the Gaussian width hangs on sqrt(phi - 2 / pi), the root of a difference
        // of two roundings of 2 / pi: its last digits follow the arithmetic.
        EXPECT_NEAR(HG, c.HG, c.eta == 1.0f ? 3.0e-4f : 1.0e-5f) << c.eta;
        EXPECT_NEAR(HL, c.HL, 1.0e-5f) << c.eta;
        // The formulas are linear in H.
        float HG2, HL2;
        Calc_PV_To_Voigt_Widths(2.5f, c.eta, HG2, HL2);
        EXPECT_NEAR(HG2, 2.5f * HG, 1.0e-5f);
        EXPECT_NEAR(HL2, 2.5f * HL, 1.0e-5f);
    }
}

// Every analytic derivative of the kernels against a central difference of the function it
// belongs to.
TEST(PseudoVoigtKernels, DerivativesAgreeWithFiniteDifferences) {
    using test::Derivative_Row;
    std::vector<Derivative_Row> rows;
    auto f32 = [](double v) { return static_cast<float>(v); };
    for (float eta : {0.0f, 0.4f, 1.0f}) {
        for (float x : {0.02f, 0.1f, 0.25f, 1.3f, 6.0f}) {
            const std::string at = " eta=" + std::to_string(eta) + " x=" + std::to_string(x);
            rows.push_back({"-dP/dx" + at, x, 1.0e-3,
                            [=](double v) { return -double(Calc_PV_Shape(eta, f32(v))); },
                            Calc_PV_Shape_Deriv(eta, x), 1.0e-3});
            rows.push_back({"dP/deta" + at, eta, 1.0e-2,
                            [=](double v) { return double(Calc_PV_Shape(f32(v), x)); },
                            Calc_PV_Eta_Deriv(x), 1.0e-3});
            // The height-normalised shape, written out here.
            rows.push_back({"d(raw)/deta" + at, eta, 1.0e-2,
                            [=](double v) {
                                return (1.0 - v) * std::exp(-2.7725887 * x) + v / (1.0 + 4.0 * x);
                            },
                            Calc_PV_Eta_Deriv_Raw(x), 1.0e-3});
        }
    }
    struct Widths {
        float HG, HL;
    };
    for (const Widths& w : {Widths{1.0f, 1.0f}, Widths{0.2f, 0.05f}, Widths{0.03f, 0.4f}}) {
        float H, eta, dG, dL, deG, deL;
        Calc_TCH_Width_Eta(w.HG, w.HL, H, eta);
        Calc_TCH_Width_Eta_Deriv(w.HG, w.HL, H, dG, dL, deG, deL);
        const std::string at = " HG=" + std::to_string(w.HG) + " HL=" + std::to_string(w.HL);
        auto tch = [f32](double hg, double hl, bool want_eta) {
            float h, e;
            Calc_TCH_Width_Eta(f32(hg), f32(hl), h, e);
            return want_eta ? double(e) : double(h);
        };
        const double sg = 1.0e-2 * w.HG, sl = 1.0e-2 * w.HL;
        // eta changes on the scale of 1 / H; where it barely moves (HL >> HG) the rounding of
        // its single-precision values dominates the quotient, so differences count against
        // a tenth of that scale.
        const double eta_scale = 0.1 / H;
        rows.push_back(
            {"dH/dHG" + at, w.HG, sg, [=](double v) { return tch(v, w.HL, false); }, dG});
        rows.push_back(
            {"dH/dHL" + at, w.HL, sl, [=](double v) { return tch(w.HG, v, false); }, dL});
        rows.push_back({"deta/dHG" + at, w.HG, sg, [=](double v) { return tch(v, w.HL, true); },
                        deG, eta_scale});
        rows.push_back({"deta/dHL" + at, w.HL, sl, [=](double v) { return tch(w.HG, v, true); },
                        deL, eta_scale});
        float q, deq;
        Calc_TCH_Mode(0, w.HG, w.HL, H, q);
        Calc_TCH_Mode(2, w.HG, w.HL, H, q, nullptr, nullptr, nullptr, &deq);
        // eta as a function of q: the mixing polynomial (above its floor).
        rows.push_back(
            {"deta/dq" + at, q, 1.0e-3,
             [](double v) { return 1.36603 * v - 0.47719 * v * v + 0.11116 * v * v * v; }, deq});
    }
    test::Check_Derivative_Table(rows);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Profile function 5 with its asymmetry factor, in double precision from the definitions.
double pv5_value(double delta, double H, double eta, double b_a, double b_b) {
    const double z = delta / H, x2 = z * z;
    const double P = (1 - eta) * 0.93943727 * std::exp(-4.0 * std::log(2.0) * x2) +
                     eta * (2.0 / Pi) / (1.0 + 4.0 * x2);
    const double Fa = 2.0 * z * std::exp(-x2), Fb = Fa * (4.0 * x2 - 3.0);
    const double A = 1.0 - (b_a * Fa + b_b * Fb);
    return (A > 0 ? A : 1.0e-4) * P / H;
}

// A batch of peaks (more than one block of lanes, and a partial one) against the definitions:
// the value, the relative derivatives by H, the peak position and eta against central
// differences, Fa / A and Fb / A, the factor held at 1e-4, and nothing beyond the window or in
// the spare lanes.
// Runs `check` through every instruction-set path of the batch kernel the processor has, so
// that the narrower paths (taken on other processors) are held to the same truths.
template <class Check>
void on_every_path(Check check) {
    using quarnel::detail::Vector_Path;
    const int widest = static_cast<int>(quarnel::detail::Widest_Vector_Path());
    for (int path = 0; path <= widest; ++path) {
        SCOPED_TRACE("kernel path " + std::to_string(path));
        quarnel::detail::Vector_Path_Limit = static_cast<Vector_Path>(path);
        check();
        quarnel::detail::Vector_Path_Limit = Vector_Path::Avx512;
    }
}

void check_batches() {
    constexpr int n = 21;
    // Room for the whole last block of lanes, whose spare entries hold what they like.
    constexpr int room = PV_Batch_Room(n);
    std::vector<float> delta(n), x0(room, 1.0e30f), inv_H(room, 0.0f), eta(room, -3.0f);
    std::vector<float> b_a(room, 1.0e30f), b_b(room, -1.0e30f);
    std::vector<float> value(room), width(room), position(room), mixing(room), fa(room), fb(room);
    for (int i = 0; i < n; ++i) {
        const float H = 0.08f + 0.01f * static_cast<float>(i % 7);
        delta[i] = H * (-2.5f + 0.25f * static_cast<float>(i));
        x0[i] = -delta[i];
        inv_H[i] = 1.0f / H;
        eta[i] = 0.1f + 0.04f * static_cast<float>(i);
        // The last block of lanes (from 16) without asymmetry, as beyond its range.
        const bool symmetric = i % 3 == 0 || i >= 16;
        b_a[i] = symmetric ? 0.0f : 0.05f;
        b_b[i] = symmetric ? 0.0f : -0.02f;
    }
    b_a[4] = -5.0f;  // an asymmetry factor that would fall below 0 at z = -1.5
    PV_Asym_Peaks p;
    p.Count = n;
    // At the point 0, with the window |z| <= 2.1.
    p.X = 0.0f, p.Window2 = 2.1f * 2.1f;
    p.X0 = x0.data(), p.Inv_H = inv_H.data(), p.Eta = eta.data();
    p.Asym_A = b_a.data(), p.Asym_B = b_b.data();
    p.Value = value.data(), p.Width = width.data(), p.Position = position.data();
    p.Mixing = mixing.data(), p.Asym_Fa = fa.data(), p.Asym_Fb = fb.data();
    Calc_PV_Asym_Profiles(p);
    std::vector<test::Derivative_Row> rows;
    for (int i = 0; i < n; ++i) {
        const double H = 1.0 / inv_H[i], d = delta[i], e = eta[i], ba = b_a[i], bb = b_b[i];
        if (std::fabs(d / H) > 2.1) {
            for (const float out : {value[i], width[i], position[i], mixing[i], fa[i], fb[i]})
                EXPECT_EQ(out, 0.0f) << i;
            continue;
        }
        const double V = pv5_value(d, H, e, ba, bb);
        EXPECT_NEAR(value[i], V, 2.0e-6 * V) << i;
        const double z = d / H, F1 = 2.0 * z * std::exp(-z * z), F2 = F1 * (4.0 * z * z - 3.0);
        const double A = 1.0 - (ba * F1 + bb * F2);
        if (A > 0) {
            EXPECT_NEAR(fa[i], F1 / A, 1.0e-5) << i;
            EXPECT_NEAR(fb[i], F2 / A, 1.0e-5) << i;
        } else {
            EXPECT_EQ(fa[i], 0.0f);
            EXPECT_EQ(fb[i], 0.0f);
        }
        const std::string at = " peak " + std::to_string(i);
        // Relative derivatives: d ln Value, scaled by the derivative's size in its own unit.
        rows.push_back({"width" + at, H, 1.0e-4 * H,
                        [=](double h) { return std::log(pv5_value(d, h, e, ba, bb)); }, width[i],
                        0.05 / H});
        rows.push_back({"position" + at, 0.0, 1.0e-4 * H,
                        [=](double s) { return std::log(pv5_value(d - s, H, e, ba, bb)); },
                        position[i], 0.05 / H});
        rows.push_back({"mixing" + at, e, 1.0e-4,
                        [=](double m) { return std::log(pv5_value(d, H, m, 0.0, 0.0)); }, mixing[i],
                        0.05});
    }
    EXPECT_EQ(fa[4], 0.0f);  // held
    // The spare lanes of the last block hold 0 whatever their inputs, so sums over whole blocks
    // are sums over the peaks.
    for (int i = n; i < room; ++i) {
        for (const float out : {value[i], width[i], position[i], mixing[i], fa[i], fb[i]})
            EXPECT_EQ(out, 0.0f) << i;
    }
    test::Check_Derivative_Table(rows);
}

// Peaks marked beyond the asymmetry range have no asymmetry sensitivities and otherwise the same
// outputs as without the marks: a block wholly beyond the range, one that mixes both (with and
// without coefficients inside) and a partial block inside the range with no coefficients.
void check_range_marks() {
    constexpr int n = 40;
    constexpr int room = PV_Batch_Room(n);
    std::vector<float> x0(room, 0.0f), inv_H(room, 0.0f), eta(room, 0.0f), b_a(room, 0.0f),
        b_b(room, 0.0f);
    std::vector<std::int32_t> range(room, 7);  // spare entries hold what they like
    for (int i = 0; i < n; ++i) {
        const float H = 0.05f + 0.002f * static_cast<float>(i);
        x0[i] = H * (-3.9f + 0.2f * static_cast<float>(i));
        inv_H[i] = 1.0f / H;
        eta[i] = 0.2f + 0.01f * static_cast<float>(i);
        const bool inside = i >= 16 && (i < 32 ? i % 2 == 0 : true);
        range[i] = inside ? -1 : 0;
        if (inside && i < 32 && i % 4 == 0) b_a[i] = 0.03f, b_b[i] = -0.01f;
    }
    struct Outputs {
        std::vector<float> v[6];
    };
    const auto run = [&](const std::int32_t* flags) {
        Outputs o;
        for (auto& v : o.v) v.assign(room, -1.0f);
        PV_Asym_Peaks p;
        p.Count = n, p.X = 0.0f, p.Window2 = 16.0f;
        p.X0 = x0.data(), p.Inv_H = inv_H.data(), p.Eta = eta.data();
        p.Asym_A = b_a.data(), p.Asym_B = b_b.data(), p.In_Asym_Range = flags;
        p.Value = o.v[0].data(), p.Width = o.v[1].data(), p.Position = o.v[2].data();
        p.Mixing = o.v[3].data(), p.Asym_Fa = o.v[4].data(), p.Asym_Fb = o.v[5].data();
        Calc_PV_Asym_Profiles(p);
        return o;
    };
    const Outputs all = run(nullptr), marked = run(range.data());
    for (int i = 0; i < room; ++i) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(marked.v[k][i], all.v[k][i]) << k << " peak " << i;
        const bool inside = i < n && range[i] != 0;
        EXPECT_EQ(marked.v[4][i], inside ? all.v[4][i] : 0.0f) << i;
        EXPECT_EQ(marked.v[5][i], inside ? all.v[5][i] : 0.0f) << i;
        if (i >= n) {
            for (const auto& v : marked.v) EXPECT_EQ(v[i], 0.0f) << i;
        } else if (inside && b_a[i] == 0.0f) {
            // Without coefficients: Fa = 2 z exp(-z^2), Fb = Fa (4 z^2 - 3), A = 1.
            const double z = -x0[i] * inv_H[i], Fa = 2.0 * z * std::exp(-z * z);
            EXPECT_NEAR(marked.v[4][i], Fa, 1.0e-6) << i;
            EXPECT_NEAR(marked.v[5][i], Fa * (4.0 * z * z - 3.0), 1.0e-5) << i;
        }
    }
}

TEST(PseudoVoigtKernels, AsymmetricProfileFunctionFiveInBatches) {
    on_every_path(check_batches);
}

TEST(PseudoVoigtKernels, PeaksBeyondTheAsymmetryRangeHaveNoAsymmetrySensitivities) {
    on_every_path(check_range_marks);
}

}  // namespace
}  // namespace engine
