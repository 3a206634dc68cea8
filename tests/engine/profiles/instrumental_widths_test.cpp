#include "engine/profiles/instrumental_widths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/data_test_support.h"
#include "engine/storage/instrument_resolution.h"

namespace engine {
namespace {

class InstrumentalWidths : public data_test::Job_Test {
  protected:
    // Reflection 1 at 2theta for wavelength 1, instrumental terms cleared as the caller does.
    void at_two_theta(float tt) {
        auto& r = Reflection_Arrays;
        r.GGI(1, 1) = r.CCI(1, 1) = r.ALFI(1, 1) = r.BETI(1, 1) = 0.0f;
        const float th = tt * 3.14159265f / 360.0f, t = std::tan(th);
        Set_Instrumental_Widths(1, 1, 1, tt, t * t, t, std::cos(th));
    }
    void table(std::initializer_list<float> x, std::initializer_list<float> hg) {
        auto& res = Instrument_Resolution;
        res.Table_Points(1) = static_cast<int>(x.size());
        int i = 0;
        for (float v : x) res.Tab_X(++i, 1) = v;
        i = 0;
        for (float v : hg) {
            res.Tab_HG(++i, 1) = v;
            res.Tab_HL(i, 1) = 2.0f * v;
        }
    }
};

TEST_F(InstrumentalWidths, CagliotiAndLorentzianForms) {
    auto& res = Instrument_Resolution;
    Pattern_Block.Res(1) = 1;
    res.W_inst(1, 1) = 0.01f;
    res.Y_inst(1, 1) = 0.05f;
    for (float tt : {20.0f, 75.0f, 130.0f}) {
        at_two_theta(tt);
        EXPECT_FLOAT_EQ(Reflection_Arrays.GGI(1, 1), 0.01f);
        EXPECT_NEAR(Reflection_Arrays.CCI(1, 1), 0.05f / std::cos(tt * 3.14159265f / 360.0f),
                    1.0e-7f);
    }
    // Res 3: both quadratic in 2theta; with the asymmetry flag the file's S_L and D_L.
    Pattern_Block.Res(1) = 3;
    res.U_inst(1, 1) = 1.0e-6f;
    res.X_inst(1, 1) = 2.0e-5f;
    res.Irf_Asym(1) = true;
    res.Tab_SL(1, 1) = 0.021f;
    res.Tab_DL(1, 1) = 0.034f;
    at_two_theta(50.0f);
    EXPECT_NEAR(Reflection_Arrays.GGI(1, 1), 1.0e-6f * 2500.0f + 0.01f, 1.0e-7f);
    EXPECT_NEAR(Reflection_Arrays.CCI(1, 1), 2.0e-5f * 2500.0f + 0.05f * 50.0f, 1.0e-6f);
    EXPECT_EQ(Reflection_Arrays.SL_I(1, 1), 0.021f);
    EXPECT_EQ(Reflection_Arrays.DL_I(1, 1), 0.034f);
    // Res -1: a pseudo-Voigt of FWHM 1 and mixing 0.5 is a Voigt of 0.73746 and 0.43591.
    Pattern_Block.Res(1) = -1;
    res.U_inst(1, 1) = 0.0f;
    res.W_inst(1, 1) = 1.0f;
    res.X_inst(1, 1) = 0.5f;
    res.Y_inst(1, 1) = 0.0f;
    at_two_theta(40.0f);
    EXPECT_NEAR(Reflection_Arrays.GGI(1, 1), 0.73746f * 0.73746f, 2.0e-5f);
    EXPECT_NEAR(Reflection_Arrays.CCI(1, 1), 0.43591f, 1.0e-5f);
    // A negative square gives no width rather than NaN.
    res.W_inst(1, 1) = -1.0f;
    at_two_theta(40.0f);
    EXPECT_EQ(Reflection_Arrays.GGI(1, 1), 0.0f);
    EXPECT_EQ(Reflection_Arrays.CCI(1, 1), 0.0f);
}

TEST_F(InstrumentalWidths, LookupTableRowsAndInterpolation) {
    Pattern_Block.Res(1) = 4;
    table({10.0f, 20.0f, 30.0f}, {0.1f, 0.2f, 0.4f});
    struct Case {
        float tt, ggi, cci;
    };
    // The Gaussian is interpolated as a width and squared; the Lorentzian directly.
    for (const Case& c :
         {Case{25.0f, 0.09f, 0.6f}, Case{5.0f, 0.01f, 0.2f}, Case{30.0f, 0.16f, 0.8f},
          Case{45.0f, 0.16f, 0.8f}, Case{20.0f, 0.04f, 0.4f}, Case{15.0f, 0.0225f, 0.3f}}) {
        at_two_theta(c.tt);
        EXPECT_NEAR(Reflection_Arrays.GGI(1, 1), c.ggi, 1.0e-6f) << c.tt;
        EXPECT_NEAR(Reflection_Arrays.CCI(1, 1), c.cci, 1.0e-6f) << c.tt;
    }
    // A table without rows sets nothing.
    Instrument_Resolution.Table_Points(1) = 0;
    at_two_theta(25.0f);
    EXPECT_EQ(Reflection_Arrays.CCI(1, 1), 0.0f);
    // Res 5, 6 and 7 give nothing on constant-wavelength data.
    table({10.0f, 20.0f, 30.0f}, {0.1f, 0.2f, 0.4f});
    for (int code : {5, 6, 7, 0}) {
        Pattern_Block.Res(1) = code;
        at_two_theta(25.0f);
        EXPECT_EQ(Reflection_Arrays.GGI(1, 1), 0.0f) << code;
    }
}

TEST_F(InstrumentalWidths, TimeOfFlightListsAtTheDSpacing) {
    auto& res = Instrument_Resolution;
    table({0.5f, 1.0f, 2.0f}, {10.0f, 20.0f, 40.0f});
    for (int i = 1; i <= 3; ++i) {
        res.Tab_Alpha(i, 1) = 0.1f * i;
        res.Tab_Beta(i, 1) = 0.01f * i;
        res.Tab_Shift(i, 1) = 3.0f * i;
    }
    res.Irf_AlfBet_Table(1) = true;
    Interpolate_Instrumental_Widths(1, 1, 1.5f);
    auto& r = Reflection_Arrays;
    EXPECT_NEAR(r.ALFI(1, 1), 0.25f, 1.0e-6f);
    EXPECT_NEAR(r.BETI(1, 1), 0.025f, 1.0e-7f);
    EXPECT_EQ(r.GGI(1, 1), 0.0f);  // only the alpha-beta lists were given
    EXPECT_EQ(r.CCI(1, 1), 0.0f);
    EXPECT_EQ(r.SL_I(1, 1), 0.0f);
    res.Irf_SigGam_Table(1) = true;
    res.Irf_Shift_Table(1) = true;
    Interpolate_Instrumental_Widths(1, 1, 0.75f);
    EXPECT_NEAR(r.GGI(1, 1), 15.0f, 1.0e-5f);  // sigma^2 is not squared again
    EXPECT_NEAR(r.CCI(1, 1), 30.0f, 1.0e-5f);
    EXPECT_NEAR(r.SL_I(1, 1), 4.5f, 1.0e-5f);
}

}  // namespace
}  // namespace engine
