// The energy-dispersive profile of a cycle: every derivative of the calculated pattern against
// central differences of the pattern recomputed through the same point loop, for every profile
// code of energy-dispersive data; the peak parameters' clamps and edge cases.

#include "engine/sums/profile_energy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/sums/profile_common.h"
#include "profile_cw_fixture.h"

namespace {

using namespace engine;
using profile_test::Param;
using profile_test::Points;

constexpr float E_Min = 15.0f, E_Step = 0.05f, Dtt1 = 71.1f, Dtt2 = 0.02f;

// Five reflections of a cubic cell (a = 4.2) between 17 and 38 keV, one phase in profile
// matching, a polynomial background with its inverse terms.
class Profile_Energy : public profile_test::Profile_CW {
  protected:
    void Make(int code) override {
        auto& pb = Pattern_Block;
        auto& pa = Point_Arrays;
        auto& ra = Reflection_Arrays;
        pb.Uni(1) = 2;
        pb.Job(1) = 0;
        pb.NPTS(1) = Points;
        pb.Thmin(1) = E_Min;
        pb.Step(1) = E_Step;
        pb.Thmax(1) = E_Min + (Points - 1) * E_Step;
        pb.Constant_Step(1) = 1;
        pb.Wdt(1) = 1000.0f;
        pb.Bkpos(1) = 25.0f;
        pb.Nba(1) = 0;
        pb.W_PAT(1) = 1.0f;
        pb.Dtt1_Total(1) = Dtt1;
        pb.Dtt2_Total(1) = Dtt2;
        Run_Controls.YMAX(1) = 1000.0f;
        Set_Background_Flags(1);
        for (int i = 1; i <= Points; ++i) {
            pa.TXV(i, 1) = E_Min + (i - 1) * E_Step;
            pa.Y(i, 1) = 50.0f + 10.0f * std::sin(0.1f * i);
            pa.VAR(i, 1) = pa.Y(i, 1);
        }
        Phase_Flags.Nph = 1;
        Phase_Flags.Jbt(1) = 2;
        pb.Phase_Contribution(1, 1) = 1;
        pb.Phase_Npr(1, 1) = code;
        cycle_test::Set_Phase_Cell(1, 1, 4.2f, 4.2f, 4.2f, 90.0f, 90.0f, 90.0f);
        const int hkl[5][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}};
        for (int j = 1; j <= 5; ++j) {
            ra.IREFS(j, 1) =
                Pack_Reflection_Code(hkl[j - 1][0], hkl[j - 1][1], hkl[j - 1][2], 1, 1);
            ra.REFS(j, 3, 1) = 1.0f + 0.1f * j;
            ra.FF(j, 1) = 200.0f * j;
        }
        pb.Phase_Refl_Count(1, 1) = 5;
        const auto set = [](int s, float v) {
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = v;
        };
        set(1, 0.5f);                                    // Scale
        set(3, 1.0e-4f), set(4, 0.002f), set(5, 0.02f);  // U V W
        set(34, 0.005f);                                 // G-Size
        auto& g = Global_Params.Global_Param_Values;
        g(1, 1) = 0.03f, g(2, 1) = Dtt1, g(3, 1) = Dtt2;
        g(14, 1) = 20.0f, g(15, 1) = 3.0f, g(16, 1) = -2.0f;       // Bck_0 .. Bck_2
        g(23, 1) = 100.0f, g(24, 1) = 1000.0f, g(25, 1) = 1.0e4f;  // Bck_9 .. Bck_11
        if (code == 5) set(17, 0.3f), set(15, 0.005f);
        if (code == 7) set(15, 0.002f), set(16, 0.05f), set(33, 0.2f);
    }
    void Peak(int r, int& fg, int& fl) override { Calc_Energy_Peak_Params(r, 1, fg, fl); }
    void Point(int i, float x) override {
        int point = i;
        Calc_Energy_Profile(point, 1, x);
    }
    void Step(int& fg, int& fl) override { Run_Energy_Pattern_Step(1, fg, fl); }
    float& Value(const Param& p) override {
        if (p.global && p.slot == 2) return Pattern_Block.Dtt1_Total(1);
        if (p.global && p.slot == 3) return Pattern_Block.Dtt2_Total(1);
        return Profile_CW::Value(p);
    }
};

const Param Scale{"Scale", false, 1, 0.005f};
const Param Cell_A{"Cell_A", false, 6, 2.0e-5f};
const Param U{"U", false, 3, 2.0e-6f}, V{"V", false, 4, 1.0e-4f}, W{"W", false, 5, 1.0e-3f};
const Param GSize{"G-Size", false, 34, 1.0e-3f};
const Param Zero{"Zero", true, 1, 0.002f}, Dtt1_{"Dtt1", true, 2, 0.01f};
const Param Dtt2_{"Dtt2", true, 3, 0.01f};
const Param Bck0{"Bck_0", true, 14, 1.0f}, Bck1{"Bck_1", true, 15, 1.0f};
const Param Bck9{"Bck_9", true, 23, 10.0f}, Bck10{"Bck_10", true, 24, 100.0f};
const Param Bck11{"Bck_11", true, 25, 1000.0f};
const Param Shape1{"Shape1", false, 17, 0.005f}, X{"X", false, 15, 2.0e-4f};
const Param Y{"Y", false, 16, 0.002f};

// Bck_9 .. Bck_11 are the polynomial's 1/x, 1/x^2 and 1/x^3 terms: their derivatives are those
// terms, as the background curve has them.
std::vector<Param> common() {
    return {Scale, Cell_A, U, V, W, GSize, Zero, Dtt1_, Dtt2_, Bck0, Bck1, Bck9, Bck10, Bck11};
}
std::vector<Param> with(std::vector<Param> v, std::initializer_list<Param> more) {
    v.insert(v.end(), more);
    return v;
}

TEST_F(Profile_Energy, DerivativesOfEveryProfileCodeAgreeWithCentralDifferences) {
    struct Case {
        int code;
        std::vector<Param> params;
    };
    const std::vector<Case> cases = {
        {0, common()},
        {1, common()},
        {2, common()},
        {3, common()},
        {5, with(common(), {Shape1, X})},
        {7, with(common(), {X, Y})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile code " + std::to_string(c.code));
        Prepare(1, 700, 40, 60, 64);
        Check(c.code, c.params, 2.0e-3);
    }
}

// The Gaussian widths of the two lowest reflections fixed (HG^2 = W + 0.005 + 0.002 E0 + 1e-4 E0^2
// with W = -0.13 is -0.062 and -0.019 at 17 and 24 keV, 0.020 to 0.095 above): their
// derivatives through the width are 0, the others' are kept, in both the pseudo-Voigt and the
// Thompson-Cox-Hastings peaks.
TEST_F(Profile_Energy, DerivativesWithFixedGaussianWidthsAgreeWithCentralDifferences) {
    // Steps a tenth of the table's for the widths and a quarter for the positions: the peak
    // just above the fixed ones is narrow (HG^2 = 0.02).
    const Param U_{"U", false, 3, 2.0e-7f}, V_{"V", false, 4, 1.0e-5f}, W_{"W", false, 5, 1.0e-4f};
    const Param Cell{"Cell_A", false, 6, 5.0e-6f}, Dtt1_Near{"Dtt1", true, 2, 0.0025f};
    const std::vector<Param> near = {Scale, Cell, U_, V_, W_, GSize, Zero, Dtt1_Near, Bck0};
    for (const int code : {5, 7}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        Check(code, code == 5 ? with(near, {Shape1, X}) : with(near, {X, Y}), 2.0e-3,
              [] { Phase_Pattern_Params.Phase_Param_Values(1, 5, 1) = -0.13f; });
        int fixed = 0;
        for (int j = 1; j <= 5; ++j) fixed += Reflection_Arrays.HALFG(j, 1) == 1.0e-10f;
        EXPECT_EQ(fixed, 2);
    }
}

}  // namespace

namespace {

// Code 7 with a quartic strain of the cubic Laue class and its strain mixing, a size term and a
// polynomial shift.
TEST_F(Profile_Energy, DerivativesOfTheAnisotropicModelsAgreeWithCentralDifferences) {
    const Param Strain1{"Strain_18", false, 18, 20.0f}, Strain2{"Strain_19", false, 19, 8.0f};
    const Param Size1{"Size_51", false, 51, 0.01f}, Size4{"Size_54", false, 54, 0.01f};
    const Param Shift1{"Shift_64", false, 64, 0.01f}, Shift2{"Shift_65", false, 65, 0.01f};
    const Param LorStr{"LorStr", false, 33, 0.01f};
    const auto models = [] {
        auto& pf = Phase_Flags;
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        pf.Str(1) = 1;
        pf.Strain_Model(1) = 14;
        pf.Laue(1) = 14;
        v(1, 18, 1) = 1000.0f, v(1, 19, 1) = 400.0f;
        pf.Size_Model(1) = 30;
        v(1, 51, 1) = 0.2f, v(1, 52, 1) = 0.2f, v(1, 53, 1) = 0.2f, v(1, 54, 1) = 0.1f;
        pf.ModS(1) = 101;
        v(1, 64, 1) = 0.1f, v(1, 65, 1) = -0.05f;
    };
    for (int code : {5, 7}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        std::vector<Param> params = {Strain1, Strain2, Shift1, Shift2, X};
        if (code == 7) params.insert(params.end(), {Size1, Size4, LorStr});
        Check(code, params, 3.0e-3, models);
    }
}

class Peak_Energy : public Profile_Energy {
  protected:
    void SetUp() override {
        Profile_Energy::SetUp();
        Make(7);
    }
};

TEST_F(Peak_Energy, NegativeSquaredWidthsAreFixedWithTheirMessages) {
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    v(1, 5, 1) = -50.0f;   // W
    v(1, 16, 1) = -50.0f;  // Y
    int fg = 0, fl = 0;
    Calc_Energy_Peak_Params(2, 1, fg, fl);
    EXPECT_EQ(fg, -1);
    EXPECT_EQ(fl, -1);
    const auto& ra = Reflection_Arrays;
    EXPECT_EQ(ra.HALFG(2, 1), 1.0e-10f);
    EXPECT_EQ(ra.HALFL(2, 1), 1.0e-10f);
    // The TCH routine takes the fixed widths.
    EXPECT_GT(ra.REFS(2, 1, 1), 0.0f);
    EXPECT_LT(ra.REFS(2, 1, 1), 1.0e-9f);
    const auto lines = Listing();
    ASSERT_GE(lines.size(), 2u);
    const std::string& g = lines[lines.size() - 2];
    const std::string& l = lines.back();
    EXPECT_EQ(g.rfind(" => Square of FWHM(G) < 0 at 2theta: ", 0), 0u) << g;
    EXPECT_NE(g.find(" -> Fixing to HG=1.0e-10"), std::string::npos);
    EXPECT_EQ(l.rfind(" => Lorentzian FWHM < 0 at Energy: ", 0), 0u) << l;
    EXPECT_NE(l.find(" for phase no. "), std::string::npos);
    EXPECT_NE(l.find(" -> Fixing to HL=1.0e-10"), std::string::npos);
}

TEST_F(Peak_Energy, ZeroSquaredWidthIsNoFault) {
    Make(5);
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    v(1, 3, 1) = v(1, 4, 1) = v(1, 5, 1) = v(1, 34, 1) = 0.0f;
    const std::size_t before = Listing().size();
    int fg = 0, fl = 0;
    Calc_Energy_Peak_Params(1, 1, fg, fl);
    EXPECT_EQ(fg, 0);
    EXPECT_EQ(Reflection_Arrays.HALFG(1, 1), 0.0f);
    EXPECT_EQ(Listing().size(), before);
    // A peak without width contributes nothing, and nothing that is not finite.
    Prepare_Cycle();
    int point = 40;
    Pattern_Block.First_Refl_At_Point(1) = 1;
    Pattern_Block.Last_Refl_At_Point(1) = 1;
    Calc_Energy_Profile(point, 1, Point_Arrays.TXV(40, 1));
    EXPECT_TRUE(std::isfinite(Point_Arrays.YC(40, 1)));
}

// Code 5: the total width is the Gaussian one; eta follows the reflection's own energy.
TEST_F(Peak_Energy, PseudoVoigtWidthAndMixingByHand) {
    Make(5);
    int fg = 0, fl = 0;
    Calc_Energy_Peak_Params(3, 1, fg, fl);
    const auto& ra = Reflection_Arrays;
    const double d = 4.2 / std::sqrt(3.0), E0 = Dtt1 / d;
    EXPECT_NEAR(ra.REFS(3, 2, 1), E0, 1e-4);
    EXPECT_NEAR(ra.REFS(3, 4, 1), d, 1e-6);
    const double HG2 = 0.02 + 0.005 + 0.002 * E0 + 1.0e-4 * E0 * E0;
    EXPECT_NEAR(ra.HALFG(3, 1), std::sqrt(HG2), 1e-6);
    EXPECT_FLOAT_EQ(ra.REFS(3, 1, 1), ra.HALFG(3, 1));
    EXPECT_NEAR(profile::Energy_Slots.terms(profile::Overlap_Slot(3)).eta, 0.3 + 0.005 * E0, 1e-6);
}

TEST_F(Peak_Energy, PhaseWithoutPartInThePatternLeavesItsValues) {
    auto& ra = Reflection_Arrays;
    Pattern_Block.Phase_Contribution(1, 1) = 0;
    ra.REFS(2, 1, 1) = 77.0f;
    ra.FF(2, 1) = 88.0f;
    Parameter_Arrays.DERIV(1) = 5.0f;
    int fg = 0, fl = 0;
    Calc_Energy_Peak_Params(2, 1, fg, fl);
    EXPECT_EQ(ra.REFS(2, 1, 1), 77.0f);
    EXPECT_EQ(ra.FF(2, 1), 88.0f);
    EXPECT_EQ(Parameter_Arrays.DERIV(1), 0.0f);
}

// The constant-wavelength shapes without energy-dispersive terms stop the run naming what is
// missing; a time-of-flight shape or a code of no shape is an illegal request.
TEST_F(Peak_Energy, ProfileCodeWithoutEnergyShapeValuesStopsTheRun) {
    const std::string missing =
        " of energy-dispersive patterns is not available in this build of the engine";
    const std::string illegal = " Illegal profile function request";
    const std::vector<std::pair<int, std::string>> cases = {
        {4, " The profile function 4" + missing},
        {6, " The profile function 6" + missing},
        {8, " The profile function 8" + missing},
        {11, " The profile function 11" + missing},
        {12, " The profile function 12" + missing},
        {9, illegal},
        {10, illegal},
        {13, illegal},
        {14, illegal},
        {-1, illegal}};
    for (const auto& [code, text] : cases) {
        Pattern_Block.Phase_Npr(1, 1) = code;
        int fg = 0, fl = 0;
        try {
            Calc_Energy_Peak_Params(1, 1, fg, fl);
            ADD_FAILURE() << "code " << code << " did not stop the run";
        } catch (const Run_Stop& stop) {
            EXPECT_EQ(stop.what(), text) << "code " << code;
        }
    }
}

}  // namespace
