// The energy-dispersive profile of a cycle: every derivative of the calculated pattern against
// central differences of the pattern recomputed through the same point loop, for every profile
// code of energy-dispersive data; the peak parameters' clamps and edge cases.

#include "engine/sums/profile_energy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/setup/setup_steps.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/sums/profile_common.h"
#include "profile_energy_fixture.h"

namespace {

using namespace engine;
using profile_test::Dtt1;
using profile_test::Param;
using profile_test::Points;
using profile_test::Profile_Energy;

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
const Param URght{"U-Rght", false, 46, 2.0e-6f}, VRght{"V-Rght", false, 47, 1.0e-4f};
const Param WRght{"W-Rght", false, 48, 1.0e-3f};
const Param EtaRght0{"EtaRght0", false, 49, 0.005f}, XRght{"X-Rght", false, 50, 2.0e-4f};
const Param X6{"X", false, 15, 0.002f}, Y6{"Y", false, 16, 0.001f};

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
        {6, with(common(), {Shape1, X6, Y6})},
        {7, with(common(), {X, Y})},
        {11, with(common(), {Shape1, X, URght, VRght, WRght, EtaRght0, XRght})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile code " + std::to_string(c.code));
        Prepare(1, 700, 40, 60, 64);
        Check(c.code, c.params, 2.0e-3);
    }
}

// The factors of a reflection that follow its d-spacing are formed again in every cycle: the
// intensity factor d^2 times the reflection's weight, and the instrumental widths of a resolution
// file in U, V, W, X, Y, Z of the energy (Res 1). The derivatives by the cell and Dtt1 carry
// their change.
TEST_F(Profile_Energy, DerivativesThroughTheReformedFactorsAgreeWithCentralDifferences) {
    const auto factors = [] {
        auto& ir = Instrument_Resolution;
        for (int j = 1; j <= 5; ++j)
            Reflection_Arrays.Intensity_Weight(j, 1) = 1.0f + 0.1f * static_cast<float>(j);
        Pattern_Block.Res(1) = 1;
        ir.U_inst(1, 1) = 2.0e-4f, ir.V_inst(1, 1) = 0.004f, ir.W_inst(1, 1) = 0.01f;
        ir.X_inst(1, 1) = 0.003f, ir.Y_inst(1, 1) = 0.02f, ir.Z_inst(1, 1) = 0.01f;
    };
    for (const int code : {5, 7, 11}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        Check(code, {Scale, Cell_A, Dtt1_, W, Zero}, 2.0e-3, factors);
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
    for (int code : {5, 6, 7, 11}) {
        SCOPED_TRACE("profile code " + std::to_string(code));
        Prepare(1, 700, 40, 60, 64);
        std::vector<Param> params = {Strain1, Strain2, Shift1, Shift2, code == 6 ? X6 : X};
        if (code == 7) params.insert(params.end(), {Size1, Size4, LorStr});
        if (code == 11) params.insert(params.end(), {XRght});
        Check(code, params, 3.0e-3, models);
    }
}

// The numerical profile: its value is linear between the table's abscissae, so a central
// difference across one of them is not a derivative; the points whose u = Delta/H of some
// reflection lies within 0.03 of an abscissa are left out (about a quarter of the peaks' points).
// The position's derivative carries the shape's change from column to column with the energy.
TEST_F(Profile_Energy, DerivativesOfTheNumericalProfileAgreeWithCentralDifferences) {
    const Param Zero_{"Zero", true, 1, 5.0e-4f}, Dtt1_Small{"Dtt1", true, 2, 0.002f};
    const Param Cell{"Cell_A", false, 6, 5.0e-6f}, W_{"W", false, 5, 2.0e-4f};
    const Param U_{"U", false, 3, 4.0e-7f};
    const std::vector<Param> params = {Scale, Cell, U_, W_, GSize, Zero_, Dtt1_Small, Bck0};
    Make(8);
    Refine(params);
    Prepare_Cycle();
    const auto analytic = Derivatives(static_cast<int>(params.size()));
    std::vector<bool> near_node(Points + 1, false);
    int inside = 0;
    for (int i = 1; i <= Points; ++i) {
        for (int r = 1; r <= 5; ++r) {
            const auto& st = profile::Energy_Slots.terms(profile::Overlap_Slot(r));
            const double u = (Point_Arrays.TXV(i, 1) - st.T) / st.H;
            if (std::fabs(u) < 2.5) ++inside;
            for (int k = 1; k <= Shape_Nodes; ++k)
                if (std::fabs(u - Shape_Node(k)) < 0.03) near_node[i] = true;
        }
    }
    ASSERT_GT(inside, 50);
    for (std::size_t k = 0; k < params.size(); ++k) {
        const Param& p = params[k];
        const auto fd = Central_Difference(p);
        double worst = 0.0, largest = 0.0;
        for (int i = 1; i <= Points; ++i) {
            largest = std::max(largest, std::fabs(fd[i]));
            if (!near_node[i]) worst = std::max(worst, std::fabs(fd[i] - analytic[k + 1][i]));
        }
        EXPECT_GT(largest, 0.0) << p.name;
        EXPECT_LE(worst, 3.0e-3 * largest + 1e-6)
            << p.name << ": worst " << worst << " of " << largest;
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
    EXPECT_GT(ra.REFS(2, refs_column::profile::FWHM, 1), 0.0f);
    EXPECT_LT(ra.REFS(2, refs_column::profile::FWHM, 1), 1.0e-9f);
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
    EXPECT_NEAR(ra.REFS(3, refs_column::profile::Position, 1), E0, 1e-4);
    EXPECT_NEAR(ra.REFS(3, refs_column::profile::D_Spacing, 1), d, 1e-6);
    const double HG2 = 0.02 + 0.005 + 0.002 * E0 + 1.0e-4 * E0 * E0;
    EXPECT_NEAR(ra.HALFG(3, 1), std::sqrt(HG2), 1e-6);
    EXPECT_FLOAT_EQ(ra.REFS(3, refs_column::profile::FWHM, 1), ra.HALFG(3, 1));
    EXPECT_NEAR(profile::Energy_Slots.terms(profile::Overlap_Slot(3)).eta, 0.3 + 0.005 * E0, 1e-6);
}

// Code 11: the high-energy side's width from its own U, V, W with the size term, each side's eta
// at the reflection's energy; code 6: the Pearson VII exponent at the reflection's energy.
TEST_F(Peak_Energy, SplitWidthsAndPearsonExponentByHand) {
    const double d = 4.2 / std::sqrt(2.0), E0 = Dtt1 / d;
    const auto& ra = Reflection_Arrays;
    const auto& st = profile::Energy_Slots.terms(profile::Overlap_Slot(2));
    int fg = 0, fl = 0;
    Make(11);
    Calc_Energy_Peak_Params(2, 1, fg, fl);
    const double HG2 = 0.02 + 0.005 + 0.002 * E0 + 1.0e-4 * E0 * E0;
    const double HR2 = 0.03 + 0.005 + 0.001 * E0 + 2.0e-4 * E0 * E0;
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::FWHM, 1), std::sqrt(HG2), 1e-6);
    EXPECT_NEAR(ra.HALFL(2, 1), std::sqrt(HR2), 1e-6);
    EXPECT_NEAR(st.eta, 0.3 + 0.005 * E0, 1e-6);
    EXPECT_NEAR(st.eta_right, 0.4 + 0.004 * E0, 1e-6);
    // A negative right-hand square fixes that width alone, without a message.
    Phase_Pattern_Params.Phase_Param_Values(1, 48, 1) = -5.0f;
    const std::size_t lines = Listing().size();
    Calc_Energy_Peak_Params(2, 1, fg, fl);
    EXPECT_EQ(ra.HALFL(2, 1), 1.0e-10f);
    EXPECT_TRUE(st.hr_fixed);
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::FWHM, 1), std::sqrt(HG2), 1e-6);
    EXPECT_EQ(Listing().size(), lines);
    Make(6);
    Calc_Energy_Peak_Params(2, 1, fg, fl);
    EXPECT_NEAR(st.eta, 1.2 + 100.0 * 0.1 / E0 + 10000.0 * 0.02 / (E0 * E0), 1e-5);
    EXPECT_NEAR(ra.REFS(2, refs_column::profile::FWHM, 1), std::sqrt(HG2), 1e-6);
}

TEST_F(Peak_Energy, PhaseWithoutPartInThePatternLeavesItsValues) {
    auto& ra = Reflection_Arrays;
    Pattern_Block.Phase_Contribution(1, 1) = 0;
    ra.REFS(2, refs_column::profile::FWHM, 1) = 77.0f;
    ra.FF(2, 1) = 88.0f;
    Parameter_Arrays.DERIV(1) = 5.0f;
    int fg = 0, fl = 0;
    Calc_Energy_Peak_Params(2, 1, fg, fl);
    EXPECT_EQ(ra.REFS(2, refs_column::profile::FWHM, 1), 77.0f);
    EXPECT_EQ(ra.FF(2, 1), 88.0f);
    EXPECT_EQ(Parameter_Arrays.DERIV(1), 0.0f);
}

// Codes 4 and 12 take their shape from the 2theta geometry: the set-up refuses them naming the
// phase and the pattern (and so does the peak routine of a job built past the set-up); a
// time-of-flight shape or a code of no shape is an illegal request.
TEST_F(Peak_Energy, ProfileCodeWithoutMeaningInEnergyIsRefused) {
    const std::string illegal = " Illegal profile function request";
    const auto refusal = [](int code) {
        return " The profile function " + std::to_string(code) +
               " of phase 1 cannot describe the energy-dispersive pattern 1: its shape follows "
               "the 2theta geometry of a fixed wavelength";
    };
    const std::vector<std::pair<int, std::string>> cases = {
        {4, refusal(4)}, {12, refusal(12)}, {9, illegal}, {10, illegal},
        {13, illegal},   {14, illegal},     {-1, illegal}};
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
    for (const int code : {4, 12}) {
        Prepare(1, 700, 40, 60, 64);
        Make(code);
        try {
            Check_Energy_Profile_Codes();
            ADD_FAILURE() << "code " << code << " passed the set-up";
        } catch (const Run_Stop& stop) {
            EXPECT_EQ(stop.what(), refusal(code));
        }
        // The listing ends with the refusal, then with the stop's reason as the console gives it.
        const auto lines = Listing();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 3], refusal(code));
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_EQ(lines.back(), " => " + refusal(code));
    }
    // The same phase without part in the pattern, or in a pattern of another kind, passes.
    Pattern_Block.Phase_Contribution(1, 1) = 0;
    EXPECT_NO_THROW(Check_Energy_Profile_Codes());
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    Pattern_Block.Uni(1) = 0;
    EXPECT_NO_THROW(Check_Energy_Profile_Codes());
    // Every shape that has a meaning in energy space passes.
    Pattern_Block.Uni(1) = 2;
    for (const int code : {0, 1, 2, 3, 5, 6, 7, 8, 11}) {
        Pattern_Block.Phase_Npr(1, 1) = code;
        EXPECT_NO_THROW(Check_Energy_Profile_Codes()) << code;
    }
}

}  // namespace
