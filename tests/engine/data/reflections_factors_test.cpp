// The factors of a listed reflection formed again at its present place: the intensity factor
// (the entry's weight times LP) and the instrumental terms of a resolution file, with their
// changes along the place, against the closed forms of each kind of data.

#include "engine/data/reflections_factors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data_test_support.h"
#include "engine/storage/instrument_resolution.h"

namespace engine {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Deg2 = 360.0 / Pi;  // degrees of 2theta per radian of theta

class Reformed_Factors_Test : public data_test::Job_Test {
  protected:
    void SetUp() override {
        Job_Test::SetUp();
        auto& pb = Pattern_Block;
        pb.Ilo(1) = 0;
        pb.Cor(1) = 0;
        pb.muR(1, 1) = 0.0f;
        pb.Sent0(1) = 0.0f;
        Reflection_Arrays.Intensity_Weight(1, 1) = 3.0f;
    }
    static float Column_3() {
        return Reflection_Arrays.REFS(1, refs_column::profile::Intensity_Factor, 1);
    }
};

// X-rays with a monochromator (Cthm 0.8): LP = (1 + C cos^2 2theta) / (2 sin^2 theta cos theta),
// whose logarithm changes per radian of theta by -4 C cos 2theta sin 2theta / (1 + C cos^2
// 2theta) - 2 cot theta + tan theta.
TEST_F(Reformed_Factors_Test, ConstantWavelengthFactorAndItsChangeWithTheBraggAngle) {
    auto& pb = Pattern_Block;
    pb.Uni(1) = 0;
    pb.Job(1) = 0;
    pb.Cthm(1) = 0.8f;
    for (const double two_theta : {18.0, 47.5, 96.0, 151.0}) {
        const double th = two_theta * Pi / 360.0, C = 0.8;
        const double s = std::sin(th), c = std::cos(th), c2 = std::cos(2.0 * th);
        const double p = 1.0 + C * c2 * c2;
        const double LP = p / (2.0 * s * s * c);
        const double slope = (-4.0 * C * c2 * std::sin(2.0 * th) / p - 2.0 * c / s + s / c) / Deg2;
        const Reformed_Factors f = Reform_CW_Factors(1, 1, 1, 1, static_cast<float>(th),
                                                     static_cast<float>(two_theta), true);
        EXPECT_NEAR(Column_3(), 3.0 * LP, 1.0e-5 * 3.0 * LP) << two_theta;
        EXPECT_NEAR(f.ln_LP, slope, 1.0e-4 * std::fabs(slope) + 1.0e-6) << two_theta;
    }
}

// Energy dispersive: LP = d^2, ln LP changing by 2/d; time of flight: LP = 0.5 G9 d^4 g(t) with
// the correction polynomial g(t) = 1 + 2e-4 t, ln LP changing by 4/d at a fixed t and by
// 2e-4 / g(t) with t.
TEST_F(Reformed_Factors_Test, EnergyAndTimeOfFlightFactorsAndTheirChanges) {
    auto& pb = Pattern_Block;
    pb.Uni(1) = 2;
    const Reformed_Factors e = Reform_Energy_Factors(1, 1, 1, 1, 2.1f, 33.857f, true);
    EXPECT_NEAR(Column_3(), 3.0 * 2.1 * 2.1, 1.0e-5);
    EXPECT_NEAR(e.ln_LP, 2.0 / 2.1, 1.0e-6);
    EXPECT_EQ(e.ln_LP_t, 0.0f);

    pb.Uni(1) = 1;
    Global_Params.Global_Param_Values(global_slot::TOF_2Theta, 1) = 1.4142136f;
    pb.Corr_Poly_Flag(1) = true;
    pb.Corr_Poly_Count(1) = 2;
    pb.Corr_Poly_Coeffs(1, 1) = 1.0f, pb.Corr_Poly_Coeffs(2, 1) = 2.0e-4f;
    const double d = 1.7, t = 5000.0, g = 1.0 + 2.0e-4 * t;
    const Reformed_Factors f =
        Reform_TOF_Factors(1, 1, 1, static_cast<float>(d), static_cast<float>(t), true);
    const double LP = 0.5 * 1.4142136 * std::pow(d, 4) * g;
    EXPECT_NEAR(Column_3(), 3.0 * LP, 1.0e-5 * 3.0 * LP);
    EXPECT_NEAR(f.ln_LP, 4.0 / d, 1.0e-6);
    EXPECT_NEAR(f.ln_LP_t, 2.0e-4 / g, 1.0e-3 * 2.0e-4 / g);
}

// An entry whose weight is 0 keeps column 3 as the list built it (the intensities a reflection
// file gives a phase of fixed intensities hold the factor of the positions they were measured
// at) wherever the cycles move it, and nothing of the factor changes with the place. Built with
// the weight 3 at 2theta 40 degrees, X-rays with a monochromator (Cthm 0.8): 3 LP(40) with LP =
// (1 + C cos^2 2theta) / (2 sin^2 theta cos theta); energy dispersive at d = 1.5: 3 d^2.
TEST_F(Reformed_Factors_Test, EntryOfWeightZeroKeepsItsFactor) {
    auto& pb = Pattern_Block;
    auto& weight = Reflection_Arrays.Intensity_Weight(1, 1);
    const auto LP = [](double two_theta) {
        const double th = two_theta * Pi / 360.0, C = 0.8;
        const double s = std::sin(th), c2 = std::cos(2.0 * th);
        return (1.0 + C * c2 * c2) / (2.0 * s * s * std::cos(th));
    };
    const auto reform_at = [](double two_theta) {
        return Reform_CW_Factors(1, 1, 1, 1, static_cast<float>(two_theta * Pi / 360.0),
                                 static_cast<float>(two_theta), true);
    };
    pb.Uni(1) = 0;
    pb.Job(1) = 0;
    pb.Cthm(1) = 0.8f;
    reform_at(40.0);
    const double kept = 3.0 * LP(40.0);
    ASSERT_NEAR(Column_3(), kept, 1.0e-5 * kept);
    weight = 0.0f;
    for (const double two_theta : {40.0, 41.5, 75.0, 140.0}) {
        const Reformed_Factors f = reform_at(two_theta);
        EXPECT_NEAR(Column_3(), kept, 1.0e-5 * kept) << two_theta;
        EXPECT_EQ(f.ln_LP, 0.0f) << two_theta;
    }
    // With its weight back the factor follows the place again.
    weight = 3.0f;
    reform_at(75.0);
    EXPECT_NEAR(Column_3(), 3.0 * LP(75.0), 1.0e-5 * 3.0 * LP(75.0));

    pb.Uni(1) = 2;
    Reform_Energy_Factors(1, 1, 1, 1, 1.5f, 47.4f, true);
    ASSERT_NEAR(Column_3(), 3.0 * 1.5 * 1.5, 1.0e-5);
    weight = 0.0f;
    const Reformed_Factors e = Reform_Energy_Factors(1, 1, 1, 1, 2.1f, 33.857f, true);
    EXPECT_NEAR(Column_3(), 3.0 * 1.5 * 1.5, 1.0e-5);
    EXPECT_EQ(e.ln_LP, 0.0f);
}

// A resolution file's widths follow the reflection: constant wavelength (Res 1) GGI = U tan^2 +
// V tan + W and CCI = X tan + Y / cos + Z of theta, changing per degree of 2theta by
// (2 U tan + V) sec^2 / Deg2 and (X sec^2 + Y sin / cos^2) / Deg2; energy dispersive GGI = U E^2
// + V E + W, CCI = X E + Y + Z, changing per keV by 2 U E + V and X; time of flight the lists by
// d, changing by the slope of the interval d lies in.
TEST_F(Reformed_Factors_Test, InstrumentalWidthsFollowThePlace) {
    auto& pb = Pattern_Block;
    auto& ir = Instrument_Resolution;
    auto& ra = Reflection_Arrays;
    pb.Res(1) = 1;
    ir.U_inst(1, 1) = 0.03f, ir.V_inst(1, 1) = -0.01f, ir.W_inst(1, 1) = 0.02f;
    ir.X_inst(1, 1) = 0.04f, ir.Y_inst(1, 1) = 0.015f, ir.Z_inst(1, 1) = 0.005f;
    const double U = 0.03, V = -0.01, W = 0.02, X = 0.04, Y = 0.015, Z = 0.005;

    pb.Uni(1) = 0;
    const double th = 0.55, t = std::tan(th), c = std::cos(th), sec2 = 1.0 + t * t;
    const Reformed_Factors cw =
        Reform_CW_Factors(1, 1, 1, 1, static_cast<float>(th), static_cast<float>(th * Deg2), true);
    EXPECT_NEAR(ra.GGI(1, 1), U * t * t + V * t + W, 1.0e-6);
    EXPECT_NEAR(ra.CCI(1, 1), X * t + Y / c + Z, 1.0e-6);
    EXPECT_NEAR(cw.slope.GGI, (2.0 * U * t + V) * sec2 / Deg2, 1.0e-7);
    EXPECT_NEAR(cw.slope.CCI, (X * sec2 + Y * std::sin(th) / (c * c)) / Deg2, 1.0e-7);

    pb.Uni(1) = 2;
    const double E = 31.5;
    const Reformed_Factors ed =
        Reform_Energy_Factors(1, 1, 1, 1, 2.3f, static_cast<float>(E), true);
    EXPECT_NEAR(ra.GGI(1, 1), U * E * E + V * E + W, 1.0e-5 * U * E * E);
    EXPECT_NEAR(ra.CCI(1, 1), X * E + Y + Z, 1.0e-6);
    EXPECT_NEAR(ed.slope.GGI, 2.0 * U * E + V, 1.0e-4);
    EXPECT_NEAR(ed.slope.CCI, X, 1.0e-5);

    pb.Uni(1) = 1;
    ir.Irf_SigGam_Table(1) = ir.Irf_AlfBet_Table(1) = true;
    ir.Table_Points(1) = 3;
    const float d[] = {1.0f, 2.0f, 3.0f}, sig[] = {10.0f, 30.0f, 40.0f},
                alpha[] = {0.3f, 0.2f, 0.1f};
    for (int i = 1; i <= 3; ++i)
        ir.Tab_X(i, 1) = d[i - 1], ir.Tab_HG(i, 1) = sig[i - 1], ir.Tab_Alpha(i, 1) = alpha[i - 1];
    const Reformed_Factors tof = Reform_TOF_Factors(1, 1, 1, 1.25f, 2500.0f, true);
    EXPECT_NEAR(ra.GGI(1, 1), 15.0, 1.0e-5);
    EXPECT_NEAR(ra.ALFI(1, 1), 0.275, 1.0e-6);
    EXPECT_NEAR(tof.slope.GGI, 20.0, 1.0e-2);
    EXPECT_NEAR(tof.slope.ALFI, -0.1, 1.0e-4);
    EXPECT_EQ(ra.SL_I(1, 1), 0.0f);  // no shift list was given
}

}  // namespace
}  // namespace engine
