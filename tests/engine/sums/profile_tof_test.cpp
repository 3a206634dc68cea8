// The time-of-flight profile of a cycle: every derivative of the calculated pattern against
// central differences of the pattern recomputed through the same point loop, for every profile
// code of time-of-flight data; the peak parameters' clamps and edge cases; the windows of the
// contributing reflections; profile codes outside the time-of-flight set.

#include "engine/sums/profile_tof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/storage/instrument_resolution.h"
#include "engine/sums/profile_common.h"
#include "profile_cw_fixture.h"

namespace {

using namespace engine;
using profile_test::Param;
using profile_test::Points;

constexpr float T0 = 3500.0f, T_Step = 10.6f, Dtt1 = 2000.0f, Dtt2 = -1.5f;

// Five reflections of a cubic cell (a = 4.2) in increasing time of flight between 3.7 and 8.4
// ms, one phase in profile matching, a polynomial background with its inverse terms; each
// profile code with values of its own vocabulary.
class Profile_TOF : public profile_test::Profile_CW {
  protected:
    void Make(int code) override {
        auto& pb = Pattern_Block;
        auto& ra = Reflection_Arrays;
        // Windows that end where the peaks have died away; they stay as the cycle set them while
        // the differences are taken.
        Make_Points(1, T0, T_Step, 12.0f, 6000.0f);
        pb.Dtt1_Total(1) = Dtt1;
        pb.Dtt2_Total(1) = Dtt2;
        // In increasing time of flight.
        const int hkl[5][3] = {{2, 1, 0}, {2, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 0, 0}};
        Make_Phase(code, hkl);
        const auto set = [](int s, float v) {
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = v;
        };
        set(1, 50.0f);                                // Scale
        set(3, 5.0f), set(4, 60.0f), set(5, 40.0f);   // Sig-2 Sig-1 Sig-0
        set(34, 1.0f);                                // Z1
        set(46, 0.3f), set(47, 3.0f), set(48, 1.0f);  // Gam-2 Gam-1 Gam-0
        set(49, 0.5f);                                // LStr
        auto& g = Global_Params.Global_Param_Values;
        g(1, 1) = 4.0f, g(2, 1) = Dtt1, g(3, 1) = Dtt2;       // Zero Dtt1 Dtt2
        g(9, 1) = 1.4142135f;                                 // 2 sin(theta) of a 90 degree bank
        g(14, 1) = 20.0f, g(15, 1) = 3.0f, g(16, 1) = -2.0f;  // Bck_0 .. Bck_2
        g(23, 1) = 1.0e5f, g(24, 1) = 1.0e8f, g(25, 1) = 1.0e11f;  // Bck_9 .. Bck_11
        switch (code) {
            case 7:
                set(33, 0.2f);  // LorStr
                break;
            case 9:
                set(14, 0.05f), set(36, 0.05f);   // Alpha0 Alpha1
                set(35, 0.02f), set(37, 0.005f);  // Beta0 Beta1
                break;
            case 10:
                set(14, 10.0f), set(36, 2.0f), set(35, 30.0f), set(37, 5.0f);
                set(60, 14.0f), set(62, 1.0f), set(61, 40.0f), set(63, 2.0f);
                g(4, 1) = 6.0f;                     // Ztherm
                g(5, 1) = 1990.0f, g(6, 1) = 3.0f;  // Dtt1t Dtt2t
                g(7, 1) = 0.4f, g(8, 1) = 5.0f;     // Xcross Wcross
                pb.Dtt1t_Total(1) = 1990.0f;
                pb.Dtt2t_Total(1) = 3.0f;
                break;
            case 13:
                set(14, 5.0f), set(36, 3.0f);  // Alpha0 Alpha1
                set(35, 40.0f);                // Beta0
                set(37, 30.0f);                // Kappa
                // Per-reflection parts of the constants, which their coefficients leave out.
                for (int j = 1; j <= 5; ++j) ra.ALFI(j, 1) = 0.01f, ra.BETI(j, 1) = 0.004f;
                break;
            default:
                break;
        }
    }
    void Peak(int r, int& fg, int& fl) override { Calc_TOF_Peak_Params(r, 1, fg, fl); }
    void Point(int i, float x) override {
        int point = i;
        Calc_TOF_Profile(point, 1, x);
    }
    void Step(int& fg, int& fl) override { Run_TOF_Pattern_Step(1, fg, fl); }
    // The conversion constants act through the pattern's totals.
    float& Value(const Param& p) override {
        auto& pb = Pattern_Block;
        if (p.global) switch (p.slot) {
                case 2:
                    return pb.Dtt1_Total(1);
                case 3:
                    return pb.Dtt2_Total(1);
                case 5:
                    return pb.Dtt1t_Total(1);
                case 6:
                    return pb.Dtt2t_Total(1);
                default:
                    break;
            }
        return Profile_CW::Value(p);
    }
};

const Param Scale{"Scale", false, 1, 0.05f};
const Param Cell_A{"Cell_A", false, 6, 2.0e-5f};
const Param Sig2{"Sig-2", false, 3, 0.05f}, Sig1{"Sig-1", false, 4, 0.5f};
const Param Sig0{"Sig-0", false, 5, 4.0f}, Z1{"Z1", false, 34, 0.05f};
const Param Gam2{"Gam-2", false, 46, 0.01f}, Gam1{"Gam-1", false, 47, 0.05f};
const Param Gam0{"Gam-0", false, 48, 0.05f}, LStr{"LStr", false, 49, 0.05f};
const Param Zero{"Zero", true, 1, 0.5f}, Dtt1_{"Dtt1", true, 2, 0.25f};
const Param Dtt2_{"Dtt2", true, 3, 0.1f};
const Param Bck0{"Bck_0", true, 14, 1.0f}, Bck1{"Bck_1", true, 15, 1.0f};
const Param Bck9{"Bck_9", true, 23, 1.0e3f}, Bck10{"Bck_10", true, 24, 1.0e6f};
const Param Bck11{"Bck_11", true, 25, 1.0e9f};
const Param Alpha0_9{"Alpha0", false, 14, 2.0e-4f}, Alpha1_9{"Alpha1", false, 36, 2.0e-4f};
const Param Beta0_9{"Beta0", false, 35, 1.0e-4f}, Beta1_9{"Beta1", false, 37, 1.0e-4f};
const Param Alpha0_10{"Alpha0", false, 14, 0.05f}, Alpha1_10{"Alpha1", false, 36, 0.02f};
const Param Beta0_10{"Beta0", false, 35, 0.1f}, Beta1_10{"Beta1", false, 37, 0.05f};
const Param Alph0t{"Alph0t", false, 60, 0.05f}, Alph1t{"Alph1t", false, 62, 0.02f};
const Param Beta0t{"Beta0t", false, 61, 0.1f}, Beta1t{"Beta1t", false, 63, 0.05f};
const Param Ztherm{"Ztherm", true, 4, 0.5f}, Dtt1t{"Dtt1t", true, 5, 0.25f};
const Param Dtt2t{"Dtt2t", true, 6, 1.0f};
const Param Xcross{"Xcross", true, 7, 0.002f}, Wcross{"Wcross", true, 8, 0.1f};
const Param Alpha0_13{"Alpha0", false, 14, 0.02f}, Alpha1_13{"Alpha1", false, 36, 0.01f};
const Param Beta0_13{"Beta0", false, 35, 0.1f}, Kappa{"Kappa", false, 37, 0.2f};

// Bck_9 .. Bck_11 are the polynomial's 1/x, 1/x^2 and 1/x^3 terms: their derivatives are those
// terms, as the background curve has them.
std::vector<Param> common() {
    return {Scale, Cell_A, Sig2,  Sig1,  Sig0, Z1,   Gam2, Gam1,  Gam0,
            LStr,  Zero,   Dtt1_, Dtt2_, Bck0, Bck1, Bck9, Bck10, Bck11};
}
std::vector<Param> with(std::vector<Param> v, std::initializer_list<Param> more) {
    v.insert(v.end(), more);
    return v;
}

TEST_F(Profile_TOF, DerivativesOfEveryProfileCodeAgreeWithCentralDifferences) {
    struct Case {
        int code;
        std::vector<Param> params;
    };
    const std::vector<Case> cases = {
        {7, common()},
        {9, with(common(), {Alpha0_9, Alpha1_9, Beta0_9, Beta1_9})},
        {10, with({Scale, Cell_A, Sig1, Sig0, Gam1, Zero, Dtt1_, Bck0},
                  {Alpha0_10, Alpha1_10, Beta0_10, Beta1_10, Alph0t, Alph1t, Beta0t, Beta1t, Ztherm,
                   Dtt1t, Dtt2t, Xcross, Wcross})},
        {13, with(common(), {Alpha0_13, Alpha1_13, Beta0_13, Kappa})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile code " + std::to_string(c.code));
        Prepare(1, 700, 40, 60, 64);
        Check(c.code, c.params, 2.0e-3);
    }
}

// The factors of a reflection that follow its d-spacing are formed again in every cycle: the
// intensity factor d^4 sin(theta) times the reflection's weight and a correction polynomial in
// the time of flight, and the instrumental variances, widths, decay constants and shifts of a
// resolution file's lists by d. The derivatives by the cell and the conversion constants carry
// their change.
TEST_F(Profile_TOF, DerivativesThroughTheReformedFactorsAgreeWithCentralDifferences) {
    const auto factors = [] {
        auto& pb = Pattern_Block;
        auto& ir = Instrument_Resolution;
        for (int j = 1; j <= 5; ++j)
            Reflection_Arrays.Intensity_Weight(j, 1) =
                0.01f * (1.0f + 0.1f * static_cast<float>(j));
        pb.Corr_Poly_Flag(1) = true;
        pb.Corr_Poly_Count(1) = 2;
        pb.Corr_Poly_Coeffs(1, 1) = 1.0f, pb.Corr_Poly_Coeffs(2, 1) = 1.0e-4f;
        pb.Res(1) = 1;
        ir.Irf_SigGam_Table(1) = ir.Irf_AlfBet_Table(1) = ir.Irf_Shift_Table(1) = true;
        const float d[] = {1.5f, 2.5f, 4.5f}, sig[] = {20.0f, 35.0f, 80.0f};
        const float gam[] = {1.0f, 2.0f, 4.0f}, alpha[] = {0.02f, 0.015f, 0.01f};
        const float beta[] = {0.006f, 0.005f, 0.003f}, shift[] = {1.0f, 2.0f, 3.5f};
        ir.Table_Points(1) = 3;
        for (int i = 1; i <= 3; ++i) {
            ir.Tab_X(i, 1) = d[i - 1], ir.Tab_HG(i, 1) = sig[i - 1], ir.Tab_HL(i, 1) = gam[i - 1];
            ir.Tab_Alpha(i, 1) = alpha[i - 1], ir.Tab_Beta(i, 1) = beta[i - 1];
            ir.Tab_Shift(i, 1) = shift[i - 1];
        }
    };
    // The longest reflection, its weight times d^4 the largest, lies near 8.3 ms, where a
    // position in single precision is rounded to 1e-3 microseconds: steps of the zero that move
    // it by a few microseconds keep that rounding out of the differences.
    const Param Zero_10{"Zero", true, 1, 1.0f}, Dtt1_10{"Dtt1", true, 2, 1.0f};
    for (const int code : {7, 9, 10, 13}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        const std::vector<Param> params =
            code == 10
                ? std::vector<Param>{Scale, Cell_A, Sig0, Zero_10, Dtt1_10, Ztherm, Dtt1t, Xcross}
                : std::vector<Param>{Scale, Cell_A, Sig0, Zero, Dtt1_};
        Check(code, params, 2.0e-3, factors);
    }
}

// The Gaussian variances of the two reflections of shortest d fixed: sigma^2 = Sig-0 + Sig-1 d^2
// + (Sig-2 + Z1) d^4 with Sig-0 = -510 is -224 and -129 at d = 1.88 and 2.10 A, 50 to 1900 above:
// their derivatives through the variance are 0, the others' are kept.
TEST_F(Profile_TOF, DerivativesWithFixedGaussianVariancesAgreeWithCentralDifferences) {
    // The fixed reflections are Lorentzian peaks of some 9 us: steps of the positions a quarter
    // to an eighth of the table's.
    const Param Cell_N{"Cell_A", false, 6, 2.5e-6f}, Zero_N{"Zero", true, 1, 0.125f};
    const Param Dtt1_N{"Dtt1", true, 2, 0.0625f}, Dtt2_N{"Dtt2", true, 3, 0.025f};
    const std::vector<Param> near = {Scale, Cell_N, Sig2, Sig1,   Sig0,   Z1,     Gam2,
                                     Gam1,  Gam0,   LStr, Zero_N, Dtt1_N, Dtt2_N, Bck0};
    for (const int code : {7, 9}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        Check(code, code == 7 ? near : with(near, {Alpha0_9, Alpha1_9, Beta0_9, Beta1_9}), 2.0e-3,
              [] { Phase_Pattern_Params.Phase_Param_Values(1, 5, 1) = -510.0f; });
        int fixed = 0;
        for (int j = 1; j <= 5; ++j) fixed += Reflection_Arrays.HALFG(j, 1) == 1.0e-10f;
        EXPECT_EQ(fixed, 2);
    }
}

}  // namespace

namespace {

// The anisotropic models reach the profile through their coefficients: a quartic strain of the
// cubic Laue class (with the strain mixing of code 7), a quadratic size term and a polynomial
// shift; and a reflection with its own parameter group.
TEST_F(Profile_TOF, DerivativesOfTheAnisotropicModelsAgreeWithCentralDifferences) {
    const Param Strain1{"Strain_18", false, 18, 4.0f}, Strain2{"Strain_19", false, 19, 1.6f};
    const Param Size1{"Size_51", false, 51, 5.0e-4f}, Size4{"Size_54", false, 54, 5.0e-4f};
    const Param Shift1{"Shift_64", false, 64, 2.0e-3f}, Shift2{"Shift_65", false, 65, 2.0e-3f};
    const Param LorStr_{"LorStr", false, 33, 0.01f};
    const Param Special[5] = {{"DHG2_ref", false, 120, 4.0f},
                              {"DHLo_ref", false, 121, 0.2f},
                              {"Shft_ref", false, 122, 0.5f},
                              {"Sig1_ref", false, 123, 1.0f},
                              {"Gam2_ref", false, 124, 0.05f}};
    const auto models = [] {
        auto& pf = Phase_Flags;
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        pf.Str(1) = 1;
        pf.Strain_Model(1) = 14;
        pf.Laue(1) = 14;
        v(1, 18, 1) = 200.0f, v(1, 19, 1) = 80.0f;
        pf.Size_Model(1) = 30;
        v(1, 51, 1) = 0.02f, v(1, 52, 1) = 0.02f, v(1, 53, 1) = 0.02f, v(1, 54, 1) = 0.01f;
        pf.ModS(1) = 101;
        v(1, 64, 1) = 0.01f, v(1, 65, 1) = -0.005f;
        // 1 1 1 has its own group from slot 120.
        Reflection_Arrays.SPEC_REF(3, 1) = true;
        Reflection_Arrays.ICOD(3, 1) = 120;
        v(1, 120, 1) = 30.0f, v(1, 121, 1) = 2.0f, v(1, 122, 1) = 3.0f;
        v(1, 123, 1) = 5.0f, v(1, 124, 1) = 0.2f;
    };
    for (int code : {7, 9, 13}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        std::vector<Param> params = {Strain1, Strain2, Size1, Size4, Shift1, Shift2};
        params.insert(params.end(), std::begin(Special), std::end(Special));
        if (code == 7) params.push_back(LorStr_);
        Check(code, params, 3.0e-3, models);
    }
}

class Peak_TOF : public Profile_TOF {
  protected:
    void SetUp() override {
        Profile_TOF::SetUp();
        Make(9);
    }
    void Peaks() {
        int fg = 0, fl = 0;
        for (int r = 1; r <= 5; ++r) Calc_TOF_Peak_Params(r, 1, fg, fl);
    }
    // The Bragg intensity and DERIV at every point, with no value that is not finite.
    bool All_Finite() {
        Prepare_Cycle();
        int fg = 0, fl = 0;
        Calc_Cycle_Background(1);
        Run_TOF_Pattern_Step(1, fg, fl);
        const auto& P = Parameter_Arrays;
        const int n = Run_Controls.Num_Refined_Params;
        for (int i = 1; i <= Points; ++i)
            if (!std::isfinite(Point_Arrays.YC(i, 1))) return false;
        for (int a = 1; a <= n; ++a) {
            if (!std::isfinite(P.VX(a))) return false;
            for (int b = a; b <= n; ++b)
                if (!std::isfinite(P.RJAC(a, b))) return false;
        }
        return true;
    }
};

TEST_F(Peak_TOF, NegativeVarianceIsFixedWithItsMessageAndLeavesTheEquationsFinite) {
    Phase_Pattern_Params.Phase_Param_Values(1, 5, 1) = -1.0e5f;  // Sig-0
    Phase_Pattern_Params.Phase_Param_Values(1, 47, 1) = 0.0f;    // Gam-1
    Phase_Pattern_Params.Phase_Param_Values(1, 46, 1) = 0.0f;    // Gam-2
    Phase_Pattern_Params.Phase_Param_Values(1, 48, 1) = 0.0f;    // Gam-0
    Phase_Pattern_Params.Phase_Param_Values(1, 49, 1) = 0.0f;    // LStr
    Refine({Scale, Sig0, Sig1, Zero, Alpha0_9});
    int fg = 0, fl = 0;
    Calc_TOF_Peak_Params(2, 1, fg, fl);
    EXPECT_EQ(fg, -1);
    EXPECT_EQ(fl, 0);
    const auto& ra = Reflection_Arrays;
    EXPECT_EQ(ra.HALFG(2, 1), 1.0e-10f);
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::FWHM, 1), 2.35482e-5f, 1e-10f);
    EXPECT_EQ(ra.GAM(2, 1), 0.0f);
    const std::string l = Listing().back();
    EXPECT_EQ(l.rfind(" => Square of Gaussian-FWHM <0 :", 0), 0u) << l;
    EXPECT_NE(l.find(" for phase no. "), std::string::npos);
    EXPECT_NE(l.find(" at TOF:"), std::string::npos);
    EXPECT_NE(l.find(" Fixing to HG=1.0e-10"), std::string::npos);
    EXPECT_TRUE(All_Finite());
}

TEST_F(Peak_TOF, NegativeLorentzianWidthIsFixedWithItsMessage) {
    Phase_Pattern_Params.Phase_Param_Values(1, 48, 1) = -500.0f;  // Gam-0
    Refine({Scale, Gam0, Gam1, Zero});
    int fg = 0, fl = 0;
    Calc_TOF_Peak_Params(2, 1, fg, fl);
    EXPECT_EQ(fg, 0);
    EXPECT_EQ(fl, -1);
    EXPECT_EQ(Reflection_Arrays.HALFL(2, 1), 1.0e-10f);
    // Without a Lorentzian part the total width is the Gaussian one.
    EXPECT_NEAR(Reflection_Arrays.REFS(2, refs_column::profile::FWHM, 1),
                2.35482f * std::sqrt(Reflection_Arrays.HALFG(2, 1)), 1e-3f);
    const std::string l = Listing().back();
    EXPECT_EQ(l.rfind(" => Lorentzian-FWHM <0 :", 0), 0u) << l;
    EXPECT_NE(l.find(" Fixing to HL=1.0e-10"), std::string::npos);
    EXPECT_TRUE(All_Finite());
}

TEST_F(Peak_TOF, SmallLorentzianWidthGivesAPureGaussian) {
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    v(1, 46, 1) = v(1, 47, 1) = v(1, 49, 1) = 0.0f;
    v(1, 48, 1) = 0.0008f;
    int fg = 0, fl = 0;
    Calc_TOF_Peak_Params(1, 1, fg, fl);
    const auto& ra = Reflection_Arrays;
    EXPECT_NEAR(ra.HALFL(1, 1), 0.0008f, 1e-9f);
    EXPECT_EQ(ra.GAM(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(ra.REFS(1, refs_column::profile::FWHM, 1),
                    2.35482f * std::sqrt(ra.HALFG(1, 1)));
}

// The position, widths and decay constants of code 9 by hand for 2 0 0 (d = 2.1).
TEST_F(Peak_TOF, PeakParametersOfBackToBackExponentials) {
    int fg = 0, fl = 0;
    Calc_TOF_Peak_Params(2, 1, fg, fl);
    const auto& ra = Reflection_Arrays;
    const double d = 2.1;
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::D_Spacing, 1), d, 1e-6);
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::Position, 1), Dtt1 * d, 1e-3);
    EXPECT_NEAR(ra.HALFG(2, 1), 40.0 + 60.0 * d * d + (5.0 + 1.0) * d * d * d * d, 1e-2);
    EXPECT_NEAR(ra.HALFL(2, 1), 1.0 + (3.0 + 0.5) * d + 0.3 * d * d, 1e-4);
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::Alpha, 1), 0.05 + 0.05 / d, 1e-6);
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::Beta, 1), 0.02 + 0.005 / (d * d * d * d), 1e-7);
    // The position coefficients carry -dT/dp: Zero -I, Dtt2 -I d^2.
    Refine({Zero, Dtt2_});
    Calc_TOF_Peak_Params(2, 1, fg, fl);
    const double I = ra.FF(2, 1) * ra.CORR(2, 1);
    EXPECT_NEAR(Overlap_Arrays.DERSTO(1, profile::Overlap_Slot(2)), -I, 1e-3 * I);
    EXPECT_NEAR(Overlap_Arrays.DERSTO(2, profile::Overlap_Slot(2)), -I * d * d, 1e-3 * I * d * d);
}

// With no crossover width the weight n is 1/2 for every reflection: the position is the mean of
// the two regimes.
TEST_F(Peak_TOF, CrossoverWithoutWidthTakesTheMeanOfBothRegimes) {
    Make(10);
    Global_Params.Global_Param_Values(8, 1) = 0.0f;
    int fg = 0, fl = 0;
    Calc_TOF_Peak_Params(4, 1, fg, fl);
    const double d = 4.2 / std::sqrt(2.0);
    const double Te = 4.0 + Dtt1 * d, Tt = 6.0 + 1990.0 * d - 3.0 / d;
    EXPECT_NEAR(Reflection_Arrays.REFS(4, refs_column::profile::Position, 1), 0.5 * (Te + Tt),
                1e-3);
    const double alpha = 1.0 / (0.5 * (10.0 + 2.0 * d) + 0.5 * (14.0 - 1.0 / d));
    EXPECT_NEAR(Reflection_Arrays.REFS(4, refs_column::profile::Alpha, 1), alpha, 1e-6);
}

TEST_F(Peak_TOF, LayerBroadeningOnlyOffTheLayerAxis) {
    auto& ra = Reflection_Arrays;
    int fg = 0, fl = 0;
    const auto sigma2 = [&](int h, int k, int l) {
        ra.IREFS(1, 1) = Pack_Reflection_Code(h, k, l, 1, 1);
        Calc_TOF_Peak_Params(1, 1, fg, fl);
        return double(ra.HALFG(1, 1));
    };
    const double plain_010 = sigma2(0, 1, 0), plain_110 = sigma2(1, 1, 0);
    Phase_Flags.Layer_Kind(1) = 2;  // LAYER_B
    EXPECT_NEAR(sigma2(0, 1, 0), plain_010, 1e-6 * plain_010);
    // L = Dtt1 d^2 (k b*^2 d) for 1 1 0 of the cubic cell, added to sigma^2 as L^2 / (8 ln 2).
    const double a = 4.2, d = a / std::sqrt(2.0);
    const double L = Dtt1 * d * d * (1.0 / (a * a)) * d;
    EXPECT_NEAR(sigma2(1, 1, 0) - plain_110, L * L / 5.5451775, 1e-4 * L * L);
}

TEST_F(Peak_TOF, ProfileCodeOutsideTheTimeOfFlightSetStopsTheRun) {
    for (int code : {0, 5, 6, 11, 12}) {
        Pattern_Block.Phase_Npr(1, 1) = code;
        int fg = 0, fl = 0;
        try {
            Calc_TOF_Peak_Params(1, 1, fg, fl);
            ADD_FAILURE() << "code " << code << " did not stop the run";
        } catch (const Run_Stop& stop) {
            EXPECT_STREQ(stop.what(), " Illegal profile function request");
        }
    }
}

// A reflection whose phase has no part in the pattern leaves its slot empty: the point does not
// take the terms of the reflection that held the slot before.
TEST_F(Peak_TOF, ReflectionWithoutItsPhaseContributesNothing) {
    Prepare_Cycle();
    const int i =
        static_cast<int>(
            (Reflection_Arrays.REFS(2, refs_column::profile::Position, 1) + 4.0f - T0) / T_Step) +
        1;
    const int kr = Point_Arrays.KR(i, 1), maxr = Dimensions.MaxREFLX;
    Pattern_Block.First_Refl_At_Point(1) = kr % maxr;
    Pattern_Block.Last_Refl_At_Point(1) = (kr / maxr) % maxr;
    int point = i;
    Calc_TOF_Profile(point, 1, Point_Arrays.TXV(i, 1));
    const float with = Point_Arrays.YC(i, 1);
    Pattern_Block.Phase_Contribution(1, 1) = 0;
    int fg = 0, fl = 0;
    Calc_TOF_Peak_Params(2, 1, fg, fl);
    Calc_TOF_Profile(point, 1, Point_Arrays.TXV(i, 1));
    EXPECT_GT(with, 100.0f);
    EXPECT_LT(Point_Arrays.YC(i, 1), 0.05f * with);
}

// A point without variance has no weight: nothing reaches the normal equations.
TEST_F(Peak_TOF, PointWithoutVarianceAddsNothingToTheEquations) {
    Refine({Scale, Sig1, Zero});
    for (int i = 1; i <= Points; ++i) Point_Arrays.VAR(i, 1) = 0.0f;
    ASSERT_TRUE(All_Finite());
    for (int a = 1; a <= 3; ++a) {
        EXPECT_EQ(Parameter_Arrays.VX(a), 0.0f);
        EXPECT_EQ(Parameter_Arrays.RJAC(a, a), 0.0f);
    }
}

// The windows of the contributing reflections: H plus ln 4 over the rise (low side) and over
// the decay (high side) constant, Wdt times, about the peak position of the profile sum: with
// Zero and Dtt2 d^2, except for code 10, whose position holds its own zeros.
TEST_F(Peak_TOF, ContributingRangesEqualABruteForceScanOfTheWindows) {
    for (const int code : {9, 10}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        Make(code);
        // A zero of some points, so that a window off its peak shows.
        const float zero = Global_Params.Global_Param_Values(1, 1) = 40.0f;
        Pattern_Block.Wdt(1) = 3.0f;
        Peaks();
        Set_Contributing_Reflections(1, Points);
        const auto& ra = Reflection_Arrays;
        const int maxr = Dimensions.MaxREFLX;
        bool widened = false;
        for (int i = 1; i <= Points; ++i) {
            const float x = Point_Arrays.TXV(i, 1);
            int first = 0, last = 0;
            for (int j = 1; j <= 5; ++j) {
                const float d = ra.REFS(j, refs_column::profile::D_Spacing, 1),
                            H = ra.REFS(j, refs_column::profile::FWHM, 1);
                const float P = ra.REFS(j, refs_column::profile::Position, 1);
                const float T = code == 10 ? P : zero + P + Dtt2 * d * d;
                const float lo =
                    T - 3.0f * (H + 1.3862944f / ra.REFS(j, refs_column::profile::Alpha, 1)) -
                    T_Step / 2.0f;
                const float hi =
                    T + 3.0f * (H + 1.3862944f / ra.REFS(j, refs_column::profile::Beta, 1)) +
                    T_Step / 2.0f;
                if (x >= lo && x < hi) {
                    if (first == 0) first = j;
                    last = j;
                }
            }
            if (!widened && first > 0) {
                widened = true;
                first = 1;
            }
            EXPECT_EQ(Point_Arrays.KR(i, 1), last * maxr + first) << "point " << i;
        }
        EXPECT_TRUE(widened);
    }
}

// Points in an excluded region get a calculated intensity of 0, whatever they held.
TEST_F(Peak_TOF, ExcludedPointsGetNoCalculatedIntensity) {
    auto& pb = Pattern_Block;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = 4100.0f;
    pb.Excl_High(1, 1) = 4300.0f;
    Prepare_Cycle();
    for (int i = 1; i <= Points; ++i) Point_Arrays.YC(i, 1) = std::nanf("");
    int fg = 0, fl = 0;
    Calc_Cycle_Background(1);
    Run_TOF_Pattern_Step(1, fg, fl);
    int excluded = 0, peaks = 0;
    for (int i = 1; i <= Points; ++i) {
        const float x = Point_Arrays.TXV(i, 1), yc = Point_Arrays.YC(i, 1);
        ASSERT_TRUE(std::isfinite(yc)) << "point " << i;
        if (x < 4100.0f || x > 4300.0f) {
            if (yc > 1.0f) ++peaks;
            continue;
        }
        ++excluded;
        EXPECT_EQ(yc, 0.0f) << "point " << i;
    }
    EXPECT_EQ(excluded, 19);
    EXPECT_GT(peaks, 0);
}

}  // namespace
