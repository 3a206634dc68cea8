/*
 * Checks the factor that Calc_Reflection_Intensity_Factor returns through its reference argument
 * against closed forms worked out in double precision. The fixture puts pattern 1 into a plain
 * constant-wavelength state, in which the factor is the bare Lorentz term. The tests then switch
 * on one effect after another in the shared Pattern_Block and expect that term times the effect's
 * own factor. Settings stay in force within a test, so later expectations there also depend on
 * earlier assignments.
 */
#include "engine/data/reflections_intensity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data_test_support.h"

namespace engine {
namespace {

constexpr double Deg = 3.14159265358979323846 / 180.0;

class IntensityFactor : public data_test::Job_Test {
  protected:
    // LP of phase `phase` at 2theta in degrees, wavelength 1.
    float lp(double two_theta, int phase = 1) {
        // The sine and cosine passed on are those of theta, half the angle given, while the
        // position stays 2theta in degrees.
        const double th = two_theta * Deg / 2.0;
        float v = 0.0f;
        Calc_Reflection_Intensity_Factor(phase, 1, 0.0f, static_cast<float>(std::sin(th)),
                                         static_cast<float>(std::cos(th)),
                                         static_cast<float>(two_theta), v, 1);
        return v;
    }
    // The reference 1 / (2 sin^2 theta cos theta): at 90 degrees 1 / (2 * 0.5 * 0.7071) = 1.4142.
    static double lorentz(double two_theta) {
        const double s = std::sin(two_theta * Deg / 2.0), c = std::cos(two_theta * Deg / 2.0);
        return 1.0 / (2.0 * s * s * c);
    }
    // The base class is set up first, so that these values are the ones the tests start from.
    void SetUp() override {
        Job_Test::SetUp();
        auto& pb = Pattern_Block;
        pb.Uni(1) = 0;
        pb.Ilo(1) = 0;
        pb.Job(1) = 1;
        pb.Cor(1) = 0;
        pb.muR(1, 1) = 0.0f;
        pb.Sent0(1) = 0.0f;
        pb.Cthm(1) = 0.0f;
    }
};

TEST_F(IntensityFactor, LorentzPolarisationClosedForms) {
    // The tolerance scales with the term, which falls from about 66 at 10 degrees to about 1.4 at
    // 127.5.
    for (double tt : {10.0, 33.0, 90.0, 127.5}) {
        EXPECT_NEAR(lp(tt), lorentz(tt), 2.0e-6 * lorentz(tt)) << tt;
    }
    // X-rays with a monochromator: (1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta); at
    // 90 degrees the factor is 1 whatever Cthm.
    Pattern_Block.Job(1) = 0;
    EXPECT_NEAR(lp(40.0), lorentz(40.0), 2.0e-6 * lorentz(40.0));
    Pattern_Block.Cthm(1) = 1.0f;
    EXPECT_NEAR(lp(90.0), lorentz(90.0), 2.0e-6 * lorentz(90.0));
    Pattern_Block.Cthm(1) = 0.8f;
    for (double tt : {20.0, 65.0, 140.0}) {
        const double p = std::pow(std::cos(tt * Deg), 2);
        EXPECT_NEAR(lp(tt), (1.0 + 0.8 * p) * lorentz(tt), 5.0e-6 * lorentz(tt)) << tt;
    }
    // Debye-Scherrer with a polarisation fraction R: 1 - R + R cos^2 2theta.
    Pattern_Block.Ilo(1) = 3;
    // Cthm is still 0.8 here, yet the expected value holds R alone: 0.7 + 0.3 * 0.4132 = 0.824 at
    // 50 degrees.
    Pattern_Block.Rpolarz(1) = 0.3f;
    const double p = std::pow(std::cos(50.0 * Deg), 2);
    EXPECT_NEAR(lp(50.0), (0.7 + 0.3 * p) * lorentz(50.0), 5.0e-6 * lorentz(50.0));
}

TEST_F(IntensityFactor, IlluminatedLengthBelowSent0) {
    Pattern_Block.Job(1) = 0;
    Pattern_Block.Sent0(1) = 10.0f;
    // Sent0 is a 2theta, so its half enters the sine: 0.0436 / 0.0872 = 0.50 at 5 degrees. The
    // ratio reaches 1 at 10 degrees, and from there on no reduction is expected.
    const double B = std::sin(2.5 * Deg) / std::sin(5.0 * Deg);
    EXPECT_NEAR(lp(5.0), B * lorentz(5.0), 5.0e-6 * lorentz(5.0));
    EXPECT_NEAR(lp(10.0), lorentz(10.0), 5.0e-6 * lorentz(10.0));
    EXPECT_NEAR(lp(30.0), lorentz(30.0), 5.0e-6 * lorentz(30.0));
}

TEST_F(IntensityFactor, SampleAbsorption) {
    // Short-cylinder formula of a Debye-Scherrer sample (Ilo 0, Iabscor 2).
    Pattern_Block.Iabscor(1) = 2;
    Pattern_Block.muR(1, 1) = 0.4f;
    const double s2 = std::pow(std::sin(30.0 * Deg), 2);
    // With sin^2 theta = 0.25 the exponent is 0.4 * (-1.7041 + 0.0746) = -0.652, so A is about
    // 0.521.
    const double A = std::exp(0.4 * (-1.7133 + 0.0368 * s2 + (0.0927 + 0.375 * s2) * 0.4));
    EXPECT_NEAR(lp(60.0), A * lorentz(60.0), 5.0e-6 * lorentz(60.0));
    // Multilayer sample (Ilo 5): the first phase lies under no other layer; the second under
    // the first, exp(-2 mu1 / sin theta).
    Pattern_Block.Ilo(1) = 5;
    Pattern_Block.Job(1) = 2;
    Pattern_Block.Rmua(1, 1) = 0.2f;
    Pattern_Block.Rmua(2, 1) = 0.5f;
    const double s = std::sin(30.0 * Deg);
    // A layer's own share is (1 - exp(-2 mu / sin theta)) / (2 mu): 1.377 for mu = 0.2 and 0.865
    // for mu = 0.5. Iabscor and muR keep their values from above, but no cylinder factor is
    // expected with Ilo 5.
    const double own1 = 0.5 * (1.0 - std::exp(-0.4 / s)) / 0.2;
    const double own2 = 0.5 * (1.0 - std::exp(-1.0 / s)) / 0.5;
    EXPECT_NEAR(lp(60.0, 1), own1 * lorentz(60.0), 5.0e-6 * lorentz(60.0));
    EXPECT_NEAR(lp(60.0, 2), std::exp(-0.4 / s) * own2 * lorentz(60.0), 5.0e-6 * lorentz(60.0));
}

TEST_F(IntensityFactor, TimeOfFlightEnergyAndCorrections) {
    Pattern_Block.Uni(1) = 1;
    Global_Params.Global_Param_Values(9, 1) = 2.0f * std::sin(45.0f * 3.14159265f / 180.0f);
    float v;
    Calc_Reflection_Intensity_Factor(1, 1, 1.0f, 0.0f, 0.0f, 5000.0f, v, 1);
    // At d = 1 the fourth power of d is 1, which leaves sin 45 degrees; d = 1.5 multiplies it by
    // 5.0625.
    EXPECT_NEAR(v, 0.70711f, 1.0e-5f);
    Calc_Reflection_Intensity_Factor(1, 1, 1.5f, 0.0f, 0.0f, 5000.0f, v, 1);
    EXPECT_NEAR(v, 0.70711f * 1.5f * 1.5f * 1.5f * 1.5f, 1.0e-4f);
    Pattern_Block.Uni(1) = 2;
    Calc_Reflection_Intensity_Factor(1, 1, 1.5f, 0.0f, 0.0f, 30.0f, v, 1);
    // For energy dispersion the expected factor is d^2 = 1.5^2, with the sine and cosine arguments
    // at zero.
    EXPECT_FLOAT_EQ(v, 2.25f);

    // The correction table is interpolated at the position, its end intervals carried on; the
    // polynomial is c1 + c2 t + c3 t^2.
    Pattern_Block.Uni(1) = 0;
    auto& pb = Pattern_Block;
    pb.Cor(1) = 1;
    pb.Corr_Table_Points(1) = 3;
    const float table[3][2] = {{20.0f, 1.0f}, {40.0f, 1.2f}, {80.0f, 0.8f}};
    for (int i = 1; i <= 3; ++i) {
        pb.Corr_Table(1, i, 1) = table[i - 1][0];
        pb.Corr_Table(2, i, 1) = table[i - 1][1];
    }
    EXPECT_NEAR(lp(30.0), 1.1 * lorentz(30.0), 5.0e-6 * lorentz(30.0));
    EXPECT_NEAR(lp(60.0), 1.0 * lorentz(60.0), 5.0e-6 * lorentz(60.0));
    // Beyond the last point the slope of -0.01 per degree goes on: 0.8 - 20 * 0.01 = 0.6. Below
    // the first, 1.0 - 10 * 0.01 = 0.9.
    EXPECT_NEAR(lp(100.0), 0.6 * lorentz(100.0), 5.0e-6 * lorentz(100.0));
    EXPECT_NEAR(lp(10.0), 0.9 * lorentz(10.0), 5.0e-6 * lorentz(10.0));
    // The table is switched off so that the polynomial acts alone.
    pb.Cor(1) = 0;
    pb.Corr_Poly_Flag(1) = true;
    pb.Corr_Poly_Count(1) = 3;
    pb.Corr_Poly_Coeffs(1, 1) = 1.0f;
    pb.Corr_Poly_Coeffs(2, 1) = 0.01f;
    pb.Corr_Poly_Coeffs(3, 1) = -1.0e-4f;
    EXPECT_NEAR(lp(50.0), (1.0 + 0.5 - 0.25) * lorentz(50.0), 5.0e-6 * lorentz(50.0));
}

}  // namespace
}  // namespace engine
