#include "engine/profiles/cw_widths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// A reflection at 2theta = 70 degrees, every term non-zero and of its own size, so that a term
// dropped, swapped or taken with the wrong sign moves the widths.
struct Reflection_At_70 {
    double theta = 35.0 * M_PI / 180.0;
    double t = std::tan(theta), c = std::cos(theta);
    float tan_t = static_cast<float>(t), cos_t = static_cast<float>(c);
    float cos2 = static_cast<float>(c * c);
};

CW_Width_Terms every_term(bool tch) {
    return {.U = 0.21f,
            .V = -0.13f,
            .W = 0.052f,
            .IG = 0.0071f,
            .X = 0.031f,
            .Y = 0.047f,
            .strain = 0.0029f,
            .lor_str = 0.35f,
            .size = 0.0063f,
            .ggi = 0.0011f,
            .cci = 0.0017f,
            .layer2 = 0.00041f,
            .dHG2 = 0.0023f,
            .dHL = -0.0019f,
            .dU = 0.0037f,
            .dY = 0.0043f,
            .tch = tch};
}

// The Caglioti width with the Gaussian size term and the strain's Gaussian share, and the
// Thompson-Cox-Hastings Lorentzian width, written out in double precision.
const char* order_name(CW_Width_Order order) {
    switch (order) {
        case CW_Width_Order::General:
            return "general";
        case CW_Width_Order::Fast_Nuclear:
            return "fast nuclear";
        case CW_Width_Order::Reflection_List:
            return "reflection list";
    }
    return "";
}
constexpr CW_Width_Order Every_Order[] = {CW_Width_Order::General, CW_Width_Order::Fast_Nuclear,
                                          CW_Width_Order::Reflection_List};

TEST(CW_Widths, EveryOrderGivesTheWidthsOfTheFormula) {
    const Reflection_At_70 r;
    const CW_Width_Terms p = every_term(true);
    const double t = r.t, c = r.c, xi = p.lor_str, S = p.strain;
    const double Up = p.U + p.dU + (1.0 - xi) * (1.0 - xi) * S;
    const double Xp = p.X + xi * std::sqrt(S), Yp = p.Y + p.size + p.dY;
    const double HG2 = Up * t * t + p.V * t + p.W + p.ggi + p.dHG2 + p.IG / (c * c) + p.layer2;
    const double HL = Xp * t + Yp / c + p.cci + p.dHL;
    for (const CW_Width_Order order : Every_Order) {
        SCOPED_TRACE(order_name(order));
        const CW_Widths w = Calc_CW_Widths(p, r.tan_t, r.cos2, r.cos_t, order);
        EXPECT_NEAR(w.HG2, HG2, 2.0e-6 * HG2);
        EXPECT_NEAR(w.HL, HL, 2.0e-6 * HL);
        EXPECT_NEAR(w.Up, Up, 2.0e-6 * Up);
        EXPECT_NEAR(w.Xp, Xp, 2.0e-6 * Xp);
        EXPECT_NEAR(w.Yp, Yp, 2.0e-6 * Yp);
    }
}

// Other peaks take the whole strain into U and the special reflection's additions to U and Y not
// at all, and have no Lorentzian width.
TEST(CW_Widths, OtherPeaksTakeTheWholeStrainAndNoLorentzianWidth) {
    const Reflection_At_70 r;
    const CW_Width_Terms p = every_term(false);
    const double t = r.t, c = r.c;
    const double Up = p.U + p.strain;
    const double HG2 = Up * t * t + p.V * t + p.W + p.ggi + p.dHG2 + p.IG / (c * c) + p.layer2;
    for (const CW_Width_Order order : Every_Order) {
        SCOPED_TRACE(order_name(order));
        const CW_Widths w = Calc_CW_Widths(p, r.tan_t, r.cos2, r.cos_t, order);
        EXPECT_NEAR(w.HG2, HG2, 2.0e-6 * HG2);
        EXPECT_NEAR(w.Up, Up, 2.0e-6 * Up);
        EXPECT_EQ(w.HL, 0.0f);
        EXPECT_EQ(w.Xp, 0.0f);
        EXPECT_EQ(w.Yp, 0.0f);
        EXPECT_EQ(w.HR2, 0.0f);  // no split peak
    }
}

// A split peak's high-angle side: its own U, V, W with IG, the strain and its side term; a
// negative square is fixed like the low side's.
TEST(CW_Widths, SplitPeakHighSideFromItsOwnTerms) {
    const Reflection_At_70 r;
    CW_Width_Terms p = every_term(false);
    p.side2 = 0.0031f;
    p.split = true;
    p.right = {
        .U = 0.17f, .V = -0.09f, .W = 0.061f, .IG = 0.0053f, .strain = 0.0027f, .side2 = 0.0013f};
    const CW_Right_Side_Terms& q = p.right;
    const double t = r.t, c = r.c;
    const double HR2 = (q.U + q.strain) * t * t + q.V * t + q.W + q.IG / (c * c) + q.side2;
    const double HG2 = (p.U + p.strain) * t * t + p.V * t + p.W + p.ggi + p.dHG2 + p.IG / (c * c) +
                       p.layer2 + p.side2;
    for (const CW_Width_Order order : {CW_Width_Order::General, CW_Width_Order::Reflection_List}) {
        SCOPED_TRACE(order_name(order));
        const CW_Widths w = Calc_CW_Widths(p, r.tan_t, r.cos2, r.cos_t, order);
        EXPECT_NEAR(w.HR2, HR2, 2.0e-6 * HR2);
        EXPECT_NEAR(w.HR, std::sqrt(HR2), 2.0e-6 * std::sqrt(HR2));
        EXPECT_FALSE(w.HR_fixed);
        EXPECT_NEAR(w.HG2, HG2, 2.0e-6 * HG2);
        CW_Width_Terms negative = p;
        negative.right.W = -1.0f;
        const CW_Widths f = Calc_CW_Widths(negative, r.tan_t, r.cos2, r.cos_t, order);
        EXPECT_TRUE(f.HR_fixed);
        EXPECT_EQ(f.HR, Fixed_Width);
        EXPECT_FALSE(f.HG_fixed);
    }
}

}  // namespace
}  // namespace engine
