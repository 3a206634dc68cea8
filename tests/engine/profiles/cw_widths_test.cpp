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
TEST(CW_Widths, BothOrdersGiveTheWidthsOfTheFormula) {
    const Reflection_At_70 r;
    const CW_Width_Terms p = every_term(true);
    const double t = r.t, c = r.c, xi = p.lor_str, S = p.strain;
    const double Up = p.U + p.dU + (1.0 - xi) * (1.0 - xi) * S;
    const double Xp = p.X + xi * std::sqrt(S), Yp = p.Y + p.size + p.dY;
    const double HG2 = Up * t * t + p.V * t + p.W + p.ggi + p.dHG2 + p.IG / (c * c) + p.layer2;
    const double HL = Xp * t + Yp / c + p.cci + p.dHL;
    for (const CW_Width_Order order : {CW_Width_Order::General, CW_Width_Order::Fast_Nuclear}) {
        SCOPED_TRACE(order == CW_Width_Order::General ? "general" : "fast nuclear");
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
    const CW_Widths w = Calc_CW_Widths(p, r.tan_t, r.cos2, r.cos_t);
    EXPECT_NEAR(w.HG2, HG2, 2.0e-6 * HG2);
    EXPECT_NEAR(w.Up, Up, 2.0e-6 * Up);
    EXPECT_EQ(w.HL, 0.0f);
    EXPECT_EQ(w.Xp, 0.0f);
    EXPECT_EQ(w.Yp, 0.0f);
}

}  // namespace
}  // namespace engine
